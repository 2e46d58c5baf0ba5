/*
 * Drives the session from the stored token or a sign-in form to a signed-in user and back. Login,
 * registration and the code checks meet in applyAuthResponse, while a restored session goes
 * through applyMe; both set the user and status and start the loading of data. Each flow notes
 * m_epoch before it waits and gives up if the number has moved, which is how a sign-out, a ban or
 * a newer session stops older work. Most helpers change state without telling anyone, so the flow
 * that called them ends with notify.
 */
#include "state/auth/AuthController.h"

#include "l10n/L10n.h"
#include "services/AuthInterceptor.h"
#include "services/account/AccountClient.h"
#include "services/account/AccountMapping.h"
#include "services/account/PlatformHooks.h"
#include "state/Detach.h"
#include "state/Latch.h"
#include "state/auth/AuthErrorTexts.h"
#include "state/auth/AuthHost.h"
#include "state/auth/AuthServerHooks.h"
#include "storage/AuthTokenStore.h"
#include "storage/DeviceInstall.h"
#include "storage/PrefsStore.h"
#include "util/ErrorText.h"

#include <QJsonDocument>
#include <QLoggingCategory>

#include <qcoro/qcorosignal.h>

Q_LOGGING_CATEGORY(lcAuth, "app.state.auth")

using services::Done;
using services::VoidResult;
using storage::DeviceInstall;

