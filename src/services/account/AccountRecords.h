#pragma once

#include "models/AuthUser.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace services {

// A sign-in answer of the account service (login, registration, codes, reset, QR confirmation).
struct SignInAnswer
{
    QString token;
    bool totpRequired = false;
    QString pendingToken;
    bool emailVerificationRequired = false;
    std::optional<model::AuthUser> user; // none when the answer carries no account
};

// One answer of the QR login poll.
struct QrPoll
{
    QString status;
    std::optional<SignInAnswer> auth;
};

// Whether a tag can be taken.
struct UsernameCheck
{
    bool available = false;
    bool valid = false;
};

// A started two-factor enrolment.
struct TotpEnrollment
{
    QString secret;
    QString otpauthUrl;
};

// A user as the staff administration lists them.
struct AdminUser
{
    QString id;
    QString name;
    QString email;
    QString created;
    bool totpEnabled = false;
    bool verified = false;
    bool banned = false;
    bool isAdmin = false;
    QString username;
    bool collectible = false;
    QStringList usernames;
    qint64 staffMask = 0;

    bool operator==(const AdminUser &) const = default;
};

// The profile fields a profile save sends.
struct ProfileUpdate
{
    QString avatar;
    QString avatarUrl;
    QString banner;
    QString bannerUrl;
    QString bio;
    QString initials;
    QString name;
    QString profileAccent;
    QString username;
};

// A report as the report sheet files it.
struct ReportFiling
{
    QString kind;
    QString targetId;
    QString chatId;
    QString category;
    QString snapshot;
    QString note;
};

} // namespace services
