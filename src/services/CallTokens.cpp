/*
 * Asks the call service for a room token and copies the wire reply into a CallToken of Qt strings.
 */
#include "services/CallTokens.h"

#include "gen/ServiceClients.h"
#include "services/ReplyResult.h"

#include <grpcpp/channel.h>

namespace services {

QCoro::Task<Result<CallToken>> requestCallToken(
    std::shared_ptr<grpc::Channel> channel, TokenProvider sessionToken, QString room, QString identity, QString name)
{
    gen::ServiceClient::Interceptors interceptors;
    // Without a provider no interceptor is added, so the platform, version and install entries are
    // missing along with the bearer token.
    if (sessionToken)
        interceptors.push_back(std::make_shared<AuthInterceptor>(std::move(sessionToken)));
    // The client keeps the channel for the call's length; the frame keeps the client.
    const auto client = std::make_unique<gen::CallServiceClient>(std::move(channel), gen::CallOptions{}, interceptors);
    wire::TokenRequest request;
    request.set_room(room.toStdString());
    request.set_identity(identity.toStdString());
    request.set_name(name.toStdString());
    gen::Reply<wire::TokenResponse> reply = co_await client->getToken(std::move(request));
    co_return fromReply(std::move(reply)).map([](const wire::TokenResponse &r) {
        // The configured flag is passed on as received, so a successful Result may still hold
        // false and callers have to look at both.
        return CallToken{QString::fromStdString(r.url()), QString::fromStdString(r.token()), r.configured()};
    });
}

} // namespace services
