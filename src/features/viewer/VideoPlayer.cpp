/*
 * Plays one video at a time on an mpv player made afresh for each start. A start tears down the
 * old player, resolves and checks the address, creates the player and its output, wires the
 * player's signals into cached state and opens the source. A generation counter, raised by start
 * and stop, tells code resuming after a wait that its run is over. A server source that fails gets
 * one more attempt through a newly signed address.
 */
#include "features/viewer/VideoPlayer.h"

#include "services/desktop/ScreenAwake.h"
#include "services/playback/MediaEngine.h"
#include "services/playback/MpvPlayer.h"
#include "services/playback/MpvVideoOutput.h"
#include "state/Detach.h"
#include "state/media/ViewerState.h"

#include <QUrl>
#include <QWindow>

#include <cmath>

namespace viewer {

namespace {

// "Копировать кадр" answers at once: a frame the engine does not give by then is reported as not copied.
constexpr int kFrameCopyWaitMs = 500;

QList<QPair<QByteArray, QByteArray>> &testOptions()
{
    static QList<QPair<QByteArray, QByteArray>> options;
    return options;
}

// Rounds to whole milliseconds, so 1.2346 gives 1235; NaN, infinity, zero and negative values
// become 0.
qint64 toMs(double seconds)
{
    return std::isfinite(seconds) && seconds > 0 ? qint64(std::llround(seconds * 1000)) : 0;
}

} // namespace

void VideoPlayer::setTestOptions(QList<QPair<QByteArray, QByteArray>> options)
{
    testOptions() = std::move(options);
}

VideoPlayer::VideoPlayer(QObject *parent)
    : QObject(parent)
    , m_awake(std::make_unique<services::ScreenAwake>(QStringLiteral("Видео")))
{ }

VideoPlayer::~VideoPlayer()
{
    stop();
}

void VideoPlayer::setViewer(state::ViewerState *viewer)
{
    if (m_viewer == viewer)
        return;
    m_viewer = viewer;
    emit viewerChanged();
}

QObject *VideoPlayer::outputObject() const
{
    return m_output.get();
}

int VideoPlayer::videoWidth() const
{
    return m_player ? m_player->videoSize().width() : 0;
}

int VideoPlayer::videoHeight() const
{
    return m_player ? m_player->videoSize().height() : 0;
}

bool VideoPlayer::keepsAwake() const
{
    return m_awake->held();
}

// Depends on m_fromServer, so that flag must be set before the call. A local source has to be an
// absolute path or a file URL; a server source has to share scheme, host and port with the upload
// base and carry no user info.
bool VideoPlayer::allowed(const QString &source) const
{
    if (source.isEmpty())
        return false;
    if (!m_fromServer)
        return source.startsWith(QLatin1Char('/')) || QUrl(source).isLocalFile();
    // A server file plays only from the service's own HTTPS address.
    const state::MediaAddresses *addresses = m_viewer ? m_viewer->addresses() : nullptr;
    if (!addresses)
        return false;
    const QUrl base(addresses->absoluteUploadUrl(QStringLiteral("/")));
    // Strict parsing turns a malformed address into an invalid one instead of letting Qt repair
    // it.
    const QUrl url(source, QUrl::StrictMode);
    return url.isValid() && url.scheme() == base.scheme() && url.host() == base.host() && url.port() == base.port()
        && url.userInfo().isEmpty();
}

void VideoPlayer::start(
    const QString &url, const QString &path, bool playing, qint64 resumeMs, double rate, double volumePercent)
{
    state::detach(startTask(url, path, playing, resumeMs, rate, volumePercent), QStringLiteral("Video"));
}

QCoro::Task<> VideoPlayer::startTask(
    QString url, QString path, bool playing, qint64 resumeMs, double rate, double volume)
{
    // stop() raises the generation too; the raise after it gives this run its own number, which a
    // later start or stop makes stale.
    stop();
    const quint64 generation = ++m_generation;
    m_rate = rate;
    m_volume = volume;
    // Only a negative value means no resume: 0 is kept as a position, so the seek, and the pause
    // for a video that should not play, still happen.
    m_resumeMs = resumeMs >= 0 ? std::optional<qint64>(resumeMs) : std::nullopt;
    m_resumePlaying = playing;
    m_resumed = false;
    m_retried = false;
    m_url = url;
    m_fromServer = !url.isEmpty();
    QString source = m_fromServer ? url : path;
    QPointer self(this);
    if (m_fromServer) {
        // Without addresses the raw url stays in source, and allowed() then refuses it.
        const state::MediaAddresses *addresses = m_viewer ? m_viewer->addresses() : nullptr;
        if (addresses) {
            QString playable = co_await addresses->playableMediaUrl(url);
            // The object may be destroyed during the wait, so self is tested before a member is
            // read.
            if (!self || generation != m_generation)
                co_return;
            source = std::move(playable);
        }
    }
    if (!allowed(source))
        co_return; // no usable source: the page keeps its poster
    services::ensureMediaEngine();
    services::MpvCore::Options options = {
        {"config", "no"},
        {"terminal", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"msg-level", "all=error"},
        {"keep-open", "yes"},
        {"demuxer-lavf-o", "protocol_whitelist=[tcp,tls,file,http,https,crypto]"},
        {"vo", "libmpv"},
        {"pause", playing ? "no" : "yes"},
    };
    options += testOptions();
    m_player = services::MpvPlayer::create(options);
    if (!m_player)
        co_return;
    m_output = std::make_unique<services::MpvVideoOutput>(m_player->core());
    m_source = source;
    services::MpvPlayer *player = m_player.get();
    // These connections name this object as receiver, which lets stop() cut them with one
    // disconnect.
    connect(player, &services::MpvPlayer::playingChanged, this, [this](bool on) {
        setPlaying(on);
        emit activity();
    });
    connect(player, &services::MpvPlayer::positionChanged, this, [this](double s) {
        m_positionMs = toMs(s);
        emit positionChanged();
    });
    connect(player, &services::MpvPlayer::durationChanged, this, [this, player](double s) {
        m_durationMs = toMs(s);
        emit positionChanged();
        emit stateChanged();
        // A resume of 90000 ms seeks to 90.0 s here, not at open, because the length has to be
        // known. Later length reports do not seek again unless reopenFresh() has cleared
        // m_resumed.
        if (m_durationMs > 0 && m_resumeMs && !m_resumed) {
            m_resumed = true; // once per page, at the first known length
            player->seek(double(*m_resumeMs) / 1000.0);
            if (!m_resumePlaying)
                player->setPaused(true);
        }
    });
    connect(player, &services::MpvPlayer::bufferChanged, this, [this](double s) {
        m_bufferMs = toMs(s);
        emit positionChanged();
    });
    connect(player, &services::MpvPlayer::bufferingChanged, this, [this](bool on) {
        if (on == m_buffering)
            return;
        m_buffering = on;
        emit stateChanged();
    });
    connect(player, &services::MpvPlayer::videoSizeChanged, this, &VideoPlayer::stateChanged);
    connect(player, &services::MpvPlayer::eofReachedChanged, this, [this](bool reached) {
        if (reached == m_completed)
            return;
        m_completed = reached;
        emit stateChanged();
        if (reached)
            emit activity();
    });
    // A failure can show up both here and as a false result of open() below. Whichever comes first
    // sets m_retried, so the address is signed again once per start.
    connect(player, &services::MpvPlayer::failed, this, [this](const QString &) {
        if (m_fromServer && !m_retried)
            state::detach(reopenFresh(), QStringLiteral("Video"));
    });
    // Sent after the output and the source are set, because the properties for both are read again
    // on this signal.
    emit startedChanged();
    player->setSpeed(m_rate);
    player->setVolume(m_volume);
    QPointer guard(player);
    const bool opened = co_await player->open(source);
    if (!self || !guard || generation != m_generation)
        co_return;
    if (!opened && m_fromServer && !m_retried) {
        co_await reopenFresh();
        co_return;
    }
    // stop() left buffering on at the head of this run. It ends here also when open() failed and
    // no retry applies.
    m_buffering = false;
    emit stateChanged();
}

QCoro::Task<> VideoPlayer::reopenFresh()
{
    // The service refused the address (an expired or revoked signature): one fresh signature, from where it was.
    m_retried = true;
    const state::MediaAddresses *addresses = m_viewer ? m_viewer->addresses() : nullptr;
    if (!addresses || !m_player)
        co_return;
    const quint64 generation = m_generation;
    // Read before the wait, while it still holds the place where playback broke off.
    const qint64 at = m_positionMs;
    QPointer self(this);
    QString fresh = co_await addresses->resignedMediaUrl(m_url);
    if (!self || generation != m_generation || !m_player || !allowed(fresh))
        co_return;
    m_source = fresh;
    // Arms the one-time resume again for the duration handler: a break at 42000 ms seeks back to
    // 42.0 s, paused if the video was not playing. At position 0 an earlier resume that was not
    // applied yet stays in force.
    if (at > 0) {
        m_resumeMs = at;
        m_resumed = false;
        m_resumePlaying = m_playing;
    }
    services::MpvPlayer *player = m_player.get();
    QPointer guard(player);
    co_await player->open(fresh);
    if (self && guard) {
        m_buffering = false;
        emit stateChanged();
    }
}

// Follows the player's reports, so the flag and the hold on the display change together.
void VideoPlayer::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    m_awake->setHeld(playing);
    emit stateChanged();
}

