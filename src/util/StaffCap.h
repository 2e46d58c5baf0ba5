#pragma once

#include <QString>

namespace util {

// One capability of the staff mask and the presets that include it.
struct StaffCap
{
    qint64 bit = 0;
    QString title;
    QString description;
    bool watch = false;
    bool duty = false;
    bool senior = false;
};

} // namespace util
