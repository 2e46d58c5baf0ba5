#include "app/windows/WindowRest.h"

#include <QQmlEngine>
#include <QQuickWindow>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace app {

WindowRest::WindowRest(QQuickWindow &window, QQmlEngine &engine, QObject *parent)
    : WindowRest(window, engine, Timing{}, parent)
{ }

WindowRest::WindowRest(QQuickWindow &window, QQmlEngine &engine, Timing timing, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_timing(timing)
    , m_busy(timing.busyFrames) // a window just made has loaded its views: its first rest releases
{
    m_period.setInterval(m_timing.periodMs);
    connect(&m_period, &QTimer::timeout, this, &WindowRest::onPeriod);
    // Emitted on the thread that draws; counted on ours.
    connect(&window, &QQuickWindow::frameSwapped, this, &WindowRest::onFrame, Qt::QueuedConnection);
}

void WindowRest::onFrame()
{
    ++m_recent;
    if (!m_period.isActive())
        m_period.start(); // a window that draws nothing keeps no timer
}

void WindowRest::onPeriod()
{
    const int frames = m_recent;
    m_recent = 0;
    if (frames > m_timing.restFrames) {
        m_busy += frames;
        return;
    }
    const bool due = m_busy >= m_timing.busyFrames;
    if (due && (!m_sinceRelease.isValid() || m_sinceRelease.elapsed() >= m_timing.minGapMs))
        release();
    else if (frames == 0 && !due)
        m_period.stop(); // a due release keeps counting until its gap has passed
}

void WindowRest::release()
{
    m_busy = 0;
    ++m_releases;
    m_sinceRelease.start();
    m_engine.collectGarbage();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    emit released();
}

} // namespace app
