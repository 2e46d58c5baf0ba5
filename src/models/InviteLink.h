#pragma once

#include <QString>

namespace model {

// An invite link of a chat.
struct InviteLink
{
    QString token;
    qint64 expiresAt = 0; // Unix milliseconds; 0 = never
    qint64 usageLimit = 0; // 0 = unlimited
    qint64 uses = 0;
    bool revoked = false;

    bool usable() const;
    bool usableAt(qint64 nowMs) const;

    bool operator==(const InviteLink &) const = default;
};

} // namespace model
