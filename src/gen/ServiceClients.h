/*
 * Turns method-table entries into typed client operations. The macros expand inside each class
 * body, where `kService` supplies the service name and the included table the methods. Each
 * operation resolves its method description once and passes the request on to the stub code in
 * `ServiceClient`. The macros are undefined at the end, so they do not leak into including files.
 */
#pragma once

// The four service clients. Their operations come from the method tables generated from the
// schema: one lowerCamel operation per method, taking the request (and, for the five account
// operations that allow it, extra call options merged over the defaults for that call only).
#include "gen/ServiceClient.h"
#include "gen/Wire.h"

namespace gen {

// `#Method` is the text that `methodInfo` looks up on the operation's first call, so a name the
// schema lacks aborts then, not at compile time. The request is moved into the coroutine, which
// has to own it across suspension.
#define TALVIK_UNARY(Method, op, Req, Resp)                                                                            \
    QCoro::Task<Reply<wire::Resp>> op(wire::Req request) const                                                         \
    {                                                                                                                  \
        static const MethodInfo &info = methodInfo(kService, #Method);                                                 \
        return unary<wire::Resp>(info, std::move(request));                                                            \
    }
// The options travel as `extra` and win over defaults of the same key; leaving them out changes
// nothing.
#define TALVIK_UNARY_OPTS(Method, op, Req, Resp)                                                                       \
    QCoro::Task<Reply<wire::Resp>> op(wire::Req request, CallOptions options = {}) const                               \
    {                                                                                                                  \
        static const MethodInfo &info = methodInfo(kService, #Method);                                                 \
        return unary<wire::Resp>(info, std::move(request), std::move(options));                                        \
    }
// A reference is enough for the request here, because it is encoded before the operation returns.
#define TALVIK_STREAM(Method, op, Req, Resp)                                                                           \
    std::unique_ptr<StreamCall> op(const wire::Req &request, std::function<void(const wire::Resp &)> onMessage,        \
        std::function<void(const grpc::Status &)> onDone) const                                                        \
    {                                                                                                                  \
        static const MethodInfo &info = methodInfo(kService, #Method);                                                 \
        return serverStream<wire::Resp>(info, request, std::move(onMessage), std::move(onDone));                       \
    }

class AuthServiceClient : public ServiceClient
{
public:
    // Must equal the schema's service name without its package, since `methodInfo` looks it up as
    // "talvik.AuthService".
    static constexpr const char *kService = "AuthService";
    using ServiceClient::ServiceClient;
#include "auth_methods.inc"
};

class ChatServiceClient : public ServiceClient
{
public:
    static constexpr const char *kService = "ChatService";
    using ServiceClient::ServiceClient;
#include "chat_methods.inc"
};

class GuildServiceClient : public ServiceClient
{
public:
    static constexpr const char *kService = "GuildService";
    using ServiceClient::ServiceClient;
#include "guilds_methods.inc"
};

class CallServiceClient : public ServiceClient
{
public:
    static constexpr const char *kService = "CallService";
    using ServiceClient::ServiceClient;
#include "calls_methods.inc"
};

#undef TALVIK_UNARY
#undef TALVIK_UNARY_OPTS
#undef TALVIK_STREAM

} // namespace gen
