#pragma once

// With ZELMOR_A11Y_CHECK set, a gallery walks the accessibility tree of every screen it shoots and fails on an
// interactive item a screen reader could not name (the test command runs the galleries so).
#include "widgets/Access.h"

#include <QQuickWindow>
#include <QString>
#include <cstdio>

namespace gallery {

inline bool checkingAccess()
{
    return !qEnvironmentVariableIsEmpty("ZELMOR_A11Y_CHECK");
}

// Names and roles do not follow the colours, so the check walks the dark screens only; ZELMOR_A11Y_CHECK=all walks
// the light ones as well.
inline bool checkingDarkOnly()
{
    return checkingAccess() && qEnvironmentVariable("ZELMOR_A11Y_CHECK") != QLatin1String("all");
}

inline bool accessHolds(QQuickWindow *window, const QString &screen)
{
    if (!checkingAccess())
        return true;
    const QStringList lines = widgets::Access::unnamedControls(window);
    for (const QString &line : lines)
        std::printf("UNNAMED %s: %s\n", qPrintable(screen), qPrintable(line));
    std::fflush(stdout);
    return lines.isEmpty();
}

} // namespace gallery
