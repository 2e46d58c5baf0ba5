#pragma once

#include "gen/ClientInterceptor.h"

#include <QString>

#include <functional>
#include <memory>

namespace grpc {
class ChannelInterface;
}

namespace gen {
class AuthServiceClient;
}

namespace services {

// Gives the current session token, or an empty text when signed out.
using TokenProvider = std::function<QString()>;

// The hook a permanent-ban answer runs: one per session (the session controller sets it; the latest
// one wins), never a process-wide slot.
class PermanentBan
{
public:
    void setOnBanned(std::function<void()> hook);
    // Runs the hook once when the status is the permanent-ban answer and a hook is set.
    void note(const grpc::Status &status) const;

private:
    std::function<void()> m_onBanned;
};

// Stamps every call with the platform, version, install id and bearer token, and reports a
// permanent-ban answer of any unary call to its session's `PermanentBan` (if any).
class AuthInterceptor : public gen::ClientInterceptor
{
public:
    static constexpr auto kVersion = "0.23.57";

    explicit AuthInterceptor(TokenProvider tokenProvider, std::shared_ptr<const PermanentBan> ban = {});

    QCoro::Task<grpc::Status> interceptUnary(const gen::MethodInfo &method, const google::protobuf::Message &request,
        gen::CallOptions options, UnaryInvoker invoker) override;
    gen::CallOptions interceptStreaming(
        const gen::MethodInfo &method, const google::protobuf::Message &request, gen::CallOptions options) override;

    // The call's options with this interceptor's metadata merged over them.
    gen::CallOptions withAuth(const gen::CallOptions &options) const;

private:
    TokenProvider m_tokenProvider;
    std::shared_ptr<const PermanentBan> m_ban;
};

// The account-service client on the channel (default: the window's), with one AuthInterceptor on the
// provider that reports a ban answer to `ban`.
std::unique_ptr<gen::AuthServiceClient> buildAuthClient(TokenProvider tokenProvider,
    std::shared_ptr<grpc::ChannelInterface> channel = {}, std::shared_ptr<const PermanentBan> ban = {});

} // namespace services
