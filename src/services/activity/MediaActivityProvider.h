#pragma once

#include "services/activity/ActivityService.h"

#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace util {
class Clock;
}

namespace services {

// What the computer's current media session plays, as a "listening" or "watching" activity.
class MediaActivityProvider : public ActivityProvider
{
public:
    // The now-playing snapshot: {"active", "playing", "appId", "title", "artist", "album", "mediaType", "art",
    // "positionMs", "durationMs"}, or none when nothing plays. May throw; a failure counts as none.
    using NowPlayingSource = std::function<QCoro::Task<std::optional<QVariantMap>>()>;

    // `enabled` is asked at every poll; off, the source is not touched.
    MediaActivityProvider(std::function<bool()> enabled, NowPlayingSource source, util::Clock &clock);

    // The provider of this platform: the now-playing session of the MPRIS players on the session bus.
    static std::shared_ptr<MediaActivityProvider> forMpris(std::function<bool()> enabled, util::Clock &clock);

    QCoro::Task<std::optional<model::Activity>> poll() override;

    // None unless active and playing with a title; a value of an unexpected type gives none too.
    static std::optional<model::Activity> mapSnapshot(const std::optional<QVariantMap> &reply, qint64 nowMs);
    // How far the start worked out at two polls of one play may differ and still be the same start.
    static constexpr qint64 kStartSlackMs = 1000;
    // `now` with the start of `before` when both are the same play and their starts differ by no more than the
    // slack (the position is read a little late or early at each poll).
    static std::optional<model::Activity> steady(
        std::optional<model::Activity> now, const std::optional<model::Activity> &before);
    // Display name of a media application from its identifier.
    static QString friendlyApp(const QString &appId);

private:
    std::function<bool()> m_enabled;
    NowPlayingSource m_source;
    util::Clock &m_clock;
    std::optional<model::Activity> m_last;
};

} // namespace services