void VideoPlayer::toggle()
{
    if (!m_player)
        return;
    // With keep-open the file stays loaded at its end, so playing again takes a seek to 0 before
    // the pause is lifted.
    if (m_completed && !m_playing) {
        m_player->seek(0);
        m_player->setPaused(false);
        return;
    }
    // The playing flag is passed as the paused value, which flips the state; m_playing itself
    // changes when the player reports back.
    m_player->setPaused(m_playing);
}

void VideoPlayer::play()
{
    if (m_player)
        m_player->setPaused(false);
}

void VideoPlayer::pause()
{
    if (m_player)
        m_player->setPaused(true);
}

void VideoPlayer::seek(qint64 ms)
{
    if (!m_player)
        return;
    // The new position is published before the player confirms it, so the view follows at once. A
    // request of -500 becomes 0.
    m_positionMs = std::max<qint64>(0, ms);
    emit positionChanged();
    m_player->seek(double(m_positionMs) / 1000.0);
    emit activity();
}

void VideoPlayer::setRate(double rate)
{
    // Kept without a player too, but the next start replaces it with its own argument.
    m_rate = rate;
    if (m_player)
        m_player->setSpeed(rate);
    emit stateChanged();
}

void VideoPlayer::setVolume(double percent)
{
    m_volume = percent;
    if (m_player)
        m_player->setVolume(percent);
    emit stateChanged();
}

