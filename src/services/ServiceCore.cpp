/*
 * Holds the state a session's calls share: it opens the channel on first need, builds both stubs
 * on it and swaps all three when the channel grows old. It also ends retry waits, either when
 * their timer fires or through the event loop once the core is destroyed. The token provider, ban
 * hook and clock must be set before a channel is attached.
 */
#include "services/ServiceCore.h"

#include "services/GrpcChannel.h"
#include "services/result/Result.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>
#include <QRandomGenerator>

Q_LOGGING_CATEGORY(lcTalvikService, "app.services.talvik")

namespace services {

QString makeClientId()
{
    const qint64 micros = QDateTime::currentMSecsSinceEpoch() * 1000;
    // The upper bound is exclusive, so the number runs from 0 to 2147483646.
    const quint32 random = QRandomGenerator::global()->bounded(2147483647u);
    return QString::number(micros, 16) + QLatin1Char('-') + QString::number(random, 16);
}

void ServiceCore::Wait::end()
{
    if (ended)
        return;
    // Set before resuming, because the resumed call runs right here and a second end() must not
    // resume the same handle.
    ended = true;
    timer.cancel();
    handle.resume();
}

ServiceCore::~ServiceCore()
{
    // Waits end on the loop, not inside this destructor: the call then finds the session gone.
    for (const std::weak_ptr<Wait> &weak : waits) {
        // Cancelling the timer leaves the queued call as the one way to resume; if the waiting
        // coroutine is gone by then, the weak pointer yields nothing.
        if (const auto wait = weak.lock(); wait && !wait->ended) {
            wait->timer.cancel();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (const auto held = weak.lock())
                        held->end();
                },
                Qt::QueuedConnection);
        }
    }
}

void ServiceCore::attachChannel(std::shared_ptr<grpc::ChannelInterface> channel)
{
    chat = std::make_unique<gen::ChatServiceClient>(channel, gen::CallOptions{},
        gen::ServiceClient::Interceptors{std::make_shared<AuthInterceptor>(tokenProvider, ban)});
    guild = std::make_unique<gen::GuildServiceClient>(channel, gen::CallOptions{},
        gen::ServiceClient::Interceptors{std::make_shared<AuthInterceptor>(tokenProvider, ban)});
    // Age counts from attaching, so each renewal restarts it.
    channelSinceMs = clock->nowMs();
    this->channel = std::move(channel);
}

gen::ChatServiceClient &ServiceCore::chatClient()
{
    // Needs a channel attached earlier or makeChannel set; otherwise there is no stub to return.
    if (!chat)
        openChannel();
    return *chat;
}

gen::GuildServiceClient &ServiceCore::guildClient()
{
    if (!guild)
        openChannel();
    return *guild;
}

const std::shared_ptr<grpc::ChannelInterface> &ServiceCore::openChannel()
{
    if (!channel && makeChannel)
        attachChannel(makeChannel());
    return channel;
}

void ServiceCore::freshConnect()
{
    if (channel) // none yet: the first call connects afresh anyway
        resetConnectBackoff(channel.get());
}

void ServiceCore::renewChannelIfOld()
{
    // A channel attached at 10000 ms is replaced by the first check at or after 3010000 ms.
    if (channel && makeChannel && clock->nowMs() - channelSinceMs >= kMaxConnectionAgeMs)
        attachChannel(makeChannel());
}

void ServiceCore::logLine(const QString &line)
{
    QString flat = line;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    qCInfo(lcTalvikService).noquote().nospace() << flat;
}

void ServiceCore::logFail(const QString &operation, const QString &error)
{
    logLine(QStringLiteral("[TalvikService] ") + operation + QStringLiteral(" failed: ") + error);
}

void ServiceCore::logFail(const QString &operation, const grpc::Status &status)
{
    logFail(operation, ServiceError::fromStatus(status).text());
}

bool ServiceCore::isTransient(int code)
{
    // In gRPC, 2 is unknown, 4 deadline exceeded and 14 unavailable. Others, such as 16
    // (unauthenticated), end retriedCall at once.
    switch (code) {
    case kNoGrpcCode:
    case 2:
    case 4:
    case 14:
        return true;
    default:
        return false;
    }
}

bool ServiceCore::isTransient(const grpc::Status &status)
{
    return isTransient(static_cast<int>(status.error_code()));
}

} // namespace services
