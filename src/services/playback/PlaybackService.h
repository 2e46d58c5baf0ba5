#pragma once

#include "services/playback/MpvCore.h"
#include "services/playback/NowPlaying.h"
#include "services/tags/TrackTags.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;

namespace util {
class Clock;
}

namespace services {

class MpvPlayer;
class MpvVideoOutput;

// A music or round-video source that cannot be opened.
class PlaybackOpenError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Plays the one clip the user listens to or watches: voice notes, music and round videos, each on a fresh
// libmpv player, with speed, volume, mute and a ten-band equaliser. Lives on the GUI thread; mpv events are
// brought there and those of a replaced player are ignored.
class PlaybackService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasClip READ hasClip NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(double speed READ speed NOTIFY changed)
    Q_PROPERTY(QString speedLabel READ speedLabel NOTIFY changed)
    Q_PROPERTY(double volume READ volume NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionChanged)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY durationChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY positionChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(QString title READ titleText NOTIFY changed)
    Q_PROPERTY(QString artist READ artistText NOTIFY changed)
    Q_PROPERTY(int pipCorner READ pipCorner NOTIFY changed)
    Q_PROPERTY(bool pipVisible READ pipVisible NOTIFY changed)
    Q_PROPERTY(bool eqEnabled READ eqEnabled NOTIFY changed)
    Q_PROPERTY(bool eqSupported READ eqSupported NOTIFY changed)
    Q_PROPERTY(QList<double> eqGainList READ eqGainList NOTIFY changed)
    Q_PROPERTY(QObject *videoController READ videoControllerObject NOTIFY changed)

public:
    static constexpr std::array<int, 10> kEqBands = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    static constexpr qint64 kMaxTagBytes = 64 * 1024 * 1024;

    struct FetchResult
    {
        int status = 0;
        QByteArray body;
    };
    // A plain GET of a remote music file for its tags.
    using Fetcher = std::function<QCoro::Task<FetchResult>(QString url)>;

    struct Options
    {
        util::Clock *clock = nullptr; // the system clock when none
        // Appended to the player options (tests pass "ao" = "null").
        MpvCore::Options playerOptions;
        // Host whose HTTPS addresses may be played or fetched; the service host when empty.
        QString mediaHost;
        // The media side's port (a development service listens elsewhere than 443).
        int mediaPort = 443;
        // Fetches remote files for their tags; a GET over the service host when none.
        Fetcher fetch;
        // How long a round video waits for a video item to draw it before it opens without one.
        qint64 videoAttachWaitMs = 1000;
    };

    explicit PlaybackService(QObject *parent = nullptr);
    explicit PlaybackService(Options options, QObject *parent = nullptr);
    // The host and port whose HTTPS addresses may be played or fetched (the signed-in service's media side).
    void setMediaOrigin(const QString &host, int port);
    // How remote files are fetched for their tags (the signed-in session signs and fetches them).
    void setFetcher(Fetcher fetch) { m_fetch = std::move(fetch); }
    // Makes an upload's address playable (absolute on the window's media side, freshly signed when its signature
    // is missing or stale): the media side serves signed addresses only.
    using Signer = std::function<QCoro::Task<QString>(QString pathOrUrl)>;
    void setSigner(Signer sign) { m_sign = std::move(sign); }
    ~PlaybackService() override;

    // Called when a clip has played to its end; it starts the next clip or calls stop().
    std::function<void(std::shared_ptr<const NowPlaying>)> onCompleted;

    QCoro::Task<> playVoice(QString chatId, const model::Message &message, QString title);
    // Both throw PlaybackOpenError when the source cannot be opened.
    QCoro::Task<> playCircle(QString chatId, const model::Message &message, QString title);
    QCoro::Task<> playMusic(
        QString chatId, const model::Message &message, const model::MediaFile &file, QString source, QString title);

    Q_INVOKABLE void stop();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void toggle();
    void seekTo(std::chrono::milliseconds position);
    Q_INVOKABLE void seekFraction(double fraction);

    Q_INVOKABLE void setSpeed(double speed);
    Q_INVOKABLE void toggleSpeed();
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void toggleMuted();
    Q_INVOKABLE void setPipCorner(int corner);
    Q_INVOKABLE void setEqEnabled(bool enabled);
    Q_INVOKABLE void setEqGain(int band, double gain);
    Q_INVOKABLE void setEqPreset(const QList<double> &gains);

