#pragma once

#include <memory>
#include <string>

namespace grpc {
class Channel;
}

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

// A TLS channel with the client's settings (idle connections closed after 300 s, no deadlines). gRPC
// C++ 1.51 has no client-side maximum connection age, so the 3,000 s limit is kept by the session,
// which opens a new channel for new calls (ServiceCore::renewChannelIfOld).
std::shared_ptr<grpc::Channel> makeChannel(const ChannelTarget &target);

// A shared channel made on first use and never closed, for account clients built before any session.
std::shared_ptr<grpc::Channel> grpcChannel();

} // namespace services
