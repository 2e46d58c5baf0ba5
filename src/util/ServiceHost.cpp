/*
 * Answers where the service is reached. The build macros choose between a local service and a
 * remote host, and the HTTP base address is put together from the same host and port, so the two
 * stay in step.
 */
#include "util/ServiceHost.h"

namespace util {

namespace {
constexpr const char kDefaultHost[] = "api.talvik.chat";
}

QString talvikGrpcHost()
{
#ifdef TALVIK_LOCAL_SERVICE
    return QStringLiteral("127.0.0.1");
#else
    static const QString host = [] {
        // A setting that is empty or only white space falls back to the default host.
        const QString configured = QString::fromUtf8(TALVIK_GRPC_HOST).trimmed();
        return configured.isEmpty() ? QString::fromLatin1(kDefaultHost) : configured;
    }();
    return host;
#endif
}

int talvikGrpcPort()
{
#ifdef TALVIK_LOCAL_SERVICE
    return TALVIK_LOCAL_SERVICE_PORT;
#else
    return 443;
#endif
}

QString serverHttpBase()
{
#ifdef TALVIK_LOCAL_SERVICE
    // The local service answers HTTPS (media, uploads) on the port after its gRPC one.
    return QStringLiteral("https://127.0.0.1:") + QString::number(TALVIK_LOCAL_SERVICE_PORT + 1);
#endif
    const int port = talvikGrpcPort();
    // The port is left out when it is 443, the default of HTTPS.
    return QStringLiteral("https://") + talvikGrpcHost() + (port == 443 ? QString() : u':' + QString::number(port));
}

bool isLocalServiceBuild()
{
#ifdef TALVIK_LOCAL_SERVICE
    return true;
#else
    return false;
#endif
}

QString localServiceCertPath()
{
#ifdef TALVIK_LOCAL_SERVICE
    return QString::fromUtf8(TALVIK_LOCAL_SERVICE_CERT);
#else
    return {};
#endif
}

} // namespace util
