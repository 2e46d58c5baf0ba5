/*
 * A claim needs a holder, an open case and time left.
 */
#include "util/DeskCase.h"

namespace util {

bool DeskCase::claimedNow(qint64 nowMs) const
{
    return !claimedBy.isEmpty() && nowMs < claimedUntil && status != u"closed";
}

} // namespace util
