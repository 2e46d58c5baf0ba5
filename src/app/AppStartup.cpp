/*
 * Builds the main window around an application state and can replace both in the same window.
 * runMain does the wiring that is needed once, then installRoot unloads the old root, makes a
 * state, points the environment, layout and lifecycle at it and loads the root view. A link waits
 * in one slot, m_waiting, until there are a host, a state and a signed-in gate; a newer link
 * replaces an older one.
 */
#include "app/AppStartup.h"

#include "app/PublicPreview.h"
#include "app/ShellLayout.h"

#include "app/AppInfo.h"
#include "app/AppLifecycle.h"
#include "app/SessionGate.h"
#include "app/StartupGuard.h"
#include "app/windows/WindowHost.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/ProfileLookup.h"
#include "util/InviteLinks.h"

#include <QQmlEngine>
#include <QQuickView>
#include <utility>

namespace app {

AppStartup::AppStartup(StateFactory factory, QObject *parent)
    : QObject(parent)
    , m_factory(std::move(factory))
{ }

AppStartup::~AppStartup() = default;

WindowOptions AppStartup::mainWindowOptions()
{
    WindowOptions options;
    options.size = MainWindowInfo::size;
    options.minimumSize = MainWindowInfo::minimumSize;
    options.title = MainWindowInfo::title();
    options.background = QColor::fromRgba(0xFF08080C);
    return options;
}

std::unique_ptr<state::AppState> AppStartup::offlineState()
{
    return std::make_unique<state::AppState>(state::AppState::Ports{});
}

void AppStartup::setLifecycleHooks(LifecycleHook resumed, LifecycleHook paused)
{
    m_resumed = std::move(resumed);
    m_paused = std::move(paused);
}

bool AppStartup::runMain(WindowHost &host)
{
    m_host = &host;
    QQmlEngine *engine = host.engine();
    StartupGuard *guard = StartupGuard::of(engine);
    QObject::connect(engine, &QQmlEngine::warnings, guard, [guard](const QList<QQmlError> &warnings) {
        for (const QQmlError &warning : warnings)
            guard->report(warning.toString());
    });
    connect(guard, &StartupGuard::restartRequested, this, [this] {
        // Not inside the button's own handler: the old root goes first, on the next turn of the loop.
        QMetaObject::invokeMethod(
            this, [this] { installRoot(); }, Qt::QueuedConnection);
    });
    QQuickView *view = host.view();
    connect(
        view, &QQuickWindow::frameSwapped, guard, [guard] { guard->markFirstFrame(); }, Qt::QueuedConnection);
    // No state exists yet, so it starts with none and installRoot hands it over. The hooks read
    // m_state when they run, so they follow a restart to the new state.
    m_lifecycle = new AppLifecycle(view, nullptr, this);
    m_lifecycle->setHooks(
        [this] {
            if (m_resumed && m_state)
                m_resumed(*m_state);
        },
        [this] {
            if (m_paused && m_state)
                m_paused(*m_state);
        });
    host.controls()->init(mainWindowOptions());
    return installRoot();
}

void AppStartup::setStartLink(const QString &slug)
{
    // Only stores the tag. installRoot is what shows it, so set it before runMain.
    if (slug.isEmpty())
        m_waiting.reset();
    else
        m_waiting = WaitingLink{false, slug};
}

bool AppStartup::isLink(const QString &text)
{
    return util::talvikUserIdIn(text) || util::talvikSlugIn(text);
}

bool AppStartup::openLink(const QString &link)
{
    // The user id is tried first, so a text that matched both forms would count as a profile.
    if (const auto userId = util::talvikUserIdIn(link))
        m_waiting = WaitingLink{true, *userId};
    else if (const auto slug = util::talvikSlugIn(link))
        m_waiting = WaitingLink{false, *slug};
    else
        return false;
    // Before the first root there is nothing to show it in; installRoot calls showWaitingLink
    // itself. The result tells that the text was recognised, not that anything has opened.
    if (m_host && m_state)
        showWaitingLink();
    return true;
}

void AppStartup::showWaitingLink()
{
    if (!m_waiting || !m_host || !m_state)
        return;
    SessionGate *gate = SessionGate::of(m_host->engine());
    if (gate->status() == SessionGate::Status::SignedIn) {
        openWaitingLink();
        return;
    }
    if (!m_waiting->profile)
        PublicPreview::of(m_host->engine())->enter(*m_state, *gate, m_waiting->value);
    // A stored session may still be on its way back: the link waits for the signed-in window.
    if (!m_waitingForSignIn) {
        // At most one connection is kept. A second link given before sign-in needs no new one,
        // because openWaitingLink reads m_waiting when it runs.
        m_waitingForSignIn = connect(gate, &SessionGate::statusChanged, this, [this, gate] {
            if (gate->status() != SessionGate::Status::SignedIn)
                return;
            disconnect(m_waitingForSignIn);
            m_waitingForSignIn = {};
            // After the sign-in's own changes to the state have run.
            QMetaObject::invokeMethod(
                this, [this] { openWaitingLink(); }, Qt::QueuedConnection);
        });
    }
}

void AppStartup::openWaitingLink()
{
    if (!m_waiting || !m_host || !m_state)
        return;
    // The call was queued, so the session may have ended in between; the link then goes back to
    // waiting.
    if (SessionGate::of(m_host->engine())->status() != SessionGate::Status::SignedIn) {
        showWaitingLink();
        return;
    }
    // The slot is emptied before the link opens, so a later sign-in or restart does not open it
    // again.
    const WaitingLink link = *std::exchange(m_waiting, std::nullopt);
    if (link.profile)
        state::detach(m_state->nav()->openLinkedProfile(link.value));
    else
        state::detach(m_state->lookup()->openJoinPreview(link.value));
}

bool AppStartup::installRoot()
{
    if (!m_host)
        return false;
    QQmlEngine *engine = m_host->engine();
    m_host->unload();
    // The old state stays alive until the environment, layout and lifecycle have moved to the new
    // one. Only then is it disposed, and the event loop deletes it.
    std::unique_ptr<state::AppState> previous = std::move(m_state);
    m_state = m_factory ? m_factory() : offlineState();
    common::AppEnv::of(engine)->setAppState(m_state.get());
    ShellLayout::of(engine)->followPreferences(m_state->preferences());
    m_lifecycle->setAppState(m_state.get());
    if (m_wiring)
        m_wiring(*m_state, *SessionGate::of(engine));
    showWaitingLink();
    if (previous) {
        previous->dispose();
        previous.release()->deleteLater();
    }
    // On failure the error view is loaded, yet the result is false and rootInstalled is not
    // emitted. The new state stays in place until a restart replaces it.
    if (!m_host->load(QUrl(rootViewUrl()))) {
        StartupGuard::of(engine)->report(m_host->errors());
        m_host->load(QUrl(startupErrorUrl()));
        return false;
    }
    emit rootInstalled();
    return true;
}

} // namespace app
