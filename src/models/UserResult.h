#pragma once

#include <QString>
#include <QStringList>

namespace model {

// Another user's profile card, from the directory or a profile lookup.
struct UserResult
{
    QString id;
    QString name;
    QString avatar; // avatar gradient
    QString initials;
    QString username;
    QString bio;
    QString avatarUrl;
    QString bannerUrl;
    bool collectible = false;
    QString banner; // banner gradient
    bool verified = false;
    QStringList usernames;
    QString emojiStatus;
    QString profileMusic;

    bool operator==(const UserResult &) const = default;
};

} // namespace model
