#pragma once

#include <QString>

namespace model {

// A user banned from a guild.
struct GuildBan
{
    QString userId;
    QString name;
    QString avatarUrl;
    QString reason;

    bool operator==(const GuildBan &) const = default;
};

} // namespace model
