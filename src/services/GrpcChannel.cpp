#include "services/GrpcChannel.h"

#include "util/ServiceHost.h"

#ifdef TALVIK_LOCAL_SERVICE
#include <QDebug>
#include <QFile>
#endif

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

namespace services {

ChannelTarget ChannelTarget::serviceHost()
{
    const std::string target = util::talvikGrpcHost().toStdString() + ":" + std::to_string(util::talvikGrpcPort());
#ifdef TALVIK_LOCAL_SERVICE
    // Development build: trust only the local service's own certificate (made for "localhost").
    QFile cert(util::localServiceCertPath());
    if (!cert.open(QIODevice::ReadOnly))
        qWarning().noquote().nospace() << "[TalvikService] local service certificate missing: " << cert.fileName();
    return ChannelTarget{target, cert.readAll().toStdString(), "localhost"};
#else
    return ChannelTarget{target, {}, {}};
#endif
}

std::shared_ptr<grpc::Channel> makeChannel(const ChannelTarget &target)
{
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = target.rootCertsPem;
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_CLIENT_IDLE_TIMEOUT_MS, 300 * 1000);
    if (!target.sslTargetNameOverride.empty())
        args.SetSslTargetNameOverride(target.sslTargetNameOverride);
    return grpc::CreateCustomChannel(target.target, grpc::SslCredentials(ssl), args);
}

std::shared_ptr<grpc::Channel> grpcChannel()
{
    static const std::shared_ptr<grpc::Channel> channel = makeChannel(ChannelTarget::serviceHost());
    return channel;
}

} // namespace services
