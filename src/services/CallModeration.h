#pragma once

#include "services/AuthInterceptor.h"
#include "services/result/Result.h"

#include <QString>

#include <qcorotask.h>

#include <memory>

namespace grpc {
class Channel;
}

namespace services {

enum class CallModeration { Kick, Mute };

// Asks the call service to remove a participant from the room, or to turn off their microphone. With a token
// provider the call carries the session token; without one it carries nothing. The answer has no content.
QCoro::Task<Result<Done>> moderateCallParticipant(std::shared_ptr<grpc::Channel> channel, TokenProvider sessionToken,
    CallModeration action, QString room, QString userId);

} // namespace services
