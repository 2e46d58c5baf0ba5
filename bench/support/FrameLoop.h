#pragma once

// The window benchmarks' shared steps: finding an item of a view by name and scrolling a list a step a frame
// while the window's frame swaps are recorded.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QQuickItem>
#include <QString>
#include <QTimer>

#include <vector>

namespace benchfig {

// Spins the event loop until `done` holds or `timeoutMs` passed. QTest::qWaitFor sleeps 10 ms between its
// passes, which paces a frame-by-frame driver and adds up to 10 ms to every frame interval measured under it;
// this wait blocks for the next event instead, woken at least once a millisecond.
template <typename Done> bool waitFor(Done done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.start(1);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// QTest::qWait without its sleeps: the frames drawn meanwhile come at the window's own pace, and an idle
// loop costs nothing (CPU figures taken across it stay the app's own).
inline void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// An item of a view by its objectName, through the visual tree.
inline QQuickItem *named(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = named(child, name))
            return found;
    return nullptr;
}

// Scrolls `list` from the top to its end (or `limit`) by `step` pixels, waiting for a frame after each step;
// `swaps` is the window's record of frame swap times (ns). Gives the intervals between the frames, in ms.
inline std::vector<double> scrollFrames(QQuickItem *list, std::vector<qint64> &swaps, double step, double limit)
{
    std::vector<double> intervals;
    if (!list)
        return intervals;
    const double height = list->property("contentHeight").toDouble();
    swaps.clear();
    for (double y = 0; y < height - list->height() && y < limit; y += step) {
        list->setProperty("contentY", y);
        const size_t before = swaps.size();
        (void)waitFor([&] { return swaps.size() > before; }, 1000);
    }
    for (size_t i = 1; i < swaps.size(); ++i)
        intervals.push_back(double(swaps[i] - swaps[i - 1]) / 1e6);
    return intervals;
}

} // namespace benchfig
