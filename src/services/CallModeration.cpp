/*
 * Sends one kick or mute request through a client built for that single call, which the coroutine
 * frame owns until the answer is in.
 */
#include "services/CallModeration.h"

#include "gen/ServiceClients.h"
#include "services/ReplyResult.h"

#include <grpcpp/channel.h>

namespace services {

QCoro::Task<Result<Done>> moderateCallParticipant(std::shared_ptr<grpc::Channel> channel, TokenProvider sessionToken,
    CallModeration action, QString room, QString userId)
{
    gen::ServiceClient::Interceptors interceptors;
    // This tests whether a provider was given, not whether it has a token: one that returns an
    // empty token still adds the other metadata.
    if (sessionToken)
        interceptors.push_back(std::make_shared<AuthInterceptor>(std::move(sessionToken)));
    const auto client = std::make_unique<gen::CallServiceClient>(std::move(channel), gen::CallOptions{}, interceptors);
    wire::ModerateRequest request;
    request.set_room(room.toStdString());
    request.set_user_id(userId.toStdString());
    // No co_await inside ?: here: g++ 12 destroys such a result twice.
    gen::Reply<wire::ModerateResponse> reply;
    // Every action but Kick ends in the mute call, so a new enum value needs its own branch.
    if (action == CallModeration::Kick)
        reply = co_await client->kickParticipant(std::move(request));
    else
        reply = co_await client->muteParticipant(std::move(request));
    co_return fromReply(std::move(reply)).map([](const wire::ModerateResponse &) { return Done{}; });
}

} // namespace services
