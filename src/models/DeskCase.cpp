/*
 * A claim holds until just before claimedUntil, unless the case closes.
 */
#include "models/DeskCase.h"

namespace model {

bool DeskCase::claimedNow(qint64 nowMs) const
{
    return !claimedBy.isEmpty() && nowMs < claimedUntil && status != u"closed";
}

} // namespace model
