#pragma once

#include <QString>
#include <QStringList>

namespace model {

// A member of a guild.
struct GuildMemberInfo
{
    QString userId;
    QString name;
    QString avatar;
    QString avatarUrl;
    QString initials;
    QString nick;
    QStringList roleIds;
    qint64 timeoutUntil = 0; // the server's unit; 0 = none
    bool owner = false;

    bool operator==(const GuildMemberInfo &) const = default;
};

} // namespace model
