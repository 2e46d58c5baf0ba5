/*
 * Tells whether an invite link can still be used: not revoked, not expired and with uses left.
 */
#include "models/InviteLink.h"

#include <QDateTime>

namespace model {

bool InviteLink::usable() const
{
    return usableAt(QDateTime::currentMSecsSinceEpoch());
}

bool InviteLink::usableAt(qint64 nowMs) const
{
    if (revoked)
        return false;
    // The expiry instant itself already counts as expired.
    if (expiresAt != 0 && nowMs >= expiresAt)
        return false;
    return usageLimit == 0 || uses < usageLimit;
}

} // namespace model