    std::shared_ptr<const NowPlaying> nowPlaying() const { return m_nowPlaying; }
    bool hasClip() const { return m_nowPlaying != nullptr; }
    bool playing() const { return m_playing; }
    double speed() const { return m_speed; }
    QString speedLabel() const;
    double volume() const { return m_volume; }
    bool muted() const { return m_muted; }
    std::chrono::milliseconds position() const { return m_position; }
    std::chrono::milliseconds duration() const { return m_duration; }
    qint64 positionMs() const { return m_position.count(); }
    qint64 durationMs() const { return m_duration.count(); }
    double fraction() const;
    bool buffering() const { return m_buffering; }
    std::optional<QString> title() const { return m_title; }
    std::optional<QString> artist() const { return m_artist; }
    QString titleText() const { return m_title.value_or(QString()); }
    QString artistText() const { return m_artist.value_or(QString()); }
    int pipCorner() const { return m_pipCorner; }
    bool pipVisible() const;
    bool eqEnabled() const { return m_eqEnabled; }
    std::array<double, 10> eqGains() const { return m_eqGains; }
    QList<double> eqGainList() const { return QList<double>(m_eqGains.begin(), m_eqGains.end()); }
    bool eqSupported() const { return m_eqSupported; }
    MpvVideoOutput *videoController() const { return m_videoController.get(); }
    // The players of the current clip (a voice note's, or music's and round videos'), or null.
    MpvPlayer *voicePlayer() const { return m_voicePlayer.get(); }
    MpvPlayer *mediaPlayer() const { return m_mediaPlayer.get(); }
    QObject *videoControllerObject() const;

    bool isCurrent(const model::Message &message) const;
    bool isCurrentFile(const model::Message &message, const model::MediaFile &file) const;
    static bool sameClip(const model::Message &a, const model::Message &b);

    // Cached tags of a music file; none while they are being read (listeners are told when they arrive).
    std::optional<TrackTags> trackTags(const model::MediaFile &file, const QString &source);

    void mountCircle(const model::Message &message);
    void unmountCircle(const model::Message &message);

    // The "af" filter text for a switch and gains: empty when off or when no band is active.
    static QString eqFilterText(bool enabled, const std::array<double, 10> &gains);
    // The share link of the current setting (util::eqShareText).
    QString eqShareText() const;

    void dispose();

signals:
    void changed();
    void positionChanged();
    void durationChanged();
    void bufferingChanged();

private:
    // Players go on the next loop pass: one may be replaced from inside its own event.
    struct LaterDelete
    {
        void operator()(QObject *object) const;
    };
    using PlayerPtr = std::unique_ptr<MpvPlayer, LaterDelete>;

    struct Mount
    {
        int count = 0;
        model::Message message;
    };

    QCoro::Task<> startMk(std::shared_ptr<NowPlaying> clip, QString source, QString durationText);
    void finish();
    void stopEngines();
    void applyVolume();
    void applyEq();
    QCoro::Task<> checkEq(QPointer<MpvPlayer> player, QString filter);
    QCoro::Task<> readMetadata(QPointer<MpvPlayer> player);
    QCoro::Task<> loadTags(QString key, model::MediaFile file, QString source);
    bool sourceAllowed(const QString &source) const;
    // Where a note is played from: its file on this device, else its upload on this window's media side.
    QString noteSource(const std::optional<QString> &url, const QString &path) const;
    QCoro::Task<QString> playable(QString source) const;
    MpvCore::Options playerOptions(bool video) const;
    void setPosition(std::chrono::milliseconds position);
    void setDuration(std::chrono::milliseconds duration);
    void setBuffering(bool buffering);
    bool sameAsPlaying(const model::Message &message, const model::Message *origin) const;

    util::Clock &m_clock;
    MpvCore::Options m_extraOptions;
    QString m_mediaHost;
    int m_mediaPort = 443;
    Fetcher m_fetch;
    Signer m_sign;
    qint64 m_videoAttachWaitMs;

    std::shared_ptr<const NowPlaying> m_nowPlaying;
    bool m_playing = false;
    double m_speed = 1.0;
    double m_toggleSpeed = 2.0;
    double m_volume = 1.0;
    bool m_muted = false;
    std::chrono::milliseconds m_position{0};
    std::chrono::milliseconds m_duration{0};
    bool m_buffering = false;
    int m_pipCorner = 3;
    std::optional<QString> m_title;
    std::optional<QString> m_artist;
    PlayerPtr m_voicePlayer;
    PlayerPtr m_mediaPlayer;
    std::unique_ptr<MpvVideoOutput> m_videoController;
    QList<QMetaObject::Connection> m_subscriptions;
    bool m_finished = false;
    QHash<const model::Message *, Mount> m_mounts;
    QHash<QString, TrackTags> m_tagCache;
    QSet<QString> m_tagsLoading;
    bool m_eqEnabled = false;
    std::array<double, 10> m_eqGains{};
    bool m_eqSupported = true;
    quint64 m_eqGeneration = 0;
    QNetworkAccessManager *m_network = nullptr;
};

} // namespace services