namespace state {

namespace {

#ifdef TALVIK_DEV_BUILD
// The default for showing test codes; a value in Deps overrides it.
constexpr bool kDevBuild = true;
#else
constexpr bool kDevBuild = false;
#endif

// Drops the outcome of a call that is sent and then forgotten, such as the logout request.
QCoro::Task<void> ignoreResult(QCoro::Task<VoidResult> task)
{
    auto result = co_await std::move(task);
    Q_UNUSED(result);
}

} // namespace

// Shared by the waiting coroutine, the timer and the running call. Whichever of the last two sets
// `settled` first decides the outcome; if it is the timer, `result` stays empty.
struct AuthController::BoundMe
{
    std::optional<VoidResult> result;
    bool settled = false;
    util::TimerHandle timer;
};

// A host is required; the stores and the clock fall back to the shared instances when they are not
// given.
AuthController::AuthController(Deps deps, QObject *parent)
    : QObject(parent)
    , m_host(deps.host)
    , m_prefs(deps.prefs ? *deps.prefs : storage::PrefsStore::instance())
    , m_tokens(deps.tokens ? *deps.tokens : storage::AuthTokenStore::instance())
    , m_clock(deps.clock ? *deps.clock : util::Clock::system())
    , m_showTestCodes(deps.showTestCodes.value_or(kDevBuild))
{
    Q_ASSERT(m_host);
    // The callbacks below capture this guarded pointer rather than `this`, so a call that comes
    // after the controller is gone does nothing or yields an empty token.
    QPointer<AuthController> self(this);
    m_ban->setOnBanned([self] {
        if (self)
            detach(self->lockPermanentlyBanned(), QStringLiteral("Auth"));
    });
    // The client gets a function and not a copy of the token, so a token that was replaced or
    // dropped counts from the next time the client asks.
    m_client = std::make_unique<services::AccountClient>(
        [self] { return self ? self->token() : QString(); }, std::move(deps.channel), m_ban);
    AuthSession &session = *this; // a private base: converted here, where it is accessible
    m_account = std::make_unique<AccountActions>(session);
    m_staff = std::make_unique<StaffDesk>(session, m_clock);
}

AuthController::~AuthController() = default;

// Goes through JSON text to turn the model into a map for QML, so the keys are those of the
// model's toJson. Without a user the map is empty.
QVariantMap AuthController::userMap() const
{
    if (!m_user)
        return {};
    const auto json = QByteArray::fromStdString(m_user->toJson().dump());
    return QJsonDocument::fromJson(json).toVariant().toMap();
}

void AuthController::notify()
{
    emit changed();
    m_host->notify();
}

void AuthController::toast(const QString &text)
{
    m_host->showToast(text);
}

QString AuthController::lookUp(const QString &text) const
{
    return l10n::L10n::I().tr(text);
}

// The connection and becameSignedIn belong to the step into SignedIn; setting SignedIn again, as
// each refresh does through applyMe, triggers neither. The status is stored before the signal, so
// listeners already read the new one. Nothing is notified here.
void AuthController::setStatus(AuthStatus status)
{
    const bool becomesSignedIn = status == AuthStatus::SignedIn && m_status != AuthStatus::SignedIn;
    m_status = status;
    if (status != AuthStatus::Unknown)
        m_waitingForService = false;
    if (becomesSignedIn) {
        if (m_server)
            m_server->connect();
        emit becameSignedIn();
    }
}

model::AuthUser AuthController::placeholderUser(const QString &name, const QString &email) const
{
    model::AuthUser user;
    user.name = name;
    user.email = email;
    user.avatar = services::account::kDefaultAvatar;
    return user;
}

// The service may append a test code to the challenge: "abc|123456" gives "abc" and "123456",
// while plain "abc" gives no code. Pieces after the second are ignored.
std::pair<QString, std::optional<QString>> AuthController::splitPendingToken(const QString &pending)
{
    const QStringList pieces = pending.split(QLatin1Char('|'));
    if (pieces.size() >= 2)
        return {pieces.at(0), pieces.at(1)};
    return {pieces.value(0), std::nullopt};
}

QCoro::Task<QString> AuthController::captchaToken()
{
    const auto captcha = co_await services::captchaToken();
    // Without a captcha the request still goes out with an empty token, and the service decides.
    co_return captcha.value_or(QString());
}

// Asks the service who the token belongs to and signs the session in with the answer. On failure
// it changes nothing: the token stays, and the caller decides between a retry, a sign-out and a
// lock. On success the caller has to notify.
QCoro::Task<VoidResult> AuthController::applyMe()
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    auto me = co_await m_client->me();
    // The answer belongs to a session that is over, so it is reported as a failure and not
    // applied.
    if (!self || m_epoch != epoch)
        co_return VoidResult::failure(services::Status::Cancelled, QStringLiteral("session changed"));
    if (!me.ok())
        co_return me.as<Done>();
    // Read before setStatus, or it would always be true below and every refresh would load the
    // whole session again.
    const bool wasSignedIn = m_status == AuthStatus::SignedIn;
    m_user = *me.value;
    setStatus(AuthStatus::SignedIn);
    DeviceInstall::clearPermanentlyBanned(m_prefs);
    // A copy, as m_user may be replaced or reset while the next call waits.
    const QString id = m_user->id;
    if (!id.isEmpty() && m_server) {
        co_await m_server->setMyUserId(id);
        if (!self || m_epoch != epoch)
            co_return VoidResult::success(Done{});
        if (m_server)
            detach(m_server->publishE2eeKeys(), QStringLiteral("Auth"));
    }
    // A restore may sign in on a retry or after its time bound: whenever it does, the session's data loads.
    if (!wasSignedIn)
        m_host->loadFromServer();
    detach(m_account->loadMyReports(), QStringLiteral("Auth"));
    detach(m_account->loadMyNotices(), QStringLiteral("Auth"));
    co_return VoidResult::success(Done{});
}

// Waits for applyMe for at most `ms`. None means that the time ran out, not that the call failed:
// the request is not cancelled and may still sign the session in later.
QCoro::Task<std::optional<VoidResult>> AuthController::applyMeBounded(qint64 ms)
{
    auto bound = std::make_shared<BoundMe>();
    auto *latch = new Latch(this);
    QPointer<Latch> guard(latch);
    // The latch is the timer's context object, so the callback is tied to the latch's life and not
    // to the controller's alone.
    bound->timer = m_clock.after(ms, latch, [bound, guard] {
        if (bound->settled)
            return;
        bound->settled = true; // cut off; the call goes on and may still sign the session in
        if (guard)
            emit guard->fired();
    });
    detach(finishBoundedMe(bound, guard), QStringLiteral("Auth"));
    // The call may have finished before detach returned. The signal would then already have been
    // emitted, and waiting for it would never end.
    if (!bound->settled) {
        auto fired = qCoro(latch, &Latch::fired); // named: g++ 12 may end a temporary awaiter too early
        co_await fired;
    }
    latch->deleteLater();
    auto copy = bound->result;
    co_return copy;
}

