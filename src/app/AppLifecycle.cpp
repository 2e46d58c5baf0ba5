/*
 * Reduces the window's visibility changes to two phases and acts only when the phase differs from
 * the stored one. The state's foreground flag is set first, then the matching hook runs.
 */
#include "app/AppLifecycle.h"

#include "state/AppState.h"

namespace app {

AppLifecycle::AppLifecycle(QWindow *window, state::AppState *appState, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_state(appState)
{
    if (window)
        connect(window, &QWindow::visibilityChanged, this, &AppLifecycle::apply);
}

void AppLifecycle::setHooks(std::function<void()> resumed, std::function<void()> paused)
{
    m_resumed = std::move(resumed);
    m_paused = std::move(paused);
}

AppLifecycle::Phase AppLifecycle::phaseOf(QWindow::Visibility visibility)
{
    return visibility == QWindow::Hidden || visibility == QWindow::Minimized ? Phase::Paused : Phase::Resumed;
}

void AppLifecycle::apply(QWindow::Visibility visibility)
{
    const Phase phase = phaseOf(visibility);
    // Going from windowed to full screen, for example, maps Resumed to Resumed, so neither the
    // flag nor a hook is touched.
    if (phase == m_phase)
        return;
    m_phase = phase;
    if (m_state)
        m_state->setAppForeground(phase == Phase::Resumed);
    if (phase == Phase::Resumed && m_resumed)
        m_resumed();
    if (phase == Phase::Paused && m_paused)
        m_paused();
}

} // namespace app
