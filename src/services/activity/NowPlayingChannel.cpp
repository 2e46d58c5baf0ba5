#include "services/activity/NowPlayingChannel.h"

namespace services {

NowPlayingChannel::NowPlayingChannel(std::shared_ptr<MprisNowPlaying> reader)
    : m_reader(std::move(reader))
{ }

std::optional<QVariantMap> NowPlayingChannel::handle(const QString &method) const
{
    if (method != kMethod)
        return std::nullopt;
    return m_cached;
}

QCoro::Task<> NowPlayingChannel::refresh(std::shared_ptr<NowPlayingChannel> channel)
{
    if (channel->m_refreshing)
        co_return; // one read at a time; the running one answers for this call too
    channel->m_refreshing = true;
    std::shared_ptr<MprisNowPlaying> reader = channel->m_reader;
    const std::optional<QVariantMap> fresh = co_await reader->snapshot();
    channel->m_refreshing = false;
    if (fresh)
        channel->m_cached = *fresh; // an unreachable bus keeps the last good snapshot
}

QCoro::Task<std::optional<QVariantMap>> NowPlayingChannel::poll(std::shared_ptr<NowPlayingChannel> channel)
{
    co_await refresh(channel);
    co_return channel->handle(kMethod);
}

} // namespace services
