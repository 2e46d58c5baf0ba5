#pragma once

#include "gen/ServiceClients.h"
#include "services/AuthInterceptor.h"
#include "services/ServiceErrors.h"
#include "services/TalvikCallbacks.h"

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace services {

// What every operation of the server client shares: the two stubs, the client id, the callbacks,
// the signed-in user and the failure log. Owned by TalvikServiceImpl; the operation groups hold a
// reference to it.
struct ServiceCore
{
    std::unique_ptr<gen::ChatServiceClient> chat;
    std::unique_ptr<gen::GuildServiceClient> guild;
    TokenProvider tokenProvider;
    TalvikCallbacks callbacks;
    QString clientId;
    QString myUserId;

    // Opens the encrypted texts of a history page in place (set by the client; may be empty).
    std::function<QCoro::Task<void>(std::vector<model::Message> *messages)> decryptList;

    // One console line of the server client (newlines in error texts flattened).
    static void logLine(const QString &line);
    // "[TalvikService] <operation> failed: <error>" on one line.
    static void logFail(const QString &operation, const QString &error);
    static void logFail(const QString &operation, const grpc::Status &status);

    // Whether a failed read is worth another attempt: codes 2, 4 and 14.
    static bool isTransient(const grpc::Status &status);

    // Up to four attempts, waiting 400, 800 and 1600 ms before the 2nd, 3rd and 4th, for transient
    // failures only; the last reply is returned as it is.
    template <typename T> static QCoro::Task<gen::Reply<T>> retry(std::function<QCoro::Task<gen::Reply<T>>()> call)
    {
        std::chrono::milliseconds delay(400);
        for (int attempt = 1;; ++attempt) {
            gen::Reply<T> reply = co_await call();
            if (reply.ok() || attempt >= kRetryAttempts || !isTransient(reply.status))
                co_return reply;
            co_await QCoro::sleepFor(delay);
            delay = std::clamp(delay * 2, std::chrono::milliseconds(400), std::chrono::milliseconds(5000));
        }
    }
    static constexpr int kRetryAttempts = 4;
};

// Failure styles shared by the operation groups.

// Logs the failure of an operation and passes it on to the caller.
template <typename T> void logAndThrow(const char *operation, const gen::Reply<T> &reply)
{
    if (reply.ok())
        return;
    ServiceCore::logFail(QLatin1String(operation), reply.status);
    throw ServiceError::fromStatus(reply.status);
}

// Passes a failure on to the caller unlogged.
template <typename T> void throwIfFailed(const gen::Reply<T> &reply)
{
    if (!reply.ok())
        throw ServiceError::fromStatus(reply.status);
}

// The answer of the username setters: nothing on success, else "taken", "invalid" or "error".
template <typename T> std::optional<QString> usernameStatus(const gen::Reply<T> &reply)
{
    if (reply.ok())
        return std::nullopt;
    switch (reply.status.error_code()) {
    case grpc::StatusCode::ALREADY_EXISTS:
        return QStringLiteral("taken");
    case grpc::StatusCode::INVALID_ARGUMENT:
        return QStringLiteral("invalid");
    default:
        return QStringLiteral("error");
    }
}

// Logs a failure of a fire-and-forget write and goes on.
template <typename T> void logIfFailed(const char *operation, const gen::Reply<T> &reply)
{
    if (!reply.ok())
        ServiceCore::logFail(QLatin1String(operation), reply.status);
}

} // namespace services
