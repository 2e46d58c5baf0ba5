#pragma once

#include <QString>

namespace util {

// One entry of the capability grant log.
struct StaffGrantView
{
    QString actorName;
    QString targetName;
    int beforeMask = 0;
    int afterMask = 0;
    qint64 at = 0;
};

} // namespace util
