#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace grpc {
class ClientContext;
}

namespace gen {

// Options of one call: metadata in insertion order and an optional time-out.
struct CallOptions
{
    std::vector<std::pair<std::string, std::string>> metadata;
    std::optional<std::chrono::milliseconds> timeout;

    // The value under a key (keys are compared as given; gRPC keys are lower-case).
    const std::string *find(std::string_view key) const;
    // Replaces the value of an existing key or appends the pair.
    void set(std::string key, std::string value);
    // These options with `over` merged on top: its entries replace ours of the same key.
    CallOptions mergedWith(const CallOptions &over) const;
    // Copies metadata and deadline into a context that has not started yet.
    void applyTo(grpc::ClientContext &context) const;

    bool operator==(const CallOptions &) const = default;
};

} // namespace gen
