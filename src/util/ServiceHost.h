#pragma once

#include <QString>

namespace util {

// Host name of the service, fixed at build time (gRPC on 443 and every HTTPS request).
// A development build against the local service answers "127.0.0.1".
QString talvikGrpcHost();

// Port of the service: 443, or the local service's port in a development build.
int talvikGrpcPort();

// "https://" + talvikGrpcHost() (plus ":port" when it is not 443): the base of every HTTPS request.
QString serverHttpBase();

// True in a development build against the local service on this computer.
bool isLocalServiceBuild();

// Development build only: the file of the local service's certificate, the one root the channel
// trusts. Empty in a normal build, which never reads it.
QString localServiceCertPath();

} // namespace util
