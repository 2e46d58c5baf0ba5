#pragma once

#include "models/AuthUser.h"
#include "models/SessionInfo.h"
#include "services/AuthInterceptor.h"
#include "services/account/AccountRecords.h"
#include "services/result/Result.h"
#include "state/auth/AccountActions.h"
#include "state/auth/AuthSession.h"
#include "state/auth/StaffDesk.h"
#include "util/Clock.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace grpc {
class ChannelInterface;
}
namespace services {
class AccountClient;
}

namespace storage {
class AuthTokenStore;
class PrefsStore;
} // namespace storage

namespace state {

class AuthHost;
class AuthServerHooks;
class Latch;

// The session of a window: whether anyone is signed in, the token and the account, every sign-in flow
// (password, registration, the e-mail and authenticator codes, password reset, QR), the restore at start,
// the ban lock and sign-out. It owns what a signed-in session does besides: the account actions and the
// staff desk. One per application state; every change is announced through the host and `changed`.
class AuthController : public QObject, private AuthSession
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application state")

    Q_PROPERTY(AuthStatus status READ status NOTIFY changed)
    Q_PROPERTY(QVariantMap user READ userMap NOTIFY changed)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString debugCode READ debugCode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString qrToken READ qrToken NOTIFY changed)
    Q_PROPERTY(QString qrStatus READ qrStatus NOTIFY changed)
    Q_PROPERTY(bool emailFromLogin READ emailFromLogin NOTIFY changed)
    Q_PROPERTY(bool resetRunning READ resetRunning NOTIFY changed)
    Q_PROPERTY(QString resetEmail READ resetEmail NOTIFY changed)
    Q_PROPERTY(bool resetCodeSpent READ resetCodeSpent NOTIFY changed)
    Q_PROPERTY(bool accountExists READ accountExists NOTIFY changed)
    Q_PROPERTY(bool tagProblem READ tagProblem NOTIFY changed)
    Q_PROPERTY(state::AccountActions *account READ account CONSTANT)
    Q_PROPERTY(state::StaffDesk *staff READ staff CONSTANT)

