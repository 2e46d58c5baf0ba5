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

// The call service's answer: where the room service is and the access token for one room.
struct CallToken
{
    QString url;
    QString token;
    bool configured = false;
};

// Asks "/talvik.CallService/GetToken" on `channel` for the room, identity and name. With a token provider the
// call carries the session token (and the client's call metadata); without one it carries nothing.
QCoro::Task<Result<CallToken>> requestCallToken(
    std::shared_ptr<grpc::Channel> channel, TokenProvider sessionToken, QString room, QString identity, QString name);

} // namespace services
