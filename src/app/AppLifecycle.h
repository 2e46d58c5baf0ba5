#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <functional>

namespace app {

// Foreground and background of the application from its main window's visibility: shown is resumed,
// minimised or hidden is paused. Resumed sets the state's foreground flag and restarts the chat-list
// auto-sync; paused clears the flag and stops it.
class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    enum class Phase { Resumed, Paused };

    AppLifecycle(QWindow *window, state::AppState *appState, QObject *parent = nullptr);

    void setAppState(state::AppState *appState) { m_state = appState; }
    // Called on each phase change (the auto-sync start and stop of the chat list go here).
    void setHooks(std::function<void()> resumed, std::function<void()> paused);
    static Phase phaseOf(QWindow::Visibility visibility);
    Phase phase() const { return m_phase; }

private:
    void apply(QWindow::Visibility visibility);

    QPointer<QWindow> m_window;
    QPointer<state::AppState> m_state;
    std::function<void()> m_resumed;
    std::function<void()> m_paused;
    Phase m_phase = Phase::Resumed;
};

} // namespace app
