#pragma once

#include "services/activity/MprisNowPlaying.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace services {

// The now-playing channel of the main window: one method, "getNowPlaying", answered at once from the last
// snapshot the reader took (the empty snapshot before the first). Any other method name, letter case
// included, is not implemented.
class NowPlayingChannel
{
public:
    static inline const QString kName = QStringLiteral("talvik/now_playing");
    static inline const QString kMethod = QStringLiteral("getNowPlaying");

    explicit NowPlayingChannel(std::shared_ptr<MprisNowPlaying> reader = std::make_shared<MprisNowPlaying>());

    // The ten-entry reply, or none: not implemented.
    std::optional<QVariantMap> handle(const QString &method) const;
    // Takes a new snapshot into the cache; the channel and its reader stay alive while it runs, so closing the
    // window never waits for a player that does not answer.
    static QCoro::Task<> refresh(std::shared_ptr<NowPlayingChannel> channel);
    // A refresh, then the reply to "getNowPlaying".
    static QCoro::Task<std::optional<QVariantMap>> poll(std::shared_ptr<NowPlayingChannel> channel);

private:
    std::shared_ptr<MprisNowPlaying> m_reader;
    QVariantMap m_cached = MprisNowPlaying::emptySnapshot();
    bool m_refreshing = false;
};

} // namespace services
