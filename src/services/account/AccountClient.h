#pragma once

#include "gen/CallOptions.h"
#include "models/AuthUser.h"
#include "models/DeskCase.h"
#include "models/MyReport.h"
#include "models/SessionInfo.h"
#include "models/StaffActView.h"
#include "models/StaffContextLineView.h"
#include "models/StaffDossierView.h"
#include "models/StaffGrantView.h"
#include "models/StaffNoticeView.h"
#include "services/account/AccountRecords.h"
#include "services/result/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace grpc {
class ChannelInterface;
}
namespace gen {
class AuthServiceClient;
}

namespace services {

class PermanentBan;

// Every call of the account service, answered as a Result of the client's records. The one
// account-service client of a session; calls carry the session's metadata and report a
// permanent-ban answer through the interceptor. No operation throws.
class AccountClient
{
public:
    // tokenProvider gives the current session token; an empty channel means the window's channel; `ban` is told
    // of a permanent-ban answer to any call.
    explicit AccountClient(std::function<QString()> tokenProvider, std::shared_ptr<grpc::ChannelInterface> channel = {},
        std::shared_ptr<const PermanentBan> ban = {});
    ~AccountClient();
    AccountClient(const AccountClient &) = delete;
    AccountClient &operator=(const AccountClient &) = delete;

    // Sign-in. A non-empty captcha token goes with the request as its captcha header.
    QCoro::Task<Result<model::AuthUser>> me();
    QCoro::Task<Result<SignInAnswer>> login(QString email, QString password, QString captchaToken = {});
    QCoro::Task<Result<SignInAnswer>> registerAccount(
        QString name, QString email, QString password, QString username, QString captchaToken = {});
    QCoro::Task<Result<SignInAnswer>> verifyEmail(QString pendingToken, QString code);
    QCoro::Task<Result<SignInAnswer>> verifyTotp(QString pendingToken, QString code);
    QCoro::Task<Result<SignInAnswer>> resendEmailCode(QString pendingToken, QString captchaToken = {});
    QCoro::Task<VoidResult> logout();
    // The pending token of the reset challenge.
    QCoro::Task<Result<QString>> requestPasswordReset(QString email, QString captchaToken = {});
    QCoro::Task<Result<SignInAnswer>> confirmPasswordReset(QString pendingToken, QString code, QString newPassword);
    // The token the QR code encodes.
    QCoro::Task<Result<QString>> generateQrLogin();
    QCoro::Task<Result<QrPoll>> pollQrLogin(QString qrToken);

    // Account.
    // The saved account, or none when the answer carries none.
    QCoro::Task<Result<std::optional<model::AuthUser>>> updateProfile(ProfileUpdate profile);
    QCoro::Task<Result<UsernameCheck>> checkUsername(QString username, QString chatId);
    QCoro::Task<VoidResult> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<Result<QList<model::SessionInfo>>> listSessions();
    QCoro::Task<Result<QList<model::SessionInfo>>> revokeSession(QString id);
    QCoro::Task<VoidResult> deleteAccount(QString password);
    QCoro::Task<Result<QString>> getSettings();
    QCoro::Task<VoidResult> updateSettings(QString settingsJson);
    QCoro::Task<Result<QStringList>> listBlocked();
    QCoro::Task<Result<QStringList>> setBlocked(QString userId, bool blocked);
    QCoro::Task<Result<TotpEnrollment>> enrollTotp();
    QCoro::Task<Result<std::optional<model::AuthUser>>> confirmTotp(QString code);
    QCoro::Task<Result<std::optional<model::AuthUser>>> disableTotp(QString code);
    // Whether the report joined a case already open.
    QCoro::Task<Result<bool>> fileReport(ReportFiling report);
    QCoro::Task<VoidResult> appealStaffCase(QString caseId, QString text);
    QCoro::Task<Result<QList<model::MyReport>>> listMyReports();
    QCoro::Task<Result<QList<model::StaffNoticeView>>> listMyNotices();

    // Staff desk.
    QCoro::Task<Result<QList<model::DeskCase>>> listStaffCases(int limit);
    QCoro::Task<VoidResult> claimStaffCase(QString caseId);
    QCoro::Task<VoidResult> closeStaffCase(QString caseId, QString reply);
    QCoro::Task<Result<QList<model::DeskCase>>> listStaffAppeals(int limit);
    QCoro::Task<VoidResult> replyStaffAppeal(QString caseId, QString reply, bool lift);
    QCoro::Task<VoidResult> applyStaffAction(QString caseId, QString action, qint64 durationMs, QString rule);
    QCoro::Task<Result<model::StaffDossierView>> staffUserDossier(QString userId);
    QCoro::Task<Result<QList<model::StaffContextLineView>>> staffCaseContext(QString caseId);
    QCoro::Task<Result<QList<model::StaffActView>>> listStaffActions(int limit);
    QCoro::Task<VoidResult> setStaffVerified(QString userId, bool verified);
    QCoro::Task<Result<QList<AdminUser>>> listUsers(QString query);
    // The user as the service stored it.
    QCoro::Task<Result<AdminUser>> setStaffMask(QString userId, qint64 mask);
    QCoro::Task<Result<QList<model::StaffGrantView>>> listStaffGrants(int limit);

private:
    // The stub, built at the first call: a window that calls nothing (a signed-out start on the sign-in card)
    // opens no channel and starts none of gRPC's threads.
    gen::AuthServiceClient &client();
    std::function<std::unique_ptr<gen::AuthServiceClient>()> m_make;
    std::unique_ptr<gen::AuthServiceClient> m_client;
};

} // namespace services
