#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace services {

// The now-playing snapshot of this computer's media players, read over D-Bus from their MPRIS interfaces
// ("org.mpris.MediaPlayer2.*"): the first player that plays, else the first one found.
class MprisNowPlaying
{
public:
    static constexpr int kCallTimeoutMs = 1000;
    static constexpr qint64 kMaxArtBytes = 512 * 1024;
    static constexpr int kMaxArtSide = 512;

    explicit MprisNowPlaying(QDBusConnection bus = QDBusConnection::sessionBus());

    // {"active", "playing", "appId", "title", "artist", "album", "mediaType", "art", "positionMs", "durationMs"};
    // none when no player is on the bus or the bus cannot be reached.
    QCoro::Task<std::optional<QVariantMap>> snapshot();

    // The snapshot of one player from its MPRIS properties (pure; the cover is filled in separately).
    static QVariantMap mapPlayer(const QString &busName, const QVariantMap &player, const QVariantMap &root);

    // The cover a player names as a local file, as base64 of a JPEG this program encoded from it (at most
    // kMaxArtSide pixels a side). Empty unless the path is a regular file (no link) of at most kMaxArtBytes
    // whose bytes decode as a picture: any other file a player names stays on this computer.
    static QString coverArt(const QString &path);

private:
    QCoro::Task<QString> art(QString artUrl);

    QDBusConnection m_bus;
    QString m_artUrl;
    QString m_art;
};

} // namespace services
