#pragma once

#include "gen/CallOptions.h"
#include "gen/ClientInterceptor.h"
#include "gen/MethodInfo.h"
#include "gen/Reply.h"
#include "gen/StreamCall.h"

#include <QCoro/QCoroTask>
#include <google/protobuf/message.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/status.h>

#include <functional>
#include <memory>
#include <vector>

namespace grpc {
class ChannelInterface;
}

namespace gen {

// Decodes a received buffer into `out` (consuming the buffer); false when the bytes are not a valid
// message of its type.
bool decodeInto(grpc::ByteBuffer &bytes, google::protobuf::Message &out);

// The generic stub every service client is built on: a channel, default call options and an
// interceptor list. Unary calls complete on the calling thread's event loop with the decoded
// response or the call's status unchanged; a response that does not decode fails with INTERNAL.
class ServiceClient
{
public:
    using Interceptors = std::vector<std::shared_ptr<ClientInterceptor>>;
    struct Core;

    ServiceClient(
        std::shared_ptr<grpc::ChannelInterface> channel, CallOptions defaults = {}, Interceptors interceptors = {});
    ~ServiceClient();

    const CallOptions &defaultOptions() const;
    const Interceptors &interceptors() const;

protected:
    template <typename Resp, typename Req>
    QCoro::Task<Reply<Resp>> unary(const MethodInfo &method, Req request, CallOptions extra = {}) const
    {
        const std::shared_ptr<const Core> core = m_core; // the call outlives this client if need be
        Reply<Resp> reply;
        reply.status = co_await invokeUnary(core, method, request, reply.value, std::move(extra));
        co_return reply;
    }

    template <typename Resp, typename Req>
    std::unique_ptr<StreamCall> serverStream(const MethodInfo &method, const Req &request,
        std::function<void(const Resp &)> onMessage, std::function<void(const grpc::Status &)> onDone) const
    {
        auto deliver = [onMessage = std::move(onMessage)](grpc::ByteBuffer &bytes) {
            Resp message;
            if (!decodeInto(bytes, message))
                return false;
            if (onMessage)
                onMessage(message);
            return true;
        };
        return startServerStream(m_core, method, request, std::move(deliver), std::move(onDone));
    }

private:
    static QCoro::Task<grpc::Status> invokeUnary(std::shared_ptr<const Core> core, const MethodInfo &method,
        const google::protobuf::Message &request, google::protobuf::Message &response, CallOptions extra);
    static std::unique_ptr<StreamCall> startServerStream(std::shared_ptr<const Core> core, const MethodInfo &method,
        const google::protobuf::Message &request, std::function<bool(grpc::ByteBuffer &)> deliver,
        std::function<void(const grpc::Status &)> onDone);

    std::shared_ptr<const Core> m_core;
};

} // namespace gen
