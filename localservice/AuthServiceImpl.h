/*
 * Implements the server side of the talvik::AuthService gRPC interface with the callback API,
 * where a handler gets a request and a response to fill and returns a unary reactor that finishes
 * the call. The object holds nothing but a reference to LocalService, so what one call leaves for
 * the next lives there. In the staff half, a handler checks the request's fields, then works on
 * the shared State for the resolved caller. Reports open cases, staff claim and decide them, and
 * the person concerned may appeal, which sends the case back for a reply.
 */
#pragma once

#include "auth.grpc.pb.h"

namespace localservice {

// A forward declaration is enough here because the class only keeps a reference; the .cpp that
// calls into LocalService includes its header.
class LocalService;

// Accounts and sessions: registration with an e-mail code, password and TOTP sign-in, password
// reset, QR sign-in, sessions, settings, blocking, the profile, password change, two-factor set-up,
// account deletion; reports, notices, appeals and the staff desk (AuthServiceStaff.cpp), each staff
// call checked against the caller's staff mask.
class AuthServiceImpl final : public talvik::AuthService::CallbackService
{
public:
    // Binds the reference and does nothing else, so the LocalService must outlive this object.
    explicit AuthServiceImpl(LocalService &service)
        : m_service(service)
    { }

    using Reactor = grpc::ServerUnaryReactor;
    using Context = grpc::CallbackServerContext;

