#pragma once

#include "gen/ServiceClients.h"
#include "services/AuthInterceptor.h"
#include "services/ServiceErrors.h"
#include "services/TalvikCallbacks.h"
#include "util/Clock.h"

#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QString>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcTalvikService)

namespace services {

// A new random client id: microseconds since the epoch and a random number, both lower-case hex.
QString makeClientId();

// What every operation of one session shares: the two stubs, the client id, the callbacks, the
// signed-in user, the clock of its delays and the hooks into the encrypted-text opener. Owned by
// the ServerSession through a shared pointer; operations hold it weakly and stop when it is gone.
struct ServiceCore
{
    // A retry wait of one of the session's calls: it ends when its time is up or, on the loop, when the
    // session goes, so no call waits on the clock for a session that is gone.
    struct Wait
    {
        std::coroutine_handle<> handle;
        util::TimerHandle timer;
        bool ended = false;
        void end();
    };

    ServiceCore() = default;
    ~ServiceCore();
    ServiceCore(const ServiceCore &) = delete;
    ServiceCore &operator=(const ServiceCore &) = delete;

    // The two stubs, built with the channel at the first call that needs them (chatClient(), guildClient()).
    std::unique_ptr<gen::ChatServiceClient> chat;
    std::unique_ptr<gen::GuildServiceClient> guild;
    gen::ChatServiceClient &chatClient();
    gen::GuildServiceClient &guildClient();
    TokenProvider tokenProvider;
    TalvikCallbacks callbacks;
    QString clientId;
    QString myUserId;
    util::Clock *clock = &util::Clock::system();

    // Opens the encrypted texts of a history page in place (set by the session; may be empty).
    std::function<QCoro::Task<void>(std::vector<model::Message> *messages)> decryptList;
    // The text this device opened earlier for an encrypted message, if it kept one (may be empty).
    std::function<QCoro::Task<std::optional<QString>>(QString messageId, QString ciphertext)> openedText;

    // The channel under both stubs, opened by `makeChannel` at the first call: a start that calls nothing
    // (signed out on the sign-in card) opens none. gRPC C++ has no client-side limit on a connection's age (its
    // max-connection-age argument is server-only, the client's idle time-out covers idle time only), so
    // the session opens a new channel for new calls once the current one is kMaxConnectionAgeMs old;
    // calls in flight finish on the old one. Without `makeChannel` the channel is never renewed.
    std::function<std::shared_ptr<grpc::ChannelInterface>()> makeChannel;
    std::shared_ptr<const PermanentBan> ban;
    qint64 channelSinceMs = 0;
    // Builds both stubs on `channel`, each with its own AuthInterceptor on the token provider and ban hook.
    void attachChannel(std::shared_ptr<grpc::ChannelInterface> channel);
    void renewChannelIfOld();
    // The channel, opened now when it is not yet (null only without one and without `makeChannel`).
    const std::shared_ptr<grpc::ChannelInterface> &openChannel();
    // The current channel tries a fresh connect at once instead of waiting out gRPC's back-off.
    void freshConnect();
    std::shared_ptr<grpc::ChannelInterface> channel;
    static constexpr qint64 kMaxConnectionAgeMs = 3000 * 1000;

    // One console line of the server client (newlines in error texts flattened).
    static void logLine(const QString &line);
    // "[TalvikService] <operation> failed: <error>" on one line.
    static void logFail(const QString &operation, const QString &error);
    static void logFail(const QString &operation, const grpc::Status &status);

    // Whether a failed read is worth another attempt: codes 2, 4 and 14, and failures without a code.
    static bool isTransient(int code);
    static bool isTransient(const grpc::Status &status);

    std::vector<std::weak_ptr<Wait>> waits; // pruned as they end

    static constexpr int kRetryAttempts = 4;
    static constexpr qint64 kFirstRetryDelayMs = 400;
    static constexpr qint64 kMaxRetryDelayMs = 5000;
};

} // namespace services
