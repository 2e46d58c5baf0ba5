/*
 * Keeps one session per QML engine and builds the sign-in objects on its current backend and
 * clock. The session is found again through a property on the engine, which is also its parent, so
 * both end together. Setting a backend opens a new card, while the beat is made on first use and
 * then kept.
 */
#include "SignInSession.h"

#include "features/auth/AuthText.h"
#include "features/auth/ControllerBackend.h"
#include "features/auth/MotionBeat.h"
#include "services/SafeUri.h"

#include "features/profile/PhotoCrop.h"
#include <QDesktopServices>

#include <QPointer>
#include <QQmlEngine>
#include <qcoro/qcorotask.h>

namespace auth {

namespace {
constexpr char kProperty[] = "_talvikSignInSession";

// The square avatar crop over the window of `engine`, while it lives.
QCoro::Task<std::optional<QByteArray>> cropAvatarOn(QPointer<QQmlEngine> engine, QByteArray bytes)
{
    // The engine can be gone by the time a crop is asked for; the answer is then no picture.
    if (!engine)
        co_return std::nullopt;
    co_return co_await profile::showPhotoCrop(engine, std::move(bytes), true, 1.0);
}
} // namespace

SignInSession::SignInSession(QObject *parent)
    : QObject(parent)
{
    // From here on card() is not null, though this first card has no backend yet.
    open();
}

SignInSession *SignInSession::of(QQmlEngine *engine)
{
    if (auto *session = engine->property(kProperty).value<SignInSession *>())
        return session;
    auto *session = new SignInSession(engine);
    engine->setProperty(kProperty, QVariant::fromValue(session));
    return session;
}

SignInSession *SignInSession::create(QQmlEngine *engine, QJSEngine *)
{
    SignInSession *session = of(engine);
    // Without this the QML engine could take the session as its own and delete it, while of()
    // still hands it out.
    QJSEngine::setObjectOwnership(session, QJSEngine::CppOwnership);
    return session;
}

void SignInSession::setController(state::AuthController *auth, std::function<void(const QString &)> toast)
{
    auto *own = new ControllerBackend(auth, std::move(toast), this);
    // Must come before m_own is set: setBackend() deletes whatever m_own holds, which would be the
    // new backend.
    setBackend(own);
    m_own = own;
}

void SignInSession::setBackend(SignInBackend *backend)
{
    m_backend = backend;
    open();
    delete m_own;
    // m_own holds only a backend made by setController(), so one passed in from outside is not
    // deleted here.
    m_own = nullptr;
}

void SignInSession::setClock(util::Clock *clock)
{
    m_clock = clock;
    // A timer already armed runs on as it is; the beat uses the new clock from its next arm().
    if (m_beat)
        m_beat->setClock(this->clock());
}

MotionBeat *SignInSession::beat()
{
    if (!m_beat)
        m_beat = new MotionBeat(clock(), this);
    return m_beat;
}

void SignInSession::open()
{
    AuthSignInState *old = m_card;
    m_card = new AuthSignInState(m_backend, m_clock, this);
    if (auto *engine = qobject_cast<QQmlEngine *>(parent())) {
        QPointer<QQmlEngine> guard(engine);
        m_card->setAvatarCropper([guard](QByteArray bytes) { return cropAvatarOn(guard, std::move(bytes)); });
    }
    QJSEngine::setObjectOwnership(m_card, QJSEngine::CppOwnership);
    // Bindings move to the new card while the old one still exists. The old one goes later, from
    // the event loop, as this call may come from one of its own handlers.
    emit cardChanged();
    if (old)
        old->deleteLater();
}

void SignInSession::openChallenge(ChallengeState::Kind kind)
{
    ChallengeState *old = m_challenge;
    m_challenge = new ChallengeState(kind, m_backend, m_clock, this);
    QJSEngine::setObjectOwnership(m_challenge, QJSEngine::CppOwnership);
    emit challengeChanged();
    if (old)
        old->deleteLater();
}

QStringList SignInSession::avatarColors(const QString &name)
{
    const auto [from, to] = avatarGradient(avatarGradientIndex(name));
    return {from, to};
}

QString SignInSession::avatarInitial(const QString &name)
{
    return auth::avatarInitial(name);
}

bool SignInSession::openExternal(const QString &address)
{
    // The filter comes first, so a replaced opener also receives only addresses that passed it.
    const std::optional<QUrl> url = services::safeExternalUri(address);
    if (!url)
        return false;
    return m_opener ? m_opener(*url) : QDesktopServices::openUrl(*url);
}

} // namespace auth
