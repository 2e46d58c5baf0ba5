/*
 * Adds this client's metadata to outgoing calls and passes failed unary answers to the session's
 * ban hook. Both intercept methods take their options from withAuth, but only the unary one waits
 * for a status, so a stream's end is not examined here. buildAuthClient puts one such interceptor
 * on a new client.
 */
#include "services/AuthInterceptor.h"

#include "gen/ServiceClients.h"
#include "services/GrpcChannel.h"
#include "services/ServiceErrors.h"
#include "storage/DeviceInstall.h"

#include <QLoggingCategory>
#include <grpcpp/channel.h>

Q_LOGGING_CATEGORY(lcAuthInterceptor, "app.services.auth")

namespace services {

AuthInterceptor::AuthInterceptor(TokenProvider tokenProvider, std::shared_ptr<const PermanentBan> ban)
    : m_tokenProvider(std::move(tokenProvider))
    , m_ban(std::move(ban))
{ }

gen::CallOptions AuthInterceptor::withAuth(const gen::CallOptions &options) const
{
    gen::CallOptions auth;
    auth.set("x-talvik-platform", "Windows"); // the service may rely on this value
    auth.set("x-talvik-version", kVersion);
    auth.set("x-talvik-login-challenge", "1");
    const QString installId = storage::DeviceInstall::installId();
    // An unknown install id leaves the entry out instead of sending an empty value.
    if (!installId.isEmpty())
        auth.set("x-talvik-install", installId.toStdString());
    // The provider is asked again for each call, so a token that changes after the client was
    // built is used from the next call on. A missing provider counts as signed out.
    const QString token = m_tokenProvider ? m_tokenProvider() : QString();
    if (!token.isEmpty())
        auth.set("authorization", "Bearer " + token.toStdString());
    return options.mergedWith(auth);
}

QCoro::Task<grpc::Status> AuthInterceptor::interceptUnary(
    const gen::MethodInfo &, const google::protobuf::Message &, gen::CallOptions options, UnaryInvoker invoker)
{
    // This copy in the coroutine frame means that nothing after the wait reads a member.
    const std::shared_ptr<const PermanentBan> ban = m_ban; // the call's stub keeps this interceptor alive
    grpc::Status status = co_await invoker(withAuth(options));
    if (!status.ok() && ban)
        ban->note(status);
    co_return status;
}

gen::CallOptions AuthInterceptor::interceptStreaming(
    const gen::MethodInfo &, const google::protobuf::Message &, gen::CallOptions options)
{
    return withAuth(options);
}

void PermanentBan::setOnBanned(std::function<void()> hook)
{
    m_onBanned = std::move(hook);
}

void PermanentBan::note(const grpc::Status &status) const
{
    if (!isPermanentBanError(status) || !m_onBanned)
        return;
    // Without the handlers an exception from the hook would leave interceptUnary, and the caller
    // would lose the status.
    try {
        m_onBanned();
    } catch (const std::exception &error) {
        // The observer never turns into a failure of the call.
        qCWarning(lcAuthInterceptor).noquote().nospace() << "[AuthInterceptor] ban hook failed: " << error.what();
    } catch (...) {
        qCWarning(lcAuthInterceptor).noquote().nospace() << "[AuthInterceptor] ban hook failed: unknown error";
    }
}

std::unique_ptr<gen::AuthServiceClient> buildAuthClient(TokenProvider tokenProvider,
    std::shared_ptr<grpc::ChannelInterface> channel, std::shared_ptr<const PermanentBan> ban)
{
    if (!channel)
        channel = grpcChannel();
    return std::make_unique<gen::AuthServiceClient>(std::move(channel), gen::CallOptions{},
        gen::ServiceClient::Interceptors{std::make_shared<AuthInterceptor>(std::move(tokenProvider), std::move(ban))});
}

} // namespace services
