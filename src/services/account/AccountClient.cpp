/*
 * Carries each account operation as one round trip: a coroutine fills a wire message from Qt
 * values, awaits the matching stub call and turns the reply into a Result of the client's own
 * records. The helpers at the top do the shared half, so a failed reply passes through with its
 * type changed and a mapping runs only on success. The operations reach the stub through client(),
 * which builds it once and then keeps it. Sign-in may take several calls, linked by the pending
 * token that one answer gives and the next request sends back.
 */
#include "services/account/AccountClient.h"

#include "gen/ServiceClients.h"
#include "services/AuthInterceptor.h"
#include "services/ReplyResult.h"
#include "services/account/AccountMapping.h"

#include <utility>

namespace services {

using namespace services::account;

namespace {

// Converts the UTF-16 of a QString to the UTF-8 bytes a protobuf string field holds. A null and an
// empty QString both become an empty string, so a request cannot tell them apart.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Joins the transport half of a call to the mapping half. T appears in no parameter, so each
// caller has to name it, while W and F are deduced from the reply and the mapping.
template <typename T, typename W, typename F> Result<T> mapped(gen::Reply<W> reply, F map)
{
    Result<W> result = fromReply(std::move(reply));
    // On failure there is no message to map, so the failure is re-typed from Result<W> to
    // Result<T> and map never runs. This check is also what makes the dereference of result.value
    // below valid.
    if (!result.ok())
        return result.template as<T>();
    return Result<T>::success(map(*result.value));
}

// For calls where only success or failure matters: the lambda ignores the message and yields Done,
// while a failure still takes the path through mapped. It works for a reply of whatever message
// type, as W is deduced.
template <typename W> VoidResult done(gen::Reply<W> reply)
{
    return mapped<Done>(std::move(reply), [](const W &) { return Done{}; });
}

// Maps a repeated field to a QList whose element type is whatever map returns for one item. Order
// and duplicates are kept, so three wire reports become three records in the same order, and an
// empty field gives an empty list rather than a failure.
template <typename Item, typename F> auto listOf(const google::protobuf::RepeatedPtrField<Item> &items, F map)
{
    QList<decltype(map(std::declval<const Item &>()))> out;
    out.reserve(items.size());
    for (const auto &item : items)
        out.append(map(item));
    return out;
}

// Shared by the calls whose reply is an AuthResponse read as a sign-in step. Such a Result can be
// a success and still leave the user signed out, because the answer may ask for a code instead of
// carrying a session token.
SignInAnswer signIn(const wire::AuthResponse &response)
{
    return toSignInAnswer(response);
}

// Keeps a reply without a user apart from a failed call: the Result is then a success that holds
// nullopt. Callers need both checks, first the Result and then the optional.
std::optional<model::AuthUser> userIfPresent(const wire::AuthResponse &response)
{
    if (!response.has_user())
        return std::nullopt;
    return toAuthUser(response.user());
}

// Used for listing and for revoking, so a revoke returns the session list found in its own reply.
QList<model::SessionInfo> sessions(const wire::SessionsResponse &response)
{
    return listOf(response.sessions(), toSession);
}

QStringList blocked(const wire::BlockedResponse &response)
{
    QStringList out;
    for (const auto &id : response.user_ids())
        out.append(QString::fromStdString(id));
    return out;
}

// Takes the repeated field and not a whole response, because the case list and the appeal list
// arrive in different message types that share the same element type.
QList<model::DeskCase> cases(const google::protobuf::RepeatedPtrField<wire::StaffCaseView> &items)
{
    return listOf(items, toDeskCase);
}

} // namespace

namespace {

// Builds the per-call options for the requests that can carry a captcha. With an empty token the
// options stay at their defaults and the header is absent, not present with an empty value.
gen::CallOptions captchaOptions(const QString &token)
{
    gen::CallOptions options;
    if (!token.isEmpty())
        options.set("x-recaptcha-token", token.toStdString());
    return options;
}

} // namespace

// Only stores the recipe for the stub; buildAuthClient does not run here. The captures own the
// token provider, the channel and the ban handler until the first call, so nothing refers back to
// the constructor's parameters. They must stay copyable, since std::function requires a copyable
// callable.
AccountClient::AccountClient(std::function<QString()> tokenProvider, std::shared_ptr<grpc::ChannelInterface> channel,
    std::shared_ptr<const PermanentBan> ban)
    : m_make([tokenProvider = std::move(tokenProvider), channel = std::move(channel), ban = std::move(ban)] {
        return buildAuthClient(tokenProvider, channel, ban);
    })
{ }

// Defined here because the header only forward-declares gen::AuthServiceClient, and unique_ptr
// needs the complete type to delete it. Defaulting the destructor in the header would break files
// that see just the declaration.
AccountClient::~AccountClient() = default;

// Returns a reference to the stub that m_client owns, valid as long as this object lives. The test
// and the assignment take no lock, so first calls must not race from two threads.
gen::AuthServiceClient &AccountClient::client()
{
    // The exchange empties m_make as it hands the factory over, so the factory runs once and its
    // captured copies are freed when this statement ends. Later calls find m_client set and never
    // touch the empty m_make.
    if (!m_client)
        m_client = std::exchange(m_make, nullptr)();
    return *m_client;
}

// Reads the user without a presence check, unlike userIfPresent. A successful reply with no user
// therefore gives a record with an empty id, not an absent one.
QCoro::Task<Result<model::AuthUser>> AccountClient::me()
{
    wire::MeRequest request;
    auto reply = co_await client().me(std::move(request));
    co_return mapped<model::AuthUser>(
        std::move(reply), [](const wire::AuthResponse &r) { return toAuthUser(r.user()); });
}

// The parameters are taken by value here and in the other operations: a coroutine keeps its
// by-value parameters in its own frame, so the caller's strings may be gone while the call is
// pending. With references they could dangle after the first suspension. The captcha token travels
// in the call options, not in the message.
QCoro::Task<Result<SignInAnswer>> AccountClient::login(QString email, QString password, QString captchaToken)
{
    wire::LoginRequest request;
    request.set_email(s(email));
    request.set_password(s(password));
    auto reply = co_await client().login(std::move(request), captchaOptions(captchaToken));
    co_return mapped<SignInAnswer>(std::move(reply), signIn);
}

QCoro::Task<Result<SignInAnswer>> AccountClient::registerAccount(
    QString name, QString email, QString password, QString username, QString captchaToken)
{
    wire::RegisterRequest request;
    request.set_name(s(name));
    request.set_email(s(email));
    request.set_password(s(password));
    request.set_username(s(username));
    // No parameter carries the consent, so it goes out as true on each registration. The caller
    // has to obtain the user's acceptance before calling.
    request.set_accepted_terms(true);
    // The stub method ends in an underscore because register is a reserved word in C++.
    auto reply = co_await client().register_(std::move(request), captchaOptions(captchaToken));
    co_return mapped<SignInAnswer>(std::move(reply), signIn);
}

// The pending token is the one from an earlier SignInAnswer and ties the code to that attempt. The
// result is a SignInAnswer again, so the caller must look at its flags once more before treating
// the user as signed in.
QCoro::Task<Result<SignInAnswer>> AccountClient::verifyEmail(QString pendingToken, QString code)
{
    wire::VerifyEmailRequest request;
    request.set_pending_token(s(pendingToken));
    request.set_code(s(code));
    auto reply = co_await client().verifyEmail(std::move(request));
    co_return mapped<SignInAnswer>(std::move(reply), signIn);
}

QCoro::Task<Result<SignInAnswer>> AccountClient::verifyTotp(QString pendingToken, QString code)
{
    wire::VerifyTotpRequest request;
    request.set_pending_token(s(pendingToken));
    request.set_code(s(code));
    auto reply = co_await client().verifyTotp(std::move(request));
    co_return mapped<SignInAnswer>(std::move(reply), signIn);
}

// Sends no code, just the pending token and, if given, the captcha. The answer has a pendingToken
// field of its own, read from this reply and not copied from the argument.
QCoro::Task<Result<SignInAnswer>> AccountClient::resendEmailCode(QString pendingToken, QString captchaToken)
{
    wire::ResendEmailCodeRequest request;
    request.set_pending_token(s(pendingToken));
    auto reply = co_await client().resendEmailCode(std::move(request), captchaOptions(captchaToken));
    co_return mapped<SignInAnswer>(std::move(reply), signIn);
}

// The request has no fields set; the session is known from the metadata the call carries. Nothing
// local is cleared here, so forgetting the token behind the token provider is left to the caller.
QCoro::Task<VoidResult> AccountClient::logout()
{
    wire::LogoutRequest request;
    auto reply = co_await client().logout(std::move(request));
    co_return done(std::move(reply));
}

QCoro::Task<Result<QString>> AccountClient::requestPasswordReset(QString email, QString captchaToken)
{
    wire::RequestPasswordResetRequest request;
    request.set_email(s(email));
    auto reply = co_await client().requestPasswordReset(std::move(request), captchaOptions(captchaToken));
    co_return mapped<QString>(std::move(reply),
        [](const wire::RequestPasswordResetResponse &r) { return QString::fromStdString(r.pending_token()); });
}

// Takes the pending token that requestPasswordReset returned. The reply is mapped like that of a
// login, so the caller handles it through the same sign-in path.
QCoro::Task<Result<SignInAnswer>> AccountClient::confirmPasswordReset(
    QString pendingToken, QString code, QString newPassword)
{
    wire::ConfirmPasswordResetRequest request;
    request.set_pending_token(s(pendingToken));
    request.set_code(s(code));
    request.set_new_password(s(newPassword));
    auto reply = co_await client().confirmPasswordReset(std::move(request));
    co_return mapped<SignInAnswer>(std::move(reply), signIn);
}

QCoro::Task<Result<QString>> AccountClient::generateQrLogin()
{
    wire::GenerateQrLoginRequest request;
    auto reply = co_await client().generateQrLogin(std::move(request));
    co_return mapped<QString>(
        std::move(reply), [](const wire::GenerateQrLoginResponse &r) { return QString::fromStdString(r.qr_token()); });
}

// Asks once and returns; the repeat, its interval and its end are up to the caller. The token is
// the one from generateQrLogin.
QCoro::Task<Result<QrPoll>> AccountClient::pollQrLogin(QString qrToken)
{
    wire::PollQrLoginRequest request;
    request.set_qr_token(s(qrToken));
    auto reply = co_await client().pollQrLogin(std::move(request));
    co_return mapped<QrPoll>(std::move(reply), [](const wire::PollQrLoginResponse &r) {
        QrPoll poll;
        poll.status = QString::fromStdString(r.status());
        // An answer without auth leaves poll.auth at its initial value. Without this check the
        // default message would be mapped, and a poll that is still waiting would look like a
        // sign-in answer with an empty token.
        if (r.has_auth())
            poll.auth = toSignInAnswer(r.auth());
        return poll;
    });
}

// Sets all nine fields whether they changed or not. A ProfileUpdate with just a new name still
// sends the other eight, as empty strings if they were left empty, so callers should start from
// the current profile.
QCoro::Task<Result<std::optional<model::AuthUser>>> AccountClient::updateProfile(ProfileUpdate profile)
{
    wire::UpdateProfileRequest request;
    request.set_name(s(profile.name));
    request.set_avatar(s(profile.avatar));
    request.set_initials(s(profile.initials));
    request.set_bio(s(profile.bio));
    request.set_username(s(profile.username));
    request.set_avatar_url(s(profile.avatarUrl));
    request.set_banner_url(s(profile.bannerUrl));
    request.set_banner(s(profile.banner));
    request.set_profile_accent(s(profile.profileAccent));
    auto reply = co_await client().updateProfile(std::move(request));
    co_return mapped<std::optional<model::AuthUser>>(std::move(reply), userIfPresent);
}

QCoro::Task<Result<UsernameCheck>> AccountClient::checkUsername(QString username, QString chatId)
{
    wire::CheckUsernameRequest request;
    request.set_username(s(username));
    request.set_chat_id(s(chatId));
    auto reply = co_await client().checkUsername(std::move(request));
    co_return mapped<UsernameCheck>(std::move(reply), [](const wire::CheckUsernameResponse &r) {
        // Filled by position, so the order must follow the members of UsernameCheck. The two flags
        // stay separate so that a name already taken can be told from one that is malformed.
        return UsernameCheck{r.available(), r.valid()};
    });
}

QCoro::Task<VoidResult> AccountClient::changePassword(QString oldPassword, QString newPassword)
{
    wire::ChangePasswordRequest request;
    request.set_old_password(s(oldPassword));
    request.set_new_password(s(newPassword));
    auto reply = co_await client().changePassword(std::move(request));
    co_return done(std::move(reply));
}

QCoro::Task<Result<QList<model::SessionInfo>>> AccountClient::listSessions()
{
    wire::ListSessionsRequest request;
    auto reply = co_await client().listSessions(std::move(request));
    co_return mapped<QList<model::SessionInfo>>(std::move(reply), sessions);
}

QCoro::Task<Result<QList<model::SessionInfo>>> AccountClient::revokeSession(QString id)
{
    wire::RevokeSessionRequest request;
    request.set_id(s(id));
    auto reply = co_await client().revokeSession(std::move(request));
    co_return mapped<QList<model::SessionInfo>>(std::move(reply), sessions);
}

QCoro::Task<VoidResult> AccountClient::deleteAccount(QString password)
{
    wire::DeleteAccountRequest request;
    request.set_password(s(password));
    auto reply = co_await client().deleteAccount(std::move(request));
    co_return done(std::move(reply));
}

// The settings pass through as JSON text in both directions and are not parsed here, so malformed
// text is not noticed by this call or by updateSettings.
QCoro::Task<Result<QString>> AccountClient::getSettings()
{
    wire::GetSettingsRequest request;
    auto reply = co_await client().getSettings(std::move(request));
    co_return mapped<QString>(
        std::move(reply), [](const wire::SettingsResponse &r) { return QString::fromStdString(r.settings_json()); });
}

QCoro::Task<VoidResult> AccountClient::updateSettings(QString settingsJson)
{
    wire::UpdateSettingsRequest request;
    request.set_settings_json(s(settingsJson));
    auto reply = co_await client().updateSettings(std::move(request));
    co_return done(std::move(reply));
}

QCoro::Task<Result<QStringList>> AccountClient::listBlocked()
{
    wire::ListBlockedRequest request;
    auto reply = co_await client().listBlocked(std::move(request));
    co_return mapped<QStringList>(std::move(reply), blocked);
}

// One call both blocks and unblocks, chosen by the flag, and returns the list from its own reply.
// The parameter is named isBlocked, unlike in the header, because a parameter named blocked would
// hide the helper function passed to mapped below.
QCoro::Task<Result<QStringList>> AccountClient::setBlocked(QString userId, bool isBlocked)
{
    wire::SetBlockedRequest request;
    request.set_user_id(s(userId));
    request.set_blocked(isBlocked);
    auto reply = co_await client().setBlocked(std::move(request));
    co_return mapped<QStringList>(std::move(reply), blocked);
}

QCoro::Task<Result<TotpEnrollment>> AccountClient::enrollTotp()
{
    wire::EnrollTotpRequest request;
    auto reply = co_await client().enrollTotp(std::move(request));
    co_return mapped<TotpEnrollment>(std::move(reply), [](const wire::EnrollTotpResponse &r) {
        // Filled by position with two strings, so swapping them would still compile and put the
        // URL where the secret belongs.
        return TotpEnrollment{QString::fromStdString(r.secret()), QString::fromStdString(r.otpauth_url())};
    });
}

QCoro::Task<Result<std::optional<model::AuthUser>>> AccountClient::confirmTotp(QString code)
{
    wire::ConfirmTotpRequest request;
    request.set_code(s(code));
    auto reply = co_await client().confirmTotp(std::move(request));
    co_return mapped<std::optional<model::AuthUser>>(std::move(reply), userIfPresent);
}

QCoro::Task<Result<std::optional<model::AuthUser>>> AccountClient::disableTotp(QString code)
{
    wire::DisableTotpRequest request;
    request.set_code(s(code));
    auto reply = co_await client().disableTotp(std::move(request));
    co_return mapped<std::optional<model::AuthUser>>(std::move(reply), userIfPresent);
}

// The bool is the payload, not the outcome: a success holding false means the report was accepted
// without being merged. Test the Result for failure before reading the value.
QCoro::Task<Result<bool>> AccountClient::fileReport(ReportFiling report)
{
    wire::FileReportRequest request;
    request.set_kind(s(report.kind));
    request.set_target_id(s(report.targetId));
    request.set_chat_id(s(report.chatId));
    request.set_category(s(report.category));
    request.set_snapshot(s(report.snapshot));
    request.set_note(s(report.note));
    auto reply = co_await client().fileReport(std::move(request));
    co_return mapped<bool>(std::move(reply), [](const wire::FileReportResponse &r) { return r.merged(); });
}

QCoro::Task<VoidResult> AccountClient::appealStaffCase(QString caseId, QString text)
{
    wire::AppealStaffCaseRequest request;
    request.set_case_id(s(caseId));
    request.set_text(s(text));
    auto reply = co_await client().appealStaffCase(std::move(request));
    co_return done(std::move(reply));
}

QCoro::Task<Result<QList<model::MyReport>>> AccountClient::listMyReports()
{
    wire::ListMyReportsRequest request;
    auto reply = co_await client().listMyReports(std::move(request));
    co_return mapped<QList<model::MyReport>>(
        std::move(reply), [](const wire::ListMyReportsResponse &r) { return listOf(r.reports(), toMyReport); });
}

QCoro::Task<Result<QList<model::StaffNoticeView>>> AccountClient::listMyNotices()
{
    wire::ListMyNoticesRequest request;
    auto reply = co_await client().listMyNotices(std::move(request));
    co_return mapped<QList<model::StaffNoticeView>>(
        std::move(reply), [](const wire::ListMyNoticesResponse &r) { return listOf(r.notices(), toNotice); });
}

// The limit is passed on as given, with no clamping and no default, so a zero or negative value
// reaches the service unchanged. The other staff lists that take a limit do the same.
QCoro::Task<Result<QList<model::DeskCase>>> AccountClient::listStaffCases(int limit)
{
    wire::ListStaffCasesRequest request;
    request.set_limit(limit);
    auto reply = co_await client().listStaffCases(std::move(request));
    co_return mapped<QList<model::DeskCase>>(
        std::move(reply), [](const wire::ListStaffCasesResponse &r) { return cases(r.cases()); });
}

QCoro::Task<VoidResult> AccountClient::claimStaffCase(QString caseId)
{
    wire::ClaimStaffCaseRequest request;
    request.set_case_id(s(caseId));
    auto reply = co_await client().claimStaffCase(std::move(request));
    co_return done(std::move(reply));
}

QCoro::Task<VoidResult> AccountClient::closeStaffCase(QString caseId, QString reply)
{
    wire::CloseStaffCaseRequest request;
    request.set_case_id(s(caseId));
    request.set_reply(s(reply));
    // Named answer because reply is already a parameter here; a local of that name in the same
    // scope would not compile. replyStaffAppeal does the same.
    auto answer = co_await client().closeStaffCase(std::move(request));
    co_return done(std::move(answer));
}

QCoro::Task<Result<QList<model::DeskCase>>> AccountClient::listStaffAppeals(int limit)
{
    wire::ListStaffAppealsRequest request;
    request.set_limit(limit);
    auto reply = co_await client().listStaffAppeals(std::move(request));
    co_return mapped<QList<model::DeskCase>>(
        std::move(reply), [](const wire::ListStaffAppealsResponse &r) { return cases(r.cases()); });
}

// The text and the decision to lift go in one request, so one cannot be sent without the other.
QCoro::Task<VoidResult> AccountClient::replyStaffAppeal(QString caseId, QString reply, bool lift)
{
    wire::ReplyStaffAppealRequest request;
    request.set_case_id(s(caseId));
    request.set_reply(s(reply));
    request.set_lift(lift);
    auto answer = co_await client().replyStaffAppeal(std::move(request));
    co_return done(std::move(answer));
}

// The duration is in milliseconds and needs 64 bits: 30 days is 2,592,000,000 ms, beyond the
// 2,147,483,647 of a 32-bit int, which ends just short of 25 days.
QCoro::Task<VoidResult> AccountClient::applyStaffAction(QString caseId, QString action, qint64 durationMs, QString rule)
{
    wire::ApplyStaffActionRequest request;
    request.set_case_id(s(caseId));
    request.set_action(s(action));
    request.set_duration_ms(durationMs);
    request.set_rule(s(rule));
    auto reply = co_await client().applyStaffAction(std::move(request));
    co_return done(std::move(reply));
}

QCoro::Task<Result<model::StaffDossierView>> AccountClient::staffUserDossier(QString userId)
{
    wire::StaffDossierRequest request;
    request.set_user_id(s(userId));
    auto reply = co_await client().staffUserDossier(std::move(request));
    co_return mapped<model::StaffDossierView>(std::move(reply), toDossier);
}

QCoro::Task<Result<QList<model::StaffContextLineView>>> AccountClient::staffCaseContext(QString caseId)
{
    wire::StaffContextRequest request;
    request.set_case_id(s(caseId));
    auto reply = co_await client().staffCaseContext(std::move(request));
    co_return mapped<QList<model::StaffContextLineView>>(
        std::move(reply), [](const wire::StaffContextResponse &r) { return listOf(r.lines(), toContextLine); });
}

QCoro::Task<Result<QList<model::StaffActView>>> AccountClient::listStaffActions(int limit)
{
    wire::ListStaffActionsRequest request;
    request.set_limit(limit);
    auto reply = co_await client().listStaffActions(std::move(request));
    co_return mapped<QList<model::StaffActView>>(
        std::move(reply), [](const wire::ListStaffActionsResponse &r) { return listOf(r.actions(), toAct); });
}

QCoro::Task<VoidResult> AccountClient::setStaffVerified(QString userId, bool verified)
{
    wire::SetStaffVerifiedRequest request;
    request.set_user_id(s(userId));
    request.set_verified(verified);
    auto reply = co_await client().setStaffVerified(std::move(request));
    co_return done(std::move(reply));
}

QCoro::Task<Result<QList<AdminUser>>> AccountClient::listUsers(QString query)
{
    wire::ListUsersRequest request;
    request.set_query(s(query));
    auto reply = co_await client().listUsers(std::move(request));
    co_return mapped<QList<AdminUser>>(
        std::move(reply), [](const wire::UsersResponse &r) { return listOf(r.users(), toAdminUser); });
}

// The request holds one mask value and no separate add or remove, so a caller changing one bit
// works out the whole value first: adding bit value 4 to a mask of 3 means sending 7. The returned
// user comes from the reply, not from the arguments.
QCoro::Task<Result<AdminUser>> AccountClient::setStaffMask(QString userId, qint64 mask)
{
    wire::SetStaffMaskRequest request;
    request.set_user_id(s(userId));
    request.set_mask(mask);
    auto reply = co_await client().setStaffMask(std::move(request));
    co_return mapped<AdminUser>(
        std::move(reply), [](const wire::SetStaffMaskResponse &r) { return toAdminUser(r.user()); });
}

QCoro::Task<Result<QList<model::StaffGrantView>>> AccountClient::listStaffGrants(int limit)
{
    wire::ListStaffGrantsRequest request;
    request.set_limit(limit);
    auto reply = co_await client().listStaffGrants(std::move(request));
    co_return mapped<QList<model::StaffGrantView>>(
        std::move(reply), [](const wire::ListStaffGrantsResponse &r) { return listOf(r.grants(), toGrant); });
}

} // namespace services
