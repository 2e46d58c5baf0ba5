#pragma once

#include "models/Json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace model {

// The signed-in account. Written only; nothing reads this JSON form back.
struct AuthUser
{
    QString id; // empty while a registration awaits e-mail confirmation
    QString name;
    QString email;
    QString avatar; // avatar gradient
    QString initials;
    bool totpEnabled = false;
    bool isAdmin = false;
    qint64 staffMask = 0; // 0 = not staff
    QString bio;
    QString username;
    QString avatarUrl;
    QString bannerUrl;
    bool collectible = false;
    QString banner;
    QString profileAccent;
    bool verified = false;
    QStringList usernames;
    qint64 writeUntil = 0; // Unix milliseconds; 0 = no restriction
    qint64 banUntil = 0; // Unix milliseconds; 0 = none

    struct Changes
    {
        std::optional<QString> avatarUrl = std::nullopt;
        std::optional<bool> totpEnabled = std::nullopt;
    };

    Json toJson() const;
    AuthUser copyWith(const Changes &changes) const;

    bool operator==(const AuthUser &) const = default;
};

} // namespace model
