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
#include <vector>

namespace services {

// What every operation of the server client shares: the two stubs, the client id, the callbacks,
// the signed-in user and the failure log. Owned by TalvikServiceImpl; the operation groups hold a
// reference to it.
struct ServiceCore {
    std::unique_ptr<gen::ChatServiceClient> chat;
    std::unique_ptr<gen::GuildServiceClient> guild;
    TokenProvider tokenProvider;
    TalvikCallbacks callbacks;
    QString clientId;
    QString myUserId;

    // Opens the encrypted texts of a history page in place (set by the client; may be empty).
    std::function<QCoro::Task<void>(std::vector<model::Message> *messages)> decryptList;

    // "[TalvikService] <operation> failed: <error>" on one line.
    static void logFail(const QString &operation, const QString &error);
    static void logFail(const QString &operation, const grpc::Status &status);

    // Whether a failed read is worth another attempt: codes 2, 4 and 14.
    static bool isTransient(const grpc::Status &status);

    // Up to four attempts, waiting 400, 800 and 1600 ms before the 2nd, 3rd and 4th, for transient
    // failures only; the last reply is returned as it is.
    template <typename T>
    static QCoro::Task<gen::Reply<T>> retry(std::function<QCoro::Task<gen::Reply<T>>()> call)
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

} // namespace services
