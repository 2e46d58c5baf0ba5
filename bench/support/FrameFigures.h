#pragma once

// Figures the window benchmarks print: a percentile of frame times and the process's resident memory.

#include <QByteArray>
#include <QFile>
#include <QString>

#include "support/Goals.h"

#include <algorithm>
#include <vector>

namespace benchfig {

// The value at fraction `p` (0..1) of the sorted samples, rounded to the nearest rank; 0 without samples.
inline double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Resident memory in KiB, -1 when /proc cannot be read.
inline long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace benchfig
