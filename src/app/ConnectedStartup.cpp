/*
 * Connects a window's start-up to a live connected state through two callbacks. The factory builds
 * a new ConnectedState into `holder` and hands its AppState to the start-up; the wiring then ties
 * that pair to the gate and, through the gate's engine, to the sign-in card, previews, pictures,
 * moderation and voice sharing. Both callbacks work on the same `holder`, so the wiring has
 * something to connect only after the factory has run. The state is started last, once its
 * listeners are in place.
 */
#include "app/ConnectedStartup.h"

#include "app/GuildVoiceWiring.h"
#include "app/ShellSharing.h"
#include "app/ViewerWiring.h"

#include "app/AppStartup.h"
#include "app/SessionGate.h"
#include "features/auth/SignInSession.h"
#include "features/conversation/LinkPreviews.h"
#include "features/moderation/ModerationSession.h"
#include "features/sidebar/UpdateBannerModel.h"
#include "services/media/MediaCache.h"
#include "services/media/MediaHost.h"
#include "services/media/quick/MediaImageProvider.h"
#include "state/AppState.h"
#include "state/auth/AuthController.h"
#include "state/messages/LinkPreviewState.h"
#include "util/ServiceHost.h"
#include "widgets/AvatarLook.h"

#include <QDesktopServices>
#include <QPointer>
#include <QQmlEngine>

#include <memory>

namespace app {

namespace {

// The controller numbers its statuses its own way (the two challenges the other way round), so the gate
// takes them by name: an e-mail challenge must never bring up the authenticator screen.
SessionGate::Status gateStatus(state::AuthController::AuthStatus status)
{
    using A = state::AuthController::AuthStatus;
    switch (status) {
    case A::Unknown:
        return SessionGate::Status::Unknown;
    case A::SignedOut:
        return SessionGate::Status::SignedOut;
    case A::AwaitingEmail:
        return SessionGate::Status::AwaitingEmail;
    case A::AwaitingTotp:
        return SessionGate::Status::AwaitingTotp;
    case A::SignedIn:
        return SessionGate::Status::SignedIn;
    case A::PermanentlyBanned:
        return SessionGate::Status::PermanentlyBanned;
    }
    // Reached when the value matches none of the cases. Leaving out a default lets the compiler
    // warn when the controller gains a status that is not mapped here.
    return SessionGate::Status::Unknown;
}

// The preview cards of the window ask the state, which asks the service once per address and session; their
// pictures load from the service's own media host.
void wireLinkPreviews(conversation::LinkPreviews *previews, state::AppState &appState)
{
    // The fetcher is kept by `previews`, which is found through the engine and not through the
    // state, so the state may go first; the guarded pointer then reads null.
    QPointer<state::LinkPreviewState> source(appState.linkPreviews());
    previews->reset();
    previews->setFetcher([source, previews](const QString &url, conversation::LinkPreviews::Done done) {
        if (!source)
            return;
        const std::optional<model::LinkPreview> cached = source->linkPreviewFor(url);
        // An empty result can mean "no answer yet" or "answered, no preview". answered() tells
        // them apart, so a known miss completes at once with nullopt instead of waiting for a
        // signal.
        if (cached || source->answered(url)) {
            done(cached);
            return;
        }
        // The slot has to cut its own connection, but the handle exists only once connect() has
        // returned. So the slot captures this shared box first, and the box is filled afterwards.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(source, &state::LinkPreviewState::previewAnswered, previews,
            [source, url, done = std::move(done), once](const QString &answeredUrl) {
                // The signal carries whichever address was answered: a request waiting for A stays
                // connected while B's answer passes by.
                if (answeredUrl != url || !source)
                    return;
                // Cut before `done` runs, so a later answer for the same address cannot complete
                // this request twice.
                QObject::disconnect(*once);
                done(source->linkPreviewFor(url));
            });
    });
    QObject::connect(source, &state::LinkPreviewState::cleared, previews, &conversation::LinkPreviews::reset);
    services::HttpsEndpoint endpoint;
    endpoint.baseUrl = util::serverHttpBase();
    previews->setResolver(
        [host = services::MediaHost(endpoint)](const QString &path) { return host.absoluteUploadUrl(path); });
}

// Server pictures of this window ("image://media/...") come through its media cache; so do the avatars.
void wireMedia(QQmlEngine &engine, services::MediaCache *cache)
{
    if (!cache)
        return;
    // A restart may wire an engine that still has the provider of the previous cache, so that one
    // is removed first. The engine owns the provider it is given.
    engine.removeImageProvider(QString::fromLatin1(services::MediaImageProvider::kName));
    engine.addImageProvider(
        QString::fromLatin1(services::MediaImageProvider::kName), new services::MediaImageProvider(cache));
    widgets::AvatarLook::instance()->setCache(cache);
}

} // namespace

