/*
 * Keeps call metadata as a list searched by exact key, merges two option sets and writes the
 * result into a gRPC context.
 */
#include "gen/CallOptions.h"

#include <grpcpp/client_context.h>

namespace gen {

// The pointer aims into the vector, so a later `set` that appends may invalidate it.
const std::string *CallOptions::find(std::string_view key) const
{
    for (const auto &[k, v] : metadata) {
        if (k == key)
            return &v;
    }
    return nullptr;
}

void CallOptions::set(std::string key, std::string value)
{
    for (auto &[k, v] : metadata) {
        if (k == key) {
            v = std::move(value);
            return;
        }
    }
    metadata.emplace_back(std::move(key), std::move(value));
}

CallOptions CallOptions::mergedWith(const CallOptions &over) const
{
    CallOptions merged = *this;
    for (const auto &[k, v] : over.metadata)
        merged.set(k, v);
    if (over.timeout)
        merged.timeout = over.timeout;
    return merged;
}

void CallOptions::applyTo(grpc::ClientContext &context) const
{
    for (const auto &[k, v] : metadata)
        context.AddMetadata(k, v);
    // The time-out is relative and starts counting here, not when the options were built.
    if (timeout)
        context.set_deadline(std::chrono::system_clock::now() + *timeout);
}

} // namespace gen
