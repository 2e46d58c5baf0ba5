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
#include "state/ProfileLookup.h"
#include "util/InviteLinks.h"

#include <QQmlEngine>
#include <QQuickView>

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

bool AppStartup::openLink(const QString &link)
{
    const auto slug = util::talvikSlugIn(link);
    if (!slug)
        return false;
    if (!m_host || !m_state) {
        m_startSlug = *slug;
        return true;
    }
    SessionGate *gate = SessionGate::of(m_host->engine());
    if (gate->status() == SessionGate::Status::SignedIn)
        state::detach(m_state->lookup()->openJoinPreview(*slug));
    else
        PublicPreview::of(m_host->engine())->enter(*m_state, *gate, *slug);
    return true;
}

bool AppStartup::installRoot()
{
    if (!m_host)
        return false;
    QQmlEngine *engine = m_host->engine();
    m_host->unload();
    std::unique_ptr<state::AppState> previous = std::move(m_state);
    m_state = m_factory ? m_factory() : offlineState();
    common::AppEnv::of(engine)->setAppState(m_state.get());
    ShellLayout::of(engine)->followPreferences(m_state->preferences());
    m_lifecycle->setAppState(m_state.get());
    if (m_wiring)
        m_wiring(*m_state, *SessionGate::of(engine));
    if (!m_startSlug.isEmpty())
        PublicPreview::of(engine)->enter(*m_state, *SessionGate::of(engine), m_startSlug);
    if (previous) {
        previous->dispose();
        previous.release()->deleteLater();
    }
    if (!m_host->load(QUrl(rootViewUrl()))) {
        StartupGuard::of(engine)->report(m_host->errors());
        m_host->load(QUrl(startupErrorUrl()));
        return false;
    }
    emit rootInstalled();
    return true;
}

} // namespace app