    Reactor *CheckUsername(Context *, const talvik::CheckUsernameRequest *, talvik::CheckUsernameResponse *) override;
    Reactor *Register(Context *, const talvik::RegisterRequest *, talvik::AuthResponse *) override;
    Reactor *Login(Context *, const talvik::LoginRequest *, talvik::AuthResponse *) override;
    Reactor *VerifyTotp(Context *, const talvik::VerifyTotpRequest *, talvik::AuthResponse *) override;
    Reactor *VerifyEmail(Context *, const talvik::VerifyEmailRequest *, talvik::AuthResponse *) override;
    Reactor *ResendEmailCode(Context *, const talvik::ResendEmailCodeRequest *, talvik::AuthResponse *) override;
    Reactor *Me(Context *, const talvik::MeRequest *, talvik::AuthResponse *) override;
    Reactor *Logout(Context *, const talvik::LogoutRequest *, talvik::LogoutResponse *) override;
    Reactor *GetSettings(Context *, const talvik::GetSettingsRequest *, talvik::SettingsResponse *) override;
    Reactor *UpdateSettings(Context *, const talvik::UpdateSettingsRequest *, talvik::SettingsResponse *) override;
    Reactor *ListBlocked(Context *, const talvik::ListBlockedRequest *, talvik::BlockedResponse *) override;
    Reactor *SetBlocked(Context *, const talvik::SetBlockedRequest *, talvik::BlockedResponse *) override;
    Reactor *ListSessions(Context *, const talvik::ListSessionsRequest *, talvik::SessionsResponse *) override;
    Reactor *RevokeSession(Context *, const talvik::RevokeSessionRequest *, talvik::SessionsResponse *) override;
    Reactor *RequestPasswordReset(
        Context *, const talvik::RequestPasswordResetRequest *, talvik::RequestPasswordResetResponse *) override;
    Reactor *ConfirmPasswordReset(
        Context *, const talvik::ConfirmPasswordResetRequest *, talvik::AuthResponse *) override;
    Reactor *GenerateQrLogin(
        Context *, const talvik::GenerateQrLoginRequest *, talvik::GenerateQrLoginResponse *) override;
    Reactor *PollQrLogin(Context *, const talvik::PollQrLoginRequest *, talvik::PollQrLoginResponse *) override;
    // Finds the caller's reports by looking for their id among each case's reporters, so someone
    // whose report was merged into an existing case sees it too.
    Reactor *ListMyReports(Context *, const talvik::ListMyReportsRequest *, talvik::ListMyReportsResponse *) override;
    Reactor *ListMyNotices(Context *, const talvik::ListMyNoticesRequest *, talvik::ListMyNoticesResponse *) override;
    Reactor *EnrollTotp(Context *, const talvik::EnrollTotpRequest *, talvik::EnrollTotpResponse *) override;
    Reactor *ConfirmTotp(Context *, const talvik::ConfirmTotpRequest *, talvik::AuthResponse *) override;
    Reactor *DisableTotp(Context *, const talvik::DisableTotpRequest *, talvik::AuthResponse *) override;
    Reactor *UpdateProfile(Context *, const talvik::UpdateProfileRequest *, talvik::AuthResponse *) override;
    Reactor *ChangePassword(
        Context *, const talvik::ChangePasswordRequest *, talvik::ChangePasswordResponse *) override;
    Reactor *DeleteAccount(Context *, const talvik::DeleteAccountRequest *, talvik::DeleteAccountResponse *) override;
    Reactor *FileReport(Context *, const talvik::FileReportRequest *, talvik::FileReportResponse *) override;
    // The way back into the workflow for a decided case: it moves a closed case to "appeal", and
    // ReplyStaffAppeal closes it again.
    Reactor *AppealStaffCase(
        Context *, const talvik::AppealStaffCaseRequest *, talvik::AppealStaffCaseResponse *) override;
    // Reports and the staff desk (AuthServiceStaff.cpp).
    Reactor *ListUsers(Context *, const talvik::ListUsersRequest *, talvik::UsersResponse *) override;
    // Replaces the whole mask rather than adding or removing single bits, so a caller has to send
    // the bits to be kept as well.
    Reactor *SetStaffMask(Context *, const talvik::SetStaffMaskRequest *, talvik::SetStaffMaskResponse *) override;
    Reactor *ListStaffGrants(
        Context *, const talvik::ListStaffGrantsRequest *, talvik::ListStaffGrantsResponse *) override;
    Reactor *ListStaffCases(
        Context *, const talvik::ListStaffCasesRequest *, talvik::ListStaffCasesResponse *) override;
    // Takes or renews a time-limited hold on an open case. Staff without a senior capability need
    // it before CloseStaffCase or ApplyStaffAction accepts them.
    Reactor *ClaimStaffCase(
        Context *, const talvik::ClaimStaffCaseRequest *, talvik::ClaimStaffCaseResponse *) override;
    Reactor *CloseStaffCase(
        Context *, const talvik::CloseStaffCaseRequest *, talvik::CloseStaffCaseResponse *) override;
    // Decides a case with a measure, whereas CloseStaffCase decides it without one. Either way the
    // case stops being open, so only one of the two can succeed on a given case.
    Reactor *ApplyStaffAction(
        Context *, const talvik::ApplyStaffActionRequest *, talvik::ApplyStaffActionResponse *) override;
    Reactor *ReplyStaffAppeal(
        Context *, const talvik::ReplyStaffAppealRequest *, talvik::ReplyStaffAppealResponse *) override;
    Reactor *ListStaffAppeals(
        Context *, const talvik::ListStaffAppealsRequest *, talvik::ListStaffAppealsResponse *) override;
    Reactor *StaffCaseContext(Context *, const talvik::StaffContextRequest *, talvik::StaffContextResponse *) override;
    Reactor *StaffUserDossier(Context *, const talvik::StaffDossierRequest *, talvik::StaffDossierResponse *) override;
    Reactor *ListStaffActions(
        Context *, const talvik::ListStaffActionsRequest *, talvik::ListStaffActionsResponse *) override;
    Reactor *SetStaffVerified(
        Context *, const talvik::SetStaffVerifiedRequest *, talvik::SetStaffVerifiedResponse *) override;

private:
    // The caller's account after checking `password` (slow; runs outside the lock).
    grpc::Status checkOwnPassword(Context *ctx, const std::string &password, std::string &userId);

    // Gives the handlers the store, the hub and event publishing. Being a reference it cannot be
    // reseated.
    LocalService &m_service;
};

} // namespace localservice
