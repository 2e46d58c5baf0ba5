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

// Stamps every call with the platform, version, install id and bearer token, and reports a
// permanent-ban answer of any unary call to `PermanentBan`.
class AuthInterceptor : public gen::ClientInterceptor
{
public:
    static constexpr auto kVersion = "0.23.57";

    explicit AuthInterceptor(TokenProvider tokenProvider);

    QCoro::Task<grpc::Status> interceptUnary(const gen::MethodInfo &method, const google::protobuf::Message &request,
        gen::CallOptions options, UnaryInvoker invoker) override;
    gen::CallOptions interceptStreaming(
        const gen::MethodInfo &method, const google::protobuf::Message &request, gen::CallOptions options) override;

    // The call's options with this interceptor's metadata merged over them.
    gen::CallOptions withAuth(const gen::CallOptions &options) const;

private:
    TokenProvider m_tokenProvider;
};

// The hook a permanent-ban answer runs (the session controller sets it; the latest one wins).
class PermanentBan
{
public:
    static void setOnBanned(std::function<void()> hook);
    static void note(const grpc::Status &status);

private:
    static inline std::function<void()> s_onBanned;
};

// The account-service client on the window's channel, with one AuthInterceptor on the provider.
std::unique_ptr<gen::AuthServiceClient> buildAuthClient(
    TokenProvider tokenProvider, std::shared_ptr<grpc::ChannelInterface> channel = {});

} // namespace services
