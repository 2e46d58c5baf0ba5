#pragma once

#include "models/AuthUser.h"
#include "models/SessionInfo.h"
#include "services/AuthInterceptor.h"
#include "services/account/AccountRecords.h"
#include "services/result/Result.h"
#include "state/AccountFailures.h"
#include "util/Clock.h"
#include "util/DeskCase.h"
#include "util/MyReport.h"
#include "util/StaffActView.h"
#include "util/StaffContextLineView.h"
#include "util/StaffDossierView.h"
#include "util/StaffGrantView.h"
#include "util/StaffNoticeView.h"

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
class AuthTokenStore;
class PrefsStore;
} // namespace services

namespace state {

class AuthHost;
class AuthServerHooks;
class Latch;

// The session of a window: whether anyone is signed in, the token and the account, every sign-in flow,
// the restore at start, the ban lock and sign-out; the account operations and the staff desk data.
// One per application state; every change is announced through the host and `changed`.
class AuthController : public QObject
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
    Q_PROPERTY(bool staffUsersLoading READ staffUsersLoading NOTIFY changed)
    Q_PROPERTY(bool staffCasesLoading READ staffCasesLoading NOTIFY changed)
    Q_PROPERTY(QString staffCasesError READ staffCasesError NOTIFY changed)
    Q_PROPERTY(QString staffAdminError READ staffAdminError NOTIFY changed)
    // Raised once per replaced list of the staff desk, own reports or notices.
    Q_PROPERTY(quint64 listsRevision READ listsRevision NOTIFY changed)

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
        services::PrefsStore *prefs = nullptr; // default: the process's store
        services::AuthTokenStore *tokens = nullptr; // default: the process's token store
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
    static constexpr qint64 kStaffRecheckSlackMs = 400;

    explicit AuthController(Deps deps, QObject *parent = nullptr);
    ~AuthController() override;

    // Server-client steps; none until the state has a server client.
    void setServerHooks(AuthServerHooks *hooks) { m_server = hooks; }

    AuthStatus status() const { return m_status; }
    const std::optional<model::AuthUser> &user() const { return m_user; }
    QVariantMap userMap() const;
    bool hasUser() const { return m_user.has_value(); }
    // The session token (never shown to views); what the account client sends.
    QString token() const { return m_token.value_or(QString()); }
    bool hasToken() const { return m_token.has_value(); }
    QString error() const { return m_error.value_or(QString()); }
    QString debugCode() const { return m_debugCode.value_or(QString()); }
    bool busy() const { return m_busy; }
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

    // Account operations.
    QCoro::Task<void> refreshMe();
    QCoro::Task<std::optional<model::AuthUser>> updateProfile(services::ProfileUpdate profile);
    QCoro::Task<std::optional<services::UsernameCheck>> checkUsername(QString username, QString chatId = {});
    // None on success, else the text to show.
    QCoro::Task<std::optional<QString>> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<QList<model::SessionInfo>> listSessions();
    QCoro::Task<QList<model::SessionInfo>> revokeSession(QString id);
    QCoro::Task<std::optional<QString>> deleteAccount(QString password);
    QCoro::Task<std::optional<QString>> getSettings();
    QCoro::Task<void> pushSettings(QString settingsJson);
    QCoro::Task<QStringList> listBlocked();
    QCoro::Task<QStringList> setBlocked(QString userId, bool blocked);
    QCoro::Task<std::optional<services::TotpEnrollment>> enrollTotp();
    QCoro::Task<bool> confirmTotp(QString code);
    QCoro::Task<bool> disableTotp(QString code);
    QCoro::Task<bool> fileReport(services::ReportFiling report);
    QCoro::Task<bool> appealStaffCase(QString caseId, QString text);
    QCoro::Task<void> loadMyReports(bool announce = false);
    QCoro::Task<void> loadMyNotices(bool announce = false);
    const QList<util::MyReport> &myReports() const { return m_myReports; }
    const QList<util::StaffNoticeView> &myNotices() const { return m_myNotices; }

