#pragma once

#include <grpcpp/support/status.h>

namespace gen {

// The outcome of a unary call: the decoded response, or the call's status unchanged.
template <typename T> struct Reply
{
    grpc::Status status;
    T value;

    bool ok() const { return status.ok(); }
    int code() const { return static_cast<int>(status.error_code()); }
};

} // namespace gen