QCoro::Task<void> AuthController::finishBoundedMe(std::shared_ptr<BoundMe> bound, QPointer<Latch> latch)
{
    QPointer self(this);
    auto result = co_await applyMe();
    // In time, the result is handed to the waiting coroutine, which notifies by itself. Too late,
    // nobody is waiting any more, so a success has to be notified here.
    if (!bound->settled) {
        bound->settled = true;
        bound->timer.cancel();
        bound->result = result;
        if (latch)
            emit latch->fired();
        co_return;
    }
    if (self && result.ok())
        notify();
}

// Brings back the stored session at start. It ends in one of four ways: SignedIn; SignedOut, with
// no usable token or one the service refuses; PermanentlyBanned; or still Unknown with a retry
// planned, when the service gave no clear answer.
QCoro::Task<void> AuthController::restore()
{
    QPointer self(this);
    const quint64 epoch = ++m_epoch; // an older restore's retries stop
    setStatus(AuthStatus::Unknown);
    notify();
    co_await DeviceInstall::ensure(m_prefs);
    if (!self || m_epoch != epoch)
        co_return;

    if (DeviceInstall::permanentlyBanned()) {
        // No token is loaded yet: the call carries the install id only.
        auto me = co_await m_client->me();
        if (!self)
            co_return;
        // Looked at before the epoch, because the ban hook may have locked the session during this
        // same call and raised the epoch itself.
        if (me.banned) {
            if (m_status != AuthStatus::PermanentlyBanned)
                setStatus(AuthStatus::PermanentlyBanned);
            notify();
            co_return;
        }
        if (m_epoch != epoch)
            co_return;
        DeviceInstall::clearPermanentlyBanned(m_prefs);
    }

    const storage::SecretOutcome stored = co_await m_tokens.read();
    if (!self || m_epoch != epoch)
        co_return;
    // An empty store is a plain signed-out start without a message; a store that could not be read
    // also sets an error, so the user knows why a sign-in is asked for.
    if (!stored.ok() || stored.text.isEmpty()) {
        m_token.reset();
        if (stored.failed()) {
            // The keyring stayed locked (its prompt cancelled) or did not answer: the card says why it asks.
            qCWarning(lcAuth).noquote().nospace() << "[Auth] stored session not read: " << stored.error.simplified();
            m_error = lookUp(kKeyringLockedHint);
        }
        setStatus(AuthStatus::SignedOut);
        notify();
        co_return;
    }
    m_token = stored.text;
    auto bounded = co_await applyMeBounded(kMeBoundMs);
    if (!self || m_epoch != epoch)
        co_return; // the ban hook, a sign-out or another sign-in took over
    if (bounded && bounded->ok()) {
        notify();
        co_return;
    }
    // The token goes from memory and from the store before the lock, which then clears the rest.
    if (bounded && bounded->banned) {
        m_token.reset();
        co_await m_tokens.clear();
        if (self)
            co_await lockPermanentlyBanned();
        co_return;
    }
    // A time-out or a passing error says nothing against the token, so it is kept and asked about
    // again. If the call that was cut off signs the session in meanwhile, the planned retry finds
    // the status changed and stops.
    if (!bounded || !meErrorClearsSession(AuthFailure::of(*bounded))) {
        setStatus(AuthStatus::Unknown);
        notify();
        scheduleRetry(kRetryFirstMs);
        co_return;
    }
    m_token.reset();
    co_await m_tokens.clear();
    if (!self || m_epoch != epoch)
        co_return;
    setStatus(AuthStatus::SignedOut);
    notify();
}

void AuthController::scheduleRetry(qint64 waitMs)
{
    // The flag tells the page once that the service is being waited for; later rounds find it set
    // and emit nothing. setStatus drops it on any status but Unknown.
    if (!m_waitingForService) {
        m_waitingForService = true;
        emit changed();
    }
    const quint64 epoch = m_epoch;
    m_clock.after(waitMs, this, [this, waitMs, epoch] { detach(retryRestore(waitMs, epoch), QStringLiteral("Auth")); });
}

