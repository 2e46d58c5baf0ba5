#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QQmlEngine;
class QQuickWindow;

namespace app {

// Once a window comes to rest after a spell of drawing (a screen opened, a long list scrolled), it hands back
// the script heap's garbage and the heap pages freed since, a few milliseconds' work; so does a new window at its
// first rest, its views loaded. A caret blinking or a clock ticking alone is rest, so an idle window never repeats it.
// The renderer's caches stay: under software GL, making them again took more than dropping them gave back.
class WindowRest : public QObject
{
    Q_OBJECT
public:
    struct Timing
    {
        int periodMs = 1000; // frames are counted over periods of this length
        int restFrames = 2; // a period of at most this many frames is rest (a blinking caret draws two a second)
        int busyFrames = 5; // frames of busy periods since the last release before rest releases again
        int minGapMs = 10000; // at least this long between two releases
    };

    WindowRest(QQuickWindow &window, QQmlEngine &engine, QObject *parent = nullptr);
    WindowRest(QQuickWindow &window, QQmlEngine &engine, Timing timing, QObject *parent = nullptr);

    int releases() const { return m_releases; }
    // Drawn enough since the last release that the next rest (or the end of the gap) releases.
    bool releaseDue() const { return m_busy + m_recent >= m_timing.busyFrames; }

signals:
    // After each release, with the freed heap pages handed back.
    void released();

private:
    void onFrame();
    void onPeriod();
    void release();

    QQmlEngine &m_engine;
    Timing m_timing;
    QTimer m_period;
    QElapsedTimer m_sinceRelease;
    int m_busy = 0; // frames of busy periods since the last release
    int m_recent = 0; // frames in the current period
    int m_releases = 0;
};

} // namespace app
