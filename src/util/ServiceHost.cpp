#include "util/ServiceHost.h"

namespace util {

namespace {
constexpr const char kDefaultHost[] = "api.talvik.chat";
}

QString talvikGrpcHost()
{
    static const QString host = [] {
        const QString configured = QString::fromUtf8(TALVIK_GRPC_HOST).trimmed();
        return configured.isEmpty() ? QString::fromLatin1(kDefaultHost) : configured;
    }();
    return host;
}

QString serverHttpBase()
{
    return QStringLiteral("https://") + talvikGrpcHost();
}

} // namespace util
