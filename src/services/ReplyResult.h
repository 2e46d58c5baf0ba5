#pragma once

#include "gen/Reply.h"
#include "services/ServiceErrors.h"
#include "services/result/Result.h"

#include <utility>

namespace services {

// The one place a gRPC reply becomes a Result: kind, the service's text, the raw code and the ban flag.
template <typename W> Result<W> fromReply(gen::Reply<W> reply)
{
    if (reply.ok())
        return Result<W>::success(std::move(reply.value));
    const int code = reply.code();
    QString message = QString::fromStdString(reply.status.error_message());
    if (isOversizeAnswer(code, message)) // this client refused to read it: no rate limit of the service
        return Result<W>::failure(Status::Internal, QStringLiteral("answer too large: ") + message, code);
    const bool banned = isPermanentBanError(code, message);
    return Result<W>::failure(statusFromGrpcCode(code), std::move(message), code, banned);
}

} // namespace services
