#pragma once

#include "auth.grpc.pb.h"

namespace localservice {

class LocalService;

// Accounts and sessions: registration with an e-mail code, password and TOTP sign-in, password
// reset, QR sign-in, sessions, settings and blocking. Staff methods answer UNIMPLEMENTED.
class AuthServiceImpl final : public talvik::AuthService::CallbackService
{
public:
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
    Reactor *ListMyReports(Context *, const talvik::ListMyReportsRequest *, talvik::ListMyReportsResponse *) override;
    Reactor *ListMyNotices(Context *, const talvik::ListMyNoticesRequest *, talvik::ListMyNoticesResponse *) override;

private:
    LocalService &m_service;
};

} // namespace localservice
