#pragma once

#include "gen/CallOptions.h"

#include <QCoro/QCoroTask>
#include <grpcpp/support/status.h>

#include <functional>

namespace google::protobuf {
class Message;
}

namespace gen {

struct MethodInfo;

// A call interceptor of a stub. Unary calls run through the chain of interceptors; each one may
// change the call options and look at the outcome, and must return the outcome of `invoker`
// unchanged so the caller sees the real status.
class ClientInterceptor
{
public:
    using UnaryInvoker = std::function<QCoro::Task<grpc::Status>(CallOptions)>;

    virtual ~ClientInterceptor() = default;

    // `method` and `request` outlive the returned task.
    virtual QCoro::Task<grpc::Status> interceptUnary(
        const MethodInfo &method, const google::protobuf::Message &request, CallOptions options, UnaryInvoker invoker);
    // The options a streaming call starts with.
    virtual CallOptions interceptStreaming(
        const MethodInfo &method, const google::protobuf::Message &request, CallOptions options);
};

} // namespace gen
