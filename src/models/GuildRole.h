#pragma once

#include <QString>

namespace model {

// A role of a guild.
struct GuildRole
{
    QString id;
    QString guildId;
    QString name;
    QString color;
    bool hoist = false;
    bool mentionable = false;
    qint64 perms = 0; // 64-bit guild permission mask
    qint64 position = 0;

    bool operator==(const GuildRole &) const = default;
};

} // namespace model
