#pragma once

#include <memory>
#include <string>

namespace grpc {
class Channel;
class ChannelInterface;
} // namespace grpc

namespace services {

// Where the window's channel connects. The default is the build-time service host on port 443 with
// the system's trusted roots (a development build: the local service with its own certificate);
// tests point it at their own service.
struct ChannelTarget
{
    std::string target; // "host:port"
    std::string rootCertsPem; // empty: the system's trusted roots
    std::string sslTargetNameOverride; // empty: check the host's own name

    static ChannelTarget serviceHost();
};

// The largest message a channel accepts. The service's largest answers are a history page (60 messages
// of at most 4,096 characters, about 2 MiB at worst) and the chat list with every chat's last message:
// 8 MiB holds a list of about 900 chats whose every last message is at the length limit in a two-byte
// script. A larger answer fails its call with RESOURCE_EXHAUSTED ("Received message larger than max")
// instead of being read into memory.
inline constexpr long kMaxReceiveBytes = 8L * 1024 * 1024;
// gRPC's connect back-off grows to this at most (the live stream retries every 3 s).
inline constexpr long kMaxConnectBackoffMs = 3000;

// A TLS channel with the client's settings (idle connections closed after 300 s, no deadlines, the
// receive limit and the capped connect back-off above; gRPC's own keep-alive left at its defaults). gRPC
// C++ 1.51 has no client-side maximum connection age, so the 3,000 s limit is kept by the session,
// which opens a new channel for new calls (ServiceCore::renewChannelIfOld).
std::shared_ptr<grpc::Channel> makeChannel(const ChannelTarget &target);

// Makes the channel try a fresh connect now instead of waiting out its back-off (any other channel
// interface: nothing).
void resetConnectBackoff(grpc::ChannelInterface *channel);

// A shared channel made on first use and never closed, for account clients built before any session.
std::shared_ptr<grpc::Channel> grpcChannel();

} // namespace services