// One round of the retry. It goes on only if the session is the same, still undecided and still
// has a token. After a passing error the wait doubles up to kRetryLastMs: 4000 ms is followed by
// 8000 ms, or by the limit if that is lower.
QCoro::Task<void> AuthController::retryRestore(qint64 waitMs, quint64 epoch)
{
    QPointer self(this);
    if (m_epoch != epoch || m_status != AuthStatus::Unknown || !m_token)
        co_return;
    auto result = co_await applyMe();
    if (!self || m_epoch != epoch)
        co_return;
    if (result.ok()) {
        notify();
        co_return;
    }
    if (result.banned || meErrorClearsSession(AuthFailure::of(result))) {
        m_token.reset();
        co_await m_tokens.clear();
        if (!self)
            co_return;
        // The ban is handled before the epoch is compared, so it takes hold even if another flow
        // began while the token was being cleared.
        if (result.banned) {
            co_await lockPermanentlyBanned();
            co_return;
        }
        if (m_epoch != epoch)
            co_return;
        setStatus(AuthStatus::SignedOut);
        notify();
        co_return;
    }
    // Unlike a fixed number of tries, the stored session is retried for as long as it is there.
    scheduleRetry(std::min(waitMs * 2, kRetryLastMs));
}

// The common end of login, registration and both code checks. From here on the epoch is a new one,
// so callers test only whether the controller still exists; comparing with the epoch they noted
// would always fail.
QCoro::Task<void> AuthController::applyAuthResponse(services::SignInAnswer answer)
{
    QPointer self(this);
    // No session yet: the epoch does not move, and the pending password and avatar stay for the
    // call that follows the code.
    if (answer.totpRequired) {
        m_pendingTotpToken = answer.pendingToken;
        setStatus(AuthStatus::AwaitingTotp);
        co_return;
    }
    const quint64 epoch = ++m_epoch; // a new session: answers of the previous one are dropped
    m_token = answer.token;
    m_pendingTotpToken.reset();
    m_user = answer.user.value_or(services::account::toAuthUser(wire::AuthUser{}));
    co_await m_tokens.save(answer.token);
    // A sign-out or a ban during the save wins, and the session is not opened after it.
    if (!self || m_epoch != epoch)
        co_return;
    DeviceInstall::clearPermanentlyBanned(m_prefs);
    setStatus(AuthStatus::SignedIn);
    // Taken out and forgotten in one step, so the password is not held longer than the key below
    // needs it. A restored session has no password and does not come this way.
    const auto password = std::exchange(m_pendingPassword, std::nullopt);
    const QString id = m_user->id;
    if (password && !password->isEmpty() && !id.isEmpty() && m_server)
        m_server->setE2eeAccountKey(*password, id);
    if (!id.isEmpty() && m_server) {
        co_await m_server->setMyUserId(id);
        if (!self || m_epoch != epoch)
            co_return;
    }
    // The host's own profile is filled from m_user before the avatar upload and the loading of
    // data.
    m_host->hydrateOwnFromAuthUser();
    co_await flushPendingAvatar();
    if (!self || m_epoch != epoch)
        co_return;
    m_host->loadFromServer();
    detach(m_account->loadMyReports(), QStringLiteral("Auth"));
    detach(m_account->loadMyNotices(), QStringLiteral("Auth"));
}

QCoro::Task<void> AuthController::flushPendingAvatar()
{
    QPointer self(this);
    // Emptied before the upload, so a second sign-in does not send the same picture again, even if
    // this upload fails.
    const auto bytes = std::exchange(m_pendingAvatar, std::nullopt);
    const QString ext = m_pendingAvatarExt;
    if (!bytes || bytes->isEmpty())
        co_return;
    try {
        co_await m_host->setOwnAvatarPhoto(*bytes, ext);
    } catch (...) {
        // The account exists without its avatar; the user can set one later.
        qCWarning(lcAuth).noquote().nospace()
            << "[Auth] avatar upload failed: " << util::currentErrorText().simplified();
        co_return;
    }
    if (!self)
        co_return;
    // The upload changed the host's profile only; the new address is copied into the account so
    // that both show the same picture.
    const QString url = m_host->ownAvatarUrl();
    if (!url.isEmpty() && m_user)
        m_user = m_user->copyWith({.avatarUrl = url});
}

// True means that the session is now locked, and the caller should not put a form error over that
// state.
QCoro::Task<bool> AuthController::ifPermanentBan(VoidResult failure)
{
    if (!failure.banned)
        co_return false;
    co_await lockPermanentlyBanned();
    co_return true;
}