qint64 VideoPlayer::droppedFrames() const
{
    return m_player ? m_player->droppedFrames() : 0;
}

QByteArray VideoPlayer::copyFrame() const
{
    // The page takes the frame at once; a core that is stuck gives none rather than stopping the window.
    return m_player ? m_player->screenshotPngWithin(kFrameCopyWaitMs) : QByteArray();
}

void VideoPlayer::windowVisibility(int visibility)
{
    if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
        pause();
}

void VideoPlayer::stop()
{
    // Makes a pending startTask or reopenFresh give up at its next check.
    ++m_generation;
    m_awake->setHeld(false);
    const bool had = m_player != nullptr;
    // The output was built on this player's core, so it goes before the player.
    m_output.reset();
    if (m_player) {
        // Cut before halt(), so nothing the player emits while halting reaches the handlers of
        // this object.
        m_player->disconnect(this);
        m_player->halt();
        m_player.release()->deleteLater(); // may be inside one of its own events
    }
    m_playing = false;
    m_completed = false;
    m_buffering = true;
    m_positionMs = 0;
    m_durationMs = 0;
    m_bufferMs = 0;
    // Sent after all fields are reset, and only if a player existed, so the stop at the head of a
    // first start is silent.
    if (had) {
        emit startedChanged();
        emit stateChanged();
        emit positionChanged();
    }
}

} // namespace viewer
