#pragma once

#include <QString>

#include <optional>
#include <type_traits>
#include <utility>

namespace services {

// How a server operation ended, classified once for every caller.
enum class Status {
    Ok,
    Offline, // the service could not be reached (gRPC 14, 4) or the request never left
    Unauthenticated, // 16
    PermissionDenied, // 7 (a permanent ban is also flagged in Result::banned)
    RateLimited, // 8
    Refused, // 6, 9, 10: the service said no for a reason of its own
    InvalidInput, // 3, 11
    NotFound, // 5
    Cancelled, // 1
    Internal, // 2, 12, 13, 15, an undecodable answer
};

// The gRPC code of a failure, or this when there is none (HTTP, local failures).
inline constexpr int kNoGrpcCode = -1;
// The message of an operation whose session went away while it waited.
inline constexpr auto kSessionClosedText = "session closed";

// Maps a gRPC status code to its kind.
Status statusFromGrpcCode(int code);

// The outcome of one operation: its kind, the service's own text, the raw code, and the value on success.
template <typename T> struct Result
{
    Status status = Status::Ok;
    int code = 0;
    QString message;
    bool banned = false; // the account is permanently banned (the ban hook has been told)
    std::optional<T> value;

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }

    static Result success(T v)
    {
        Result r;
        r.value = std::move(v);
        return r;
    }
    static Result failure(Status status, QString message, int code = kNoGrpcCode, bool banned = false)
    {
        Result r;
        r.status = status;
        r.code = code;
        r.message = std::move(message);
        r.banned = banned;
        return r;
    }
    // The same failure carrying another value type.
    template <typename U> Result<U> as() const { return Result<U>::failure(status, message, code, banned); }
    // The value mapped by `f` on success, else the same failure.
    template <typename F> auto map(F &&f) const -> Result<std::decay_t<decltype(f(*value))>>
    {
        using U = std::decay_t<decltype(f(*value))>;
        if (!ok())
            return as<U>();
        return Result<U>::success(f(*value));
    }

    // The session of the operation went away while it waited: nothing was applied and no one is told.
    static Result closed() { return failure(Status::Cancelled, QString::fromLatin1(kSessionClosedText)); }
    bool isClosed() const { return status == Status::Cancelled && code == kNoGrpcCode; }
    // The call never reached the service: the transport failed (gRPC 14) or it never left the client.
    bool unreached() const { return !ok() && !isClosed() && (code == 14 || code == kNoGrpcCode); }
};

// An operation with nothing to return.
struct Done
{ };
using VoidResult = Result<Done>;

} // namespace services
