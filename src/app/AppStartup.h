#pragma once

#include "app/windows/WindowControls.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace app {

class AppLifecycle;
class SessionGate;
class WindowFacility;
class WindowHost;

// Start-up of the main window: window set-up, the root view with a fresh application state, the first-frame
// flag and restarts from the start-up error view.
class AppStartup : public QObject
{
    Q_OBJECT
public:
    // Makes the window's application state (the bootstrap's createConnectedAppState once it is wired).
    using StateFactory = std::function<std::unique_ptr<state::AppState>()>;
    // Called with each new state and the window's session gate, to feed the session status in.
    using StateWiring = std::function<void(state::AppState &, SessionGate &)>;

    explicit AppStartup(StateFactory factory, QObject *parent = nullptr);
    ~AppStartup() override;

    void setFactory(StateFactory factory) { m_factory = std::move(factory); }
    void setWiring(StateWiring wiring) { m_wiring = std::move(wiring); }
    // Run when the main window comes back from minimised or hidden (resumed) and when it goes (paused), with
    // the current state: the chat-list auto-sync starts and stops here.
    using LifecycleHook = std::function<void(state::AppState &)>;
    void setLifecycleHooks(LifecycleHook resumed, LifecycleHook paused);
    // The tag of a public chat whose link the app was started with: shown as its preview while signed out.
    void setStartLink(const QString &slug) { m_startSlug = slug; }
    // A link handed over by a later start of the app (clicked in a browser or another program): a chat's
    // invite or public link opens its join preview when signed in, its public preview when signed out.
    // False for a text that is no such link.
    bool openLink(const QString &link);
    static WindowOptions mainWindowOptions();
    // A state with no ports: every server step is skipped.
    static std::unique_ptr<state::AppState> offlineState();

    // The main window's entry for the window facility.
    bool runMain(WindowHost &host);
    state::AppState *appState() const { return m_state.get(); }
    AppLifecycle *lifecycle() const { return m_lifecycle; }

signals:
    void rootInstalled();

private:
    bool installRoot();

    StateFactory m_factory;
    StateWiring m_wiring;
    LifecycleHook m_resumed;
    LifecycleHook m_paused;
    QString m_startSlug;
    QPointer<WindowHost> m_host;
    std::unique_ptr<state::AppState> m_state;
    AppLifecycle *m_lifecycle = nullptr;
};

} // namespace app