public:
    // The root view switches on the index: 0 splash, 1 sign-in, 4 shell, 2, 3 and 5 the gate.
    enum class AuthStatus {
        Unknown = 0,
        SignedOut = 1,
        AwaitingEmail = 2,
        AwaitingTotp = 3,
        SignedIn = 4,
        PermanentlyBanned = 5,
    };
    Q_ENUM(AuthStatus)

    struct Deps
    {
        AuthHost *host = nullptr; // required
        storage::PrefsStore *prefs = nullptr; // default: the process's store
        storage::AuthTokenStore *tokens = nullptr; // default: the process's token store
        util::Clock *clock = nullptr; // default: the system clock
        std::shared_ptr<grpc::ChannelInterface> channel; // default: the window's channel
        // Whether the test codes a challenge may carry are shown (development builds only).
        std::optional<bool> showTestCodes;
    };

    static constexpr qint64 kMeBoundMs = 8000;
    static constexpr qint64 kRetryFirstMs = 600;
    static constexpr qint64 kRetryLastMs = 19200;
    static constexpr qint64 kQrFastMs = 2000;
    static constexpr qint64 kQrSlowMs = 5000;
    static constexpr qint64 kQrFastForMs = 60'000;
    static constexpr qint64 kQrLimitMs = 300'000;

    explicit AuthController(Deps deps, QObject *parent = nullptr);
    ~AuthController() override;

    // Server-client steps; none until the state has a server client.
    void setServerHooks(AuthServerHooks *hooks) { m_server = hooks; }

    AuthStatus status() const { return m_status; }
    const std::optional<model::AuthUser> &user() const override { return m_user; }
    QVariantMap userMap() const;
    bool hasUser() const { return m_user.has_value(); }
    // The session token (never shown to views); what the account client sends.
    QString token() const { return m_token.value_or(QString()); }
    bool hasToken() const { return m_token.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    QString debugCode() const { return m_debugCode.value_or(QString()); }
    bool busy() const { return m_busy; }
    // The stored session could not be checked (the service was not reached) and is being tried again.
    bool waitingForService() const { return m_waitingForService; }
    QString qrToken() const { return m_qrToken.value_or(QString()); }
    QString qrStatus() const { return m_qrStatus; }
    bool qrRunning() const { return m_qrStartedAt.has_value(); }
    std::optional<QString> pendingTotpToken() const { return m_pendingTotpToken; }
    std::optional<QString> emailChallengeId() const { return m_emailChallengeId; }
    std::optional<QString> resetChallengeId() const { return m_resetChallengeId; }
    bool emailFromLogin() const { return m_emailFromLogin; }
    bool resetRunning() const { return m_resetChallengeId.has_value(); }
    QString resetEmail() const { return m_resetEmail.value_or(QString()); }
    bool resetCodeSpent() const { return m_resetCodeSpent; }
    bool accountExists() const { return m_accountExists; }
    bool tagProblem() const { return m_tagProblem; }
    bool showTestCodes() const { return m_showTestCodes; }

    // Sign-in (session part).
    QCoro::Task<void> restore();
    QCoro::Task<void> login(QString email, QString password);
    // `username` is the tag; avatarBytes may be empty.
    QCoro::Task<void> registerAccount(
        QString name, QString email, QString password, QByteArray avatarBytes, QString avatarExt, QString username);
    QCoro::Task<void> verifyEmail(QString code);
    QCoro::Task<void> verifyTotp(QString code);
    QCoro::Task<void> resendEmailCode();
    QCoro::Task<void> lockPermanentlyBanned();
    QCoro::Task<void> logout();
    // The service refused the session somewhere (the live stream): asked once through Me, and a refusal that
    // ends a stored session at start ends this one too, to the sign-in card, without a call to sign out.
    QCoro::Task<void> confirmSession();
    Q_INVOKABLE void clearError();
    // A failure text of a view's own (the sign-in card's password mismatch), shown like the controller's.
    void setError(const QString &text);

    // Password reset and QR login.
    QCoro::Task<bool> requestPasswordReset(QString email);
    QCoro::Task<bool> resendPasswordResetCode();
    QCoro::Task<void> confirmPasswordReset(QString code, QString newPassword);
    Q_INVOKABLE void cancelPasswordReset();
    QCoro::Task<void> startQrLogin();
    Q_INVOKABLE void cancelQrLogin();

    // Reloads the account of a signed-in session.
    QCoro::Task<void> refreshMe();

    // What a signed-in session does besides signing in and out.
    AccountActions *account() { return m_account.get(); }
    StaffDesk *staff() { return m_staff.get(); }

    // Splits "id|code": the challenge id and, with two or more pieces, the test code.
    static std::pair<QString, std::optional<QString>> splitPendingToken(const QString &pending);

signals:
    void changed();
    // Every change to signed in (restore, any sign-in answer).
    void becameSignedIn();

private:
    using Failure = services::VoidResult;
    enum class Challenge { Email, Totp };

    // AuthSession
    services::AccountClient &client() override { return *m_client; }
    quint64 epoch() const override { return m_epoch; }
    bool signedIn() const override { return m_token && m_status == AuthStatus::SignedIn; }
    void setUser(model::AuthUser user) override { m_user = std::move(user); }
    void setBusy(bool busy) override { m_busy = busy; }
    void setScreenError(std::optional<QString> text) override { m_error = std::move(text); }
    void notify() override;
    void toast(const QString &text) override;
    QString lookUp(const QString &text) const override;

    // One flow for both codes: the challenge of `kind` answered with `code`.
    QCoro::Task<void> verifyCode(Challenge kind, QString code);
    model::AuthUser placeholderUser(const QString &name, const QString &email) const;
    QCoro::Task<QString> captchaToken();
    // Loads the profile; the session is signed in on success.
    QCoro::Task<services::VoidResult> applyMe();
    struct BoundMe;
    QCoro::Task<std::optional<services::VoidResult>> applyMeBounded(qint64 ms);
    QCoro::Task<void> finishBoundedMe(std::shared_ptr<BoundMe> bound, QPointer<Latch> latch);
    void setStatus(AuthStatus status);
    QCoro::Task<void> applyAuthResponse(services::SignInAnswer answer);
    QCoro::Task<void> flushPendingAvatar();
    // Locks the session when the failure is the permanent ban; true then.
    QCoro::Task<bool> ifPermanentBan(services::VoidResult failure);
    void scheduleRetry(qint64 waitMs);
    QCoro::Task<void> retryRestore(qint64 waitMs, quint64 epoch);
    // Forgets the session in memory; a new session epoch starts.
    void forgetSignIn();
    void endSession();
    QCoro::Task<void> signOut(bool tellService);
    void scheduleQrPoll(quint64 generation);
    QCoro::Task<void> pollQrLogin(quint64 generation);

    AuthHost *m_host;
    AuthServerHooks *m_server = nullptr;
    storage::PrefsStore &m_prefs;
    storage::AuthTokenStore &m_tokens;
    util::Clock &m_clock;
    bool m_showTestCodes;
    std::shared_ptr<services::PermanentBan> m_ban = std::make_shared<services::PermanentBan>();
    std::unique_ptr<services::AccountClient> m_client;

    // Raised whenever a session ends or another begins: answers of an older session are dropped.
    quint64 m_epoch = 0;
    bool m_confirmingSession = false; // a Me asked after a refused stream is on its way

    AuthStatus m_status = AuthStatus::Unknown;
    bool m_waitingForService = false;
    std::optional<model::AuthUser> m_user;
    std::optional<QString> m_token;
    std::optional<QString> m_error;
    std::optional<QString> m_debugCode;
    bool m_busy = false;
    std::optional<QString> m_qrToken;
    QString m_qrStatus;
    util::TimerHandle m_qrTimer;
    std::optional<qint64> m_qrStartedAt;
    quint64 m_qrGeneration = 0;
    std::optional<QString> m_pendingTotpToken;
    std::optional<QString> m_emailChallengeId;
    std::optional<QString> m_resetChallengeId;
    std::optional<QString> m_resetEmail;
    bool m_resetCodeSpent = false;
    bool m_emailFromLogin = false;
    std::optional<QString> m_pendingPassword;
    std::optional<QByteArray> m_pendingAvatar;
    QString m_pendingAvatarExt = QStringLiteral("jpg");
    bool m_accountExists = false;
    bool m_tagProblem = false;

    std::unique_ptr<AccountActions> m_account;
    std::unique_ptr<StaffDesk> m_staff;
};

} // namespace state
