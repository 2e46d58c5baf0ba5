#pragma once

#include <QString>

namespace model {

// One member of a group or channel as the administration views show it.
struct ChatMember
{
    QString id;
    QString name;
    QString avatar;
    QString initials;
    QString avatarUrl;
    QString username;
    QString role; // "owner", "admin", "member" or "banned", as the server names it
    qint64 adminRights = 0;
    QString adminTitle;
    bool adminAnon = false;
    qint64 restrictedUntil = 0; // the server's unit; only 0 (not restricted) has a fixed meaning
    qint64 perms = 0;

    bool operator==(const ChatMember &) const = default;
};

} // namespace model
