#pragma once

#include <QString>

namespace model {

// A category of guild channels.
struct GuildCategory
{
    QString id;
    QString name;
    qint64 position = 0;

    bool operator==(const GuildCategory &) const = default;
};

} // namespace model
