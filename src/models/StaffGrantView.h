#pragma once

#include <QString>

namespace model {

// One entry of the capability grant log.
struct StaffGrantView
{
    QString actorName;
    QString targetName;
    qint64 beforeMask = 0; // 64-bit on the wire
    qint64 afterMask = 0;
    qint64 at = 0;
};

} // namespace model
