#pragma once

// The window benchmarks' shared steps: finding an item of a view by name, scrolling a list a step a frame
// while the window's frame swaps are recorded, and timing each frame's update where it is made.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <utility>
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

// Waits until `window` has drawn no frame for `quietMs` (its views done filling their caches and starting up),
// at most `timeoutMs`; false when it never came to rest.
inline bool settle(QQuickWindow &window, int quietMs = 300, int timeoutMs = 10000)
{
    QElapsedTimer sinceFrame;
    sinceFrame.start();
    const auto link = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { sinceFrame.restart(); });
    const bool quiet = waitFor([&] { return sinceFrame.elapsed() >= quietMs; }, timeoutMs);
    QObject::disconnect(link);
    return quiet;
}

// Waits for `n` frames to be drawn, each asking for the next (a window at rest draws only the frame asked for),
// at most `timeoutMs`; false when they did not all come.
inline bool waitFrames(QQuickWindow &window, int n, int timeoutMs = 5000)
{
    QEventLoop loop;
    int left = n;
    const auto link = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (--left <= 0)
            loop.quit();
        else
            window.update();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
    QObject::disconnect(link);
    return left <= 0;
}

// Runs `act`, then waits for the swap of the first frame synchronised after it: the milliseconds from the call to
// that swap, or -1 after `timeoutMs`. A frame already under way when `act` ran does not show what it did; no
// synchronisation starts while `act` runs, since one needs the GUI thread.
template <typename Act> double msToFrameAfter(QQuickWindow &window, Act act, int timeoutMs = 5000)
{
    QElapsedTimer timer;
    std::atomic<bool> synced = false;
    std::atomic<qint64> took = -1;
    QEventLoop loop;
    const auto sync = QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &loop, [&] { synced = true; }, Qt::DirectConnection);
    const auto swap = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &loop,
        [&] {
            if (!synced || took >= 0)
                return;
            took = timer.nsecsElapsed();
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    timer.start();
    act();
    window.update();
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(sync);
    QObject::disconnect(swap);
    return took < 0 ? -1.0 : double(took.load()) / 1e6;
}

// Records how long each frame of the window takes from the start of its sync to its swap, in ms, from its
// making until it goes. Both signals come on the render thread when the render loop has one.
class SyncToSwap
{
public:
    explicit SyncToSwap(QQuickWindow &window)
    {
        m_start = QObject::connect(
            &window, &QQuickWindow::beforeSynchronizing, &window,
            [this] {
                std::lock_guard guard(m_lock);
                m_frame.start();
            },
            Qt::DirectConnection);
        m_end = QObject::connect(
            &window, &QQuickWindow::frameSwapped, &window,
            [this] {
                std::lock_guard guard(m_lock);
                if (m_frame.isValid())
                    m_frames.push_back(double(m_frame.nsecsElapsed()) / 1e6);
                m_frame.invalidate();
            },
            Qt::DirectConnection);
    }
    ~SyncToSwap()
    {
        QObject::disconnect(m_start);
        QObject::disconnect(m_end);
    }
    SyncToSwap(const SyncToSwap &) = delete;
    SyncToSwap &operator=(const SyncToSwap &) = delete;

    // The frames swapped so far, in their order; later ones go to a fresh record.
    std::vector<double> take()
    {
        std::lock_guard guard(m_lock);
        return std::exchange(m_frames, {});
    }

private:
    std::mutex m_lock;
    QElapsedTimer m_frame;
    std::vector<double> m_frames;
    QMetaObject::Connection m_start;
    QMetaObject::Connection m_end;
};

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

// Times every frame of the window: how long its update took and when it was swapped. The frame is the
// window's update request, timed around its delivery.
class FrameClock : public QObject
{
public:
    explicit FrameClock(QQuickWindow &window)
        : m_window(window)
    {
        m_clock.start();
        window.installEventFilter(this);
        connect(&window, &QQuickWindow::frameSwapped, this, [this] { swaps.push_back(now()); });
    }
    qint64 now() const { return m_clock.nsecsElapsed(); }
    void clear()
    {
        swaps.clear();
        work.clear();
    }

    std::vector<qint64> swaps;
    std::vector<double> work; // ms
    // Nothing but frames of the figures: the update being timed is the filter's own delivery.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != &m_window || event->type() != QEvent::UpdateRequest || m_inside)
            return false;
        m_inside = true;
        const qint64 start = now();
        const size_t before = swaps.size();
        static_cast<QObject &>(m_window).event(event);
        if (swaps.size() > before)
            work.push_back(double(now() - start) / 1e6);
        m_inside = false;
        return true;
    }

private:
    QQuickWindow &m_window;
    QElapsedTimer m_clock;
    bool m_inside = false;
};

} // namespace benchfig