// Ends in a session, a wait for the email code, a wait for the TOTP code, a lock or an error text.
// The password is kept in m_pendingPassword until applyAuthResponse opens the session, which may
// be several steps later.
QCoro::Task<void> AuthController::login(QString email, QString password)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    m_busy = true;
    m_error.reset();
    m_pendingPassword = password;
    notify();
    const QString captcha = co_await captchaToken();
    auto result = co_await m_client->login(email, password, captcha);
    // Busy is not touched: a sign-out or a ban lock, which raise the epoch, have reset it already.
    if (!self || m_epoch != epoch)
        co_return;
    if (result.ok()) {
        const services::SignInAnswer answer = *result.value;
        if (answer.emailVerificationRequired) {
            const auto [id, code] = splitPendingToken(answer.pendingToken);
            m_emailChallengeId = id;
            m_debugCode = m_showTestCodes ? code : std::nullopt;
            // No account has come from the service yet, so the page that asks for the code gets
            // one holding just the address.
            m_user = placeholderUser(QString(), email);
            m_emailFromLogin = true;
            setStatus(AuthStatus::AwaitingEmail);
        } else {
            m_emailFromLogin = false;
            co_await applyAuthResponse(answer);
            if (!self)
                co_return;
        }
    } else {
        const bool banned = co_await ifPermanentBan(result.as<Done>());
        if (!self)
            co_return;
        if (!banned)
            m_error = result.code >= 0 ? loginError(AuthFailure::of(result)) : kGenericError;
    }
    m_busy = false;
    notify();
}

// Creates an account and then follows the same two ways as login: straight to a session, or first
// to the email code. The flags of the previous try are cleared at the start, so the form does not
// show an old problem beside a new one.
QCoro::Task<void> AuthController::registerAccount(
    QString name, QString email, QString password, QByteArray avatarBytes, QString avatarExt, QString username)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    m_busy = true;
    m_error.reset();
    m_accountExists = false;
    m_tagProblem = false;
    m_debugCode.reset();
    m_pendingPassword = password;
    // There is no session to upload with yet, so the picture waits for flushPendingAvatar after
    // the sign-in.
    m_pendingAvatar = avatarBytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(avatarBytes);
    m_pendingAvatarExt = avatarExt.isEmpty() ? QStringLiteral("jpg") : avatarExt;
    notify();
    const QString captcha = co_await captchaToken();
    auto result = co_await m_client->registerAccount(name, email, password, username, captcha);
    if (!self || m_epoch != epoch)
        co_return;
    if (result.ok()) {
        const services::SignInAnswer answer = *result.value;
        if (!answer.emailVerificationRequired) {
            co_await applyAuthResponse(answer);
            if (!self)
                co_return;
        } else {
            const auto [id, code] = splitPendingToken(answer.pendingToken);
            m_emailChallengeId = id;
            if (code && m_showTestCodes) {
                m_debugCode = code;
                toast(lookUp(QStringLiteral("Тестовый код: ")) + *code);
            }
            m_user = answer.user ? *answer.user : placeholderUser(name, email);
            setStatus(AuthStatus::AwaitingEmail);
        }
    } else {
        const bool banned = co_await ifPermanentBan(result.as<Done>());
        if (!self)
            co_return;
        if (banned) {
            // locked; nothing of the form applies
        } else if (result.code >= 0) {
            m_error = mapRegisterError(AuthFailure::of(result));
            // Code 6 (ALREADY_EXISTS) is used both for a taken tag and for a known account, so the
            // words of the message tell them apart. "tag is taken" sets m_tagProblem; "email
            // exists" sets m_accountExists. Code 3 with "reserved" is a tag problem as well.
            const QString lower = result.message.toLower();
            const bool tagWords = lower.contains(QLatin1String("tag")) || lower.contains(QLatin1String("reserved"));
            m_accountExists = result.code == 6 && !tagWords;
            // The user will probably log in to the account that exists, and the picture picked for
            // the new one must not be uploaded there.
            if (m_accountExists)
                m_pendingAvatar.reset();
            m_tagProblem = tagWords && (result.code == 6 || result.code == 3);
        } else {
            m_error = kGenericError;
        }
    }
    m_busy = false;
    notify();
}

