#include "services/GrpcChannel.h"

#include "util/ServiceHost.h"

#include <QDebug>
#include <QFile>

#include <grpcpp/channel.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

namespace services {

ChannelTarget ChannelTarget::serviceHost()
{
    const std::string target = util::talvikGrpcHost().toStdString() + ":" + std::to_string(util::talvikGrpcPort());
    const QString localCert = util::localServiceCertPath(); // empty unless a development build
    if (localCert.isEmpty())
        return ChannelTarget{target, {}, {}};
    // Development build: trust only the local service's own certificate (made for "localhost").
    QFile cert(localCert);
    if (!cert.open(QIODevice::ReadOnly))
        qWarning().noquote().nospace() << "[TalvikService] local service certificate missing: " << localCert;
    return ChannelTarget{target, cert.readAll().toStdString(), "localhost"};
}

std::shared_ptr<grpc::Channel> makeChannel(const ChannelTarget &target)
{
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = target.rootCertsPem;
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, 300 * 1000);
    // gRPC's own connect back-off would grow to two minutes under the live stream's 3 s retry; capped at the
    // retry's pace, a service that is back is reached by the next retry.
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 1000);
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, int(kMaxConnectBackoffMs));
    args.SetMaxReceiveMessageSize(int(kMaxReceiveBytes));
    if (!target.sslTargetNameOverride.empty())
        args.SetSslTargetNameOverride(target.sslTargetNameOverride);
    return grpc::CreateCustomChannel(target.target, grpc::SslCredentials(ssl), args);
}

void resetConnectBackoff(grpc::ChannelInterface *channel)
{
    if (auto *real = dynamic_cast<grpc::Channel *>(channel))
        grpc::experimental::ChannelResetConnectionBackoff(real);
}

std::shared_ptr<grpc::Channel> grpcChannel()
{
    static const std::shared_ptr<grpc::Channel> channel = makeChannel(ChannelTarget::serviceHost());
    return channel;
}

} // namespace services