void connectStartup(AppStartup &startup, std::function<app::ConnectedState::Options()> options,
    std::unique_ptr<app::ConnectedState> &holder)
{
    // The callbacks refer to the caller's `holder` variable itself, so it has to stay in place for
    // as long as the start-up may call them.
    startup.setFactory([&holder, options = std::move(options)]() -> std::unique_ptr<state::AppState> {
        // The new object is fully built before the assignment destroys the previous one, so on a
        // restart the two exist side by side for a moment.
        holder = std::make_unique<app::ConnectedState>(options());
        return holder->takeApp();
    });
    startup.setWiring([&holder](state::AppState &appState, SessionGate &gate) {
        if (!holder)
            return;
        state::AuthController *auth = &holder->auth();
        // The gate belongs to the window's engine, and so does the sign-in card.
        if (auto *engine = qobject_cast<QQmlEngine *>(gate.parent())) {
            QPointer<state::AppState> toastLine(&appState);
            auth::SignInSession::of(engine)->setController(auth, [toastLine](const QString &text) {
                if (toastLine)
                    toastLine->showToast(text);
            });
            wireLinkPreviews(conversation::LinkPreviews::of(engine), appState);
            wireMedia(*engine, holder->mediaCache());
            wireViewer(*engine, appState, holder->mediaCache());
            moderation::ModerationSession::of(engine)->attach(auth, &appState);
            // The staff panel opens in the browser with a single sign-on code of this session.
            {
                QPointer<app::ConnectedState> connected(holder.get());
                moderation::ModerationSession::StaffPanel panel;
                panel.base = holder->httpsBase();
                panel.mint = [connected]() -> QCoro::Task<std::optional<QString>> {
                    if (!connected)
                        co_return std::nullopt;
                    // The capture is read only before the suspension; afterwards the coroutine
                    // just passes the result on, so it no longer needs its closure.
                    co_return co_await connected->mintStaffCode();
                };
                panel.open = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
                moderation::ModerationSession::of(engine)->setStaffPanel(std::move(panel));
            }
        }
        // With `auth` as sender and `gate` as context, Qt drops this connection when either goes,
        // which bounds the use of the two unguarded captures.
        QObject::connect(auth, &state::AuthController::changed, &gate, [auth, &gate] {
            gate.setStatus(gateStatus(auth->status()));
            gate.setWaiting(auth->waitingForService());
        });
        // The signal reports later changes only, so the present status and waiting flag are handed
        // over once by hand.
        gate.setStatus(gateStatus(auth->status()));
        gate.setWaiting(auth->waitingForService());
        sidebar::UpdateBannerModel::setSharedService(holder->updates());
        auto *voice = new GuildVoiceWiring(appState, *holder); // owned by the state
        if (auto *engine = qobject_cast<QQmlEngine *>(gate.parent()))
            ShellSharing::of(engine)->setSharing(&voice->sharing());
        holder->start();
    });
}

} // namespace app
