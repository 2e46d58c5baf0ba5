#pragma once

#include "services/result/Result.h"

#include <QString>

namespace state {

// The user's text for a failed call request: a service failure by its gRPC code and message, any other
// failure (no gRPC code) by its text. The call room and the main window's ring signals share it.
QString friendlyCallError(int grpcCode, const QString &message);
template <typename T> QString friendlyCallError(const services::Result<T> &r)
{
    return friendlyCallError(r.code, r.message);
}

} // namespace state
