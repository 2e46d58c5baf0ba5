#pragma once

#include "app/windows/WindowControls.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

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
    // The tag of a public chat whose link the app was started with: shown as its preview while signed out,
    // its join preview once signed in.
    void setStartLink(const QString &slug);
    // A link the app was started with, or that a later start handed over (clicked in a browser or another
    // program): a chat's invite or public link opens its join preview, a profile link "talvik://user/<id>"
    // that person's profile. Signed out or with the stored session still being restored, the link waits
    // until the window is signed in (a chat's public preview shows meanwhile while signed out). False for a
    // text that is no such link.
    bool openLink(const QString &link);
    // A link in a start's arguments the window can open.
    static bool isLink(const QString &text);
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
    struct WaitingLink
    {
        bool profile = false; // a person's profile, else a chat's join preview
        QString value; // the user id or the chat's tag
    };

    bool installRoot();
    void showWaitingLink();
    void openWaitingLink();

    StateFactory m_factory;
    StateWiring m_wiring;
    LifecycleHook m_resumed;
    LifecycleHook m_paused;
    std::optional<WaitingLink> m_waiting;
    QMetaObject::Connection m_waitingForSignIn;
    QPointer<WindowHost> m_host;
    std::unique_ptr<state::AppState> m_state;
    AppLifecycle *m_lifecycle = nullptr;
};

} // namespace app
