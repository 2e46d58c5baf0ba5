/*
 * The default hooks change nothing: a unary call goes straight to `invoker`, and streaming options
 * come back as they were given.
 */
#include "gen/ClientInterceptor.h"

namespace gen {

QCoro::Task<grpc::Status> ClientInterceptor::interceptUnary(
    const MethodInfo &, const google::protobuf::Message &, CallOptions options, UnaryInvoker invoker)
{
    co_return co_await invoker(std::move(options));
}

CallOptions ClientInterceptor::interceptStreaming(
    const MethodInfo &, const google::protobuf::Message &, CallOptions options)
{
    return options;
}

} // namespace gen
