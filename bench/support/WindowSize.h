#pragma once

// The window size a frame benchmark draws at: "--size WxH" among its arguments (1920x1080, 3840x2160), else
// the program's own. Under the software renderer a frame's cost follows the pixels it paints, so the same
// scene is measured at a large window's sizes too. The frame goal (16.7 ms, a frame at 60 Hz) holds up to
// full HD; beyond it the figures are reported with the bare window's beside them, not judged.

#include "support/Goals.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace benchfig {

// Takes "--size WxH" (or "--size=WxH") out of the arguments, so the program's own positional arguments keep
// their places; `fallback` when none is given. A malformed size ends the program: a figure at a size nobody
// asked for would be read as the one asked for.
inline QSize takeWindowSize(int &argc, char **argv, QSize fallback)
{
    QSize size = fallback;
    for (int i = 1; i < argc; ++i) {
        const char *value = nullptr;
        int taken = 0;
        if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            value = argv[i + 1];
            taken = 2;
        } else if (std::strncmp(argv[i], "--size=", 7) == 0) {
            value = argv[i] + 7;
            taken = 1;
        } else {
            continue;
        }
        const QStringList parts = QString::fromLocal8Bit(value).split(QLatin1Char('x'));
        bool okW = false, okH = false;
        const int w = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
        const int h = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
        if (!okW || !okH || w < 200 || h < 200 || w > 7680 || h > 4320) {
            std::fprintf(stderr, "--size takes WIDTHxHEIGHT (200x200 to 7680x4320), not \"%s\"\n", value);
            std::exit(2);
        }
        size = QSize(w, h);
        for (int j = i; j + taken <= argc; ++j)
            argv[j] = argv[j + taken];
        argc -= taken;
        --i;
    }
    return size;
}

inline std::string sizeName(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The frame goal at `size`: judged (p99 <= 16.7 ms) up to full HD, named with the size when it is not the
// program's own; beyond full HD the figure is printed as reported, beside the bare window's.
inline void frameGoal(const std::string &what, double p99, QSize size, QSize own, double bareP99)
{
    const bool large = size.width() * size.height() > 1920 * 1080;
    const std::string named = size == own ? what : what + " at " + sizeName(size);
    if (!large) {
        goal(named, p99, 16.7);
        return;
    }
    std::printf("reported: %s %.2f ms (no goal past 1920x1080; the bare window's %.2f ms, %.1fx it)\n", named.c_str(),
        p99, bareP99, bareP99 > 0 ? p99 / bareP99 : 0.0);
    std::fflush(stdout);
}

} // namespace benchfig