    // Staff desk.
    QCoro::Task<void> loadStaffCases(bool quiet = false);
    QCoro::Task<bool> claimStaffCase(QString caseId);
    QCoro::Task<bool> closeStaffCase(QString caseId, QString reply);
    QCoro::Task<void> loadStaffAppeals();
    QCoro::Task<bool> replyStaffAppeal(QString caseId, QString reply, bool lift);
    // The empty text on success, else the failure text (also shown as a toast).
    QCoro::Task<QString> applyStaffAction(QString caseId, QString action, qint64 durationMs, QString rule);
    QCoro::Task<std::optional<util::StaffDossierView>> loadStaffDossier(QString userId);
    QCoro::Task<QList<util::StaffContextLineView>> loadStaffContext(QString caseId);
    QCoro::Task<void> loadStaffActs();
    QCoro::Task<bool> setStaffVerified(QString userId, bool verified);
    QCoro::Task<void> loadUsers(QString query = {});
    QCoro::Task<bool> setStaffMask(QString userId, qint64 mask);
    QCoro::Task<void> loadStaffGrants();
    // The live stream's "staff_queue": the earliest running claim ends at untilMs.
    void onStaffQueue(qint64 untilMs);

    const QList<util::DeskCase> &staffCases() const { return m_staffCases; }
    const QList<util::DeskCase> &staffAppeals() const { return m_staffAppeals; }
    const QList<util::StaffActView> &staffActs() const { return m_staffActs; }
    const QList<services::AdminUser> &staffUsers() const { return m_staffUsers; }
    const QList<util::StaffGrantView> &staffGrants() const { return m_staffGrants; }
    bool staffUsersLoading() const { return m_staffUsersLoading; }
    bool staffCasesLoading() const { return m_staffCasesLoading; }
    QString staffCasesError() const { return m_staffCasesError.value_or(QString()); }
    QString staffAdminError() const { return m_staffAdminError.value_or(QString()); }
    qint64 staffRecheckAt() const { return m_staffRecheckAt; }
    quint64 listsRevision() const { return m_listsRevision; }

    // Splits "id|code": the challenge id and, with two or more pieces, the test code.
    static std::pair<QString, std::optional<QString>> splitPendingToken(const QString &pending);

signals:
    void changed();
    // Every change to signed in (restore, any sign-in answer); the start-up wiring loads the session's data.
    void becameSignedIn();

private:
    using Failure = services::VoidResult;

    void notify();
    void toast(const QString &text);
    QString lookUp(const QString &text) const;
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
    void endSession();
    void scheduleQrPoll(quint64 generation);
    QCoro::Task<void> pollQrLogin(quint64 generation);
    void setLists();
    // Reloads that a case action awaits.
    QCoro::Task<bool> staffCaseAction(services::VoidResult result, QString successToast, int reload);
    QString staffFailureText(const services::VoidResult &failure) const;
    // The screen-error style: `busy` while the call runs, the failure text of `op` in `error`, notified on
    // every path; none on failure or when the session changed meanwhile.
    template <typename T>
    QCoro::Task<std::optional<T>> screenCall(AccountOp op, std::function<QCoro::Task<services::Result<T>>()> start);

    AuthHost *m_host;
    AuthServerHooks *m_server = nullptr;
    services::PrefsStore &m_prefs;
    services::AuthTokenStore &m_tokens;
    util::Clock &m_clock;
    bool m_showTestCodes;
    std::shared_ptr<services::PermanentBan> m_ban = std::make_shared<services::PermanentBan>();
    std::unique_ptr<services::AccountClient> m_client;

    // Raised whenever a session ends or another begins: answers of an older session are dropped.
    quint64 m_epoch = 0;

    AuthStatus m_status = AuthStatus::Unknown;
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

    QList<services::AdminUser> m_staffUsers;
    bool m_staffUsersLoading = false;
    QList<util::StaffGrantView> m_staffGrants;
    QList<util::DeskCase> m_staffCases;
    QList<util::DeskCase> m_staffAppeals;
    QList<util::StaffActView> m_staffActs;
    QList<util::MyReport> m_myReports;
    QList<util::StaffNoticeView> m_myNotices;
    bool m_staffCasesLoading = false;
    std::optional<QString> m_staffCasesError;
    std::optional<QString> m_staffAdminError;
    util::TimerHandle m_staffRecheck;
    qint64 m_staffRecheckAt = 0;
    quint64 m_listsRevision = 0;
};

} // namespace state