QCoro::Task<void> AuthController::verifyEmail(QString code)
{
    return verifyCode(Challenge::Email, std::move(code));
}

QCoro::Task<void> AuthController::verifyTotp(QString code)
{
    return verifyCode(Challenge::Totp, std::move(code));
}

// Checks the code of either step against the challenge that login or registration left behind.
// Without a challenge there is nothing to check against, so the user is told to start over and no
// request is made.
QCoro::Task<void> AuthController::verifyCode(Challenge kind, QString code)
{
    QPointer self(this);
    const bool email = kind == Challenge::Email;
    const std::optional<QString> challenge = email ? m_emailChallengeId : m_pendingTotpToken;
    if (!challenge) {
        m_error = email ? QStringLiteral("Сессия истекла, зарегистрируйтесь снова")
                        : QStringLiteral("Сессия истекла, войдите снова");
        notify();
        co_return;
    }
    const quint64 epoch = m_epoch;
    m_busy = true;
    m_error.reset();
    notify();
    auto answer = email ? m_client->verifyEmail(*challenge, code) : m_client->verifyTotp(*challenge, code);
    auto result = co_await std::move(answer);
    if (!self || m_epoch != epoch)
        co_return;
    if (result.ok()) {
        co_await applyAuthResponse(*result.value);
        if (!self)
            co_return;
        // The answer may ask for a TOTP code next. The email step is over in that case too, so its
        // challenge and test code go.
        if (email && m_status != AuthStatus::AwaitingEmail) {
            m_emailChallengeId.reset();
            m_debugCode.reset();
            m_emailFromLogin = false;
        }
    } else {
        const bool banned = co_await ifPermanentBan(result.as<Done>());
        if (!self)
            co_return;
        // Code 14 (UNAVAILABLE) means that the service was not reached. Code 4 counts as an
        // expired code in the email step alone; in the TOTP step it falls under the wrong-code
        // text.
        if (banned) {
            // locked; the code no longer matters
        } else if (result.code == 14) {
            m_error = kNoConnection;
        } else if (email && result.code == 4) {
            m_error = QStringLiteral("Код истёк");
        } else {
            m_error = QStringLiteral("Неверный код");
        }
    }
    m_busy = false;
    notify();
}

QCoro::Task<void> AuthController::resendEmailCode()
{
    QPointer self(this);
    if (!m_emailChallengeId) {
        m_error = QStringLiteral("Сессия истекла, зарегистрируйтесь снова");
        notify();
        co_return;
    }
    const quint64 epoch = m_epoch;
    m_busy = true;
    m_error.reset();
    notify();
    const QString captcha = co_await captchaToken();
    // A sign-out or a ban during the captcha step clears the challenge, which is dereferenced
    // next.
    if (!self || !m_emailChallengeId)
        co_return;
    auto result = co_await m_client->resendEmailCode(*m_emailChallengeId, captcha);
    if (!self || m_epoch != epoch)
        co_return;
    if (result.ok()) {
        const QString pending = result.value->pendingToken;
        std::optional<QString> code;
        // A new challenge id replaces the old one, so the next verifyEmail matches the code just
        // sent; an empty token leaves the id as it was.
        if (!pending.isEmpty()) {
            auto split = splitPendingToken(pending);
            m_emailChallengeId = split.first;
            code = m_showTestCodes ? split.second : std::nullopt;
        }
        m_debugCode = code;
        toast(code ? lookUp(QStringLiteral("Тестовый код (повторно): ")) + *code
                   : lookUp(QStringLiteral("Код отправлен повторно")));
    } else {
        m_error = result.code >= 0 ? mapAuthLimitOrCaptchaError(AuthFailure::of(result)) : kGenericError;
    }
    m_busy = false;
    notify();
}

