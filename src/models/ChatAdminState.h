#pragma once

#include <QString>

namespace model {

// A chat's administration settings as seen by the user.
struct ChatAdminState
{
    QString kind;
    QString ownerId;
    QString myRole;
    qint64 myRights = 0;
    qint64 defaultPerms = 0;
    qint64 myRestrictedUntil = 0; // the server's unit; 0 = none
    qint64 slowmodeSeconds = 0;
    qint64 autodeleteDays = 0;
    bool historyVisible = false;
    bool membersHidden = false;

    bool operator==(const ChatAdminState &) const = default;
};

} // namespace model
