#pragma once

#include <QString>

namespace util {

// Host name of the service, fixed at build time (gRPC on 443 and every HTTPS request).
QString talvikGrpcHost();

// "https://" + talvikGrpcHost(): the base of every HTTPS request.
QString serverHttpBase();

} // namespace util
