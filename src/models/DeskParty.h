#pragma once

#include <QString>

namespace model {

// A person on a staff case: reporter, subject or holder.
struct DeskParty
{
    QString id;
    QString name;
    QString username;
    QString avatarUrl;
    QString avatar;
    QString initials;

    // "@" and the username without one leading "@", else the trimmed name (possibly empty).
    QString label() const;
};

} // namespace model