// Ends everything for a banned account. It can be reached from the ban hook and from the flow
// whose call was refused, so a second arrival returns at once when the lock already stands. The
// mark is written to the device before the host's state is cleared, and restore starts from it
// next time.
QCoro::Task<void> AuthController::lockPermanentlyBanned()
{
    if (m_status == AuthStatus::PermanentlyBanned)
        co_return;
    QPointer self(this);
    forgetSignIn();
    m_user.reset();
    m_error.reset();
    m_busy = false;
    co_await m_tokens.clear();
    if (!self)
        co_return;
    DeviceInstall::markPermanentlyBanned(m_prefs);
    setStatus(AuthStatus::PermanentlyBanned);
    try {
        co_await m_host->clearSession();
    } catch (...) {
        // The lock stands whatever the state kept.
        qCWarning(lcAuth).noquote().nospace()
            << "[Auth] clearSession on ban failed: " << util::currentErrorText().simplified();
    }
    if (self)
        notify();
}

// Every flow under way and the token it would have given: what a ban and a sign-out both drop.
void AuthController::forgetSignIn()
{
    // Flows that wait on the service compare this number when they resume, and return without
    // applying their answer.
    ++m_epoch;
    m_token.reset();
    m_pendingTotpToken.reset();
    m_emailChallengeId.reset();
    m_resetChallengeId.reset();
    m_resetEmail.reset();
    m_resetCodeSpent = false;
    m_emailFromLogin = false;
    m_pendingAvatar.reset();
}

// The part of a sign-out that needs no waiting: after it, no user, token or own list of this
// session is left in memory here.
void AuthController::endSession()
{
    forgetSignIn();
    m_debugCode.reset();
    m_user.reset();
    m_staff->clear();
    m_account->clear();
}

QCoro::Task<void> AuthController::logout()
{
    return signOut(true);
}

// Asks the service whether this session still stands and signs out if it does not. One question
// runs at a time; further calls return at once.
QCoro::Task<void> AuthController::confirmSession()
{
    if (m_status != AuthStatus::SignedIn || m_confirmingSession)
        co_return;
    QPointer self(this);
    const quint64 epoch = m_epoch;
    m_confirmingSession = true;
    auto me = co_await m_client->me();
    if (!self)
        co_return;
    // Reset before the checks that may return, or one stale answer would block all later
    // questions.
    m_confirmingSession = false;
    if (m_epoch != epoch || m_status != AuthStatus::SignedIn || me.ok())
        co_return;
    if (me.banned) {
        co_await lockPermanentlyBanned();
        co_return;
    }
    if (!meErrorClearsSession(AuthFailure::of(me)))
        co_return; // the service is away or busy: the stream's retry asks again
    qCWarning(lcAuth).noquote().nospace() << "[Auth] the service ended this session: " << me.message.simplified();
    // The service has ended the session already, so there is no logout to send.
    co_await signOut(false);
}

// The state is dropped and notified before the slow clearing begins, so the page leaves the
// session at once. A failure to clear the token or the host's state is logged and does not stop
// the sign-out.
QCoro::Task<void> AuthController::signOut(bool tellService)
{
    QPointer self(this);
    // Issued before the token is dropped, so the service knows which session ends.
    if (tellService)
        detach(ignoreResult(m_client->logout()), QStringLiteral("Auth"));
    services::PushService::onLogout();
    endSession();
    setStatus(AuthStatus::SignedOut);
    m_error.reset();
    m_busy = false;
    notify();
    const bool cleared = co_await m_tokens.clear();
    if (!self)
        co_return;
    if (!cleared)
        qCWarning(lcAuth).noquote().nospace() << "[Auth] token clear on logout failed: secure storage kept the token";
    try {
        co_await m_host->clearSession();
    } catch (const std::exception &error) {
        qCWarning(lcAuth).noquote().nospace()
            << "[Auth] clearSession on logout failed: " << QString::fromUtf8(error.what()).simplified();
    }
    if (!self)
        co_return;
    // Comes after the token and the host's state are gone, so the connection starts over without
    // the old session.
    if (m_server)
        m_server->reconnect();
    notify();
}

QCoro::Task<void> AuthController::refreshMe()
{
    if (!signedIn())
        co_return;
    QPointer self(this);
    // A failure leaves the shown user as it is; signing out on a refused token is the work of
    // confirmSession.
    auto result = co_await applyMe();
    if (self && result.ok())
        notify();
}

void AuthController::setError(const QString &text)
{
    // The same text again is not notified, so repeated failures do not redraw the page.
    if (m_error == text)
        return;
    m_error = text;
    notify();
}

void AuthController::clearError()
{
    if (!m_error)
        return;
    m_error.reset();
    notify();
}

} // namespace state
