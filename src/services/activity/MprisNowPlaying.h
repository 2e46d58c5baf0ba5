#pragma once

#include <QDBusConnection>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>

namespace services {

// The now-playing snapshot of this computer's media players, read over D-Bus from their MPRIS interfaces
// ("org.mpris.MediaPlayer2.*"): playerctld when it runs (it follows the player in use), else the player that
// most recently started playing, else the first paused one. Every call has its own time-out, so a player
// that never answers costs at most that long and never holds anything else up.
class MprisNowPlaying
{
public:
    static constexpr int kCallTimeoutMs = 1000;
    static constexpr qint64 kMaxArtBytes = 2'000'000;
    static constexpr int kMaxArtSide = 512;
    static inline const QString kPlayerctld = QStringLiteral("org.mpris.MediaPlayer2.playerctld");

    explicit MprisNowPlaying(QDBusConnection bus = QDBusConnection::sessionBus());

    // Always the ten keys {"active", "appId", "title", "artist", "album", "mediaType", "art", "positionMs",
    // "durationMs", "playing"}; "active" is false without a player or a title. None only when the bus cannot be
    // reached. The cover belongs to the snapshot's own track: a track whose cover cannot be read, or no player,
    // gives an empty "art", never an earlier track's.
    QCoro::Task<std::optional<QVariantMap>> snapshot();
    // The snapshot with nothing playing.
    static QVariantMap emptySnapshot();

    // The snapshot of one player from its MPRIS properties (pure; the cover is filled in separately).
    static QVariantMap mapPlayer(const QString &busName, const QVariantMap &player, const QVariantMap &root);

    // The cover a player names as a local file, as base64 of a JPEG this program encoded from it (at most
    // kMaxArtSide pixels a side). Empty unless the path is a regular file (no link) of at most kMaxArtBytes
    // whose bytes decode as a picture: any other file a player names stays on this computer.
    static QString coverArt(const QString &path);

private:
    QCoro::Task<QString> art(QStringList key, QString artUrl);

    QDBusConnection m_bus;
    QStringList m_coverKey; // title, artist and cover address of the track whose cover m_art is
    QString m_art;
    QHash<QString, quint64> m_playingSince; // players seen playing, by when they started (a counter)
    quint64 m_playStarts = 0;
};

} // namespace services
