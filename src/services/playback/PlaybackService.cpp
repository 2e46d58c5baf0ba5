/*
 * Plays one clip at a time, each on a newly created MpvPlayer: voice notes in one slot, circles
 * and music in the other. A start stops the previous engine, announces the clip, connects the
 * player's signals, resolves and checks the address, opens it, then applies the stored speed and
 * volume. The starts are coroutines, so after a wait they go on only if the service lives and
 * their player still fills its slot. Position, duration, equaliser and tag state is kept here and
 * announced through signals, and the equaliser and tag work runs in detached tasks that apply the
 * same kind of check.
 */
#include "services/playback/PlaybackService.h"

#include "models/MediaUrl.h"
#include "services/http/OriginPolicy.h"
#include "services/playback/CoverSourceIo.h"
#include "services/playback/MediaEngine.h"
#include "services/playback/MpvPlayer.h"
#include "services/playback/MpvVideoOutput.h"
#include "util/Clock.h"
#include "util/ClockSleep.h"
#include "util/EqShare.h"
#include "util/ServiceHost.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>
#include <coroutine>

namespace services {

using std::chrono::milliseconds;

namespace {

constexpr double kMinSpeed = 0.5;
constexpr double kMaxSpeed = 2.0;
constexpr double kMaxGain = util::kEqMaxGain;
constexpr int kMetadataTries = 10;
constexpr qint64 kMetadataGapMs = 200;

milliseconds fromSeconds(double seconds)
{
    // Tested before rounding, because llround() has no defined result for NaN or infinity; 1.5 s
    // becomes 1500 ms.
    if (!std::isfinite(seconds) || seconds < 0)
        return milliseconds(0);
    return milliseconds(qint64(std::llround(seconds * 1000.0)));
}

QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// Resumes when a video item draws the output or after `ms`, whichever comes first.
struct AttachWait
{
    // Shared rather than kept in the awaiter, because the signal connection and the timer each
    // hold a copy of the callback and either may run first.
    struct State
    {
        std::coroutine_handle<> waiting;
        bool done = false;
        QMetaObject::Connection connection;
        util::TimerHandle timer;
    };
    MpvVideoOutput *output;
    util::Clock &clock;
    qint64 ms;
    std::shared_ptr<State> state;

    // No suspension when an item already draws the output or the wait is zero or negative.
    bool await_ready() const { return output->attached() || ms <= 0; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        state = std::make_shared<State>();
        state->waiting = waiting;
        auto fire = [s = state] {
            if (s->done)
                return;
            // The first of signal and timer wins. The other is torn down before resume(), since
            // the coroutine may run to its end inside that call and destroy this awaiter.
            s->done = true;
            QObject::disconnect(s->connection);
            s->timer.cancel();
            s->waiting.resume();
        };
        // The connection ends with the output. If stopEngines() frees the output during the wait,
        // the timer still resumes the coroutine, which then sees that it was replaced.
        state->connection = QObject::connect(output, &MpvVideoOutput::attachedChanged, output, fire);
        state->timer = clock.after(ms, nullptr, fire);
    }
    void await_resume() const noexcept { }
};

// Runs a task to its end without an owner; every such task here catches its own failures.
void detach(QCoro::Task<> task)
{
    (void)task;
}

bool hasText(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

void PlaybackService::LaterDelete::operator()(QObject *object) const
{
    // Deferred, so that a player can be dropped from inside one of its own signals, as when
    // endOfFile leads through finish() to stop().
    object->deleteLater();
}

PlaybackService::PlaybackService(QObject *parent)
    : PlaybackService(Options(), parent)
{ }

PlaybackService::PlaybackService(Options options, QObject *parent)
    : QObject(parent)
    , m_clock(options.clock ? *options.clock : util::Clock::system())
    , m_extraOptions(std::move(options.playerOptions))
    , m_mediaHost(options.mediaHost.isEmpty() ? util::talvikGrpcHost() : options.mediaHost)
    , m_mediaPort(options.mediaPort)
    , m_fetch(std::move(options.fetch))
    , m_videoAttachWaitMs(options.videoAttachWaitMs)
{ }

PlaybackService::~PlaybackService()
{
    stopEngines();
}

MpvCore::Options PlaybackService::playerOptions(bool video) const
{
    // No user configuration, scripts or downloader hooks: a clip address is only ever opened as a media file.
    MpvCore::Options options = {
        {"config", "no"},
        {"terminal", "no"},
        {"load-scripts", "no"},
        {"ytdl", "no"},
        {"osc", "no"},
        {"load-stats-overlay", "no"},
        {"load-osd-console", "no"},
        {"load-auto-profiles", "no"},
        {"input-default-bindings", "no"},
        {"msg-level", "all=error"},
        {"demuxer-max-bytes", "33554432"},
        {"demuxer-lavf-o", "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]"},
        {"vo", video ? "libmpv" : "null"},
    };
    // Voice notes select no video track; music shares the video setup with circles because
    // startMk() starts both.
    if (!video)
        options.push_back({"vid", "no"});
    options += m_extraOptions;
    return options;
}

// Local files, and HTTPS addresses of the service host only: a message can never make the client open
// another host's address or one of mpv's own protocols.
void PlaybackService::setMediaOrigin(const QString &host, int port)
{
    // An empty host changes nothing, not even the port, so host and port are replaced only as a
    // pair.
    if (host.isEmpty())
        return;
    m_mediaHost = host;
    m_mediaPort = port;
}

bool PlaybackService::sourceAllowed(const QString &source) const
{
    if (source.isEmpty())
        return false;
    // A leading slash marks a local path and is accepted before any URL parsing.
    if (source.startsWith(QLatin1Char('/')))
        return true;
    const QUrl url(source, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("file"))
        return url.isLocalFile();
    // An address without a port counts as 443, so it matches only while m_mediaPort is 443. The
    // host compares without case, and an address carrying user info is refused.
    return url.scheme() == QLatin1String("https") && url.userInfo().isEmpty()
        && url.host().compare(m_mediaHost, Qt::CaseInsensitive) == 0 && url.port(443) == m_mediaPort;
}

// Picks the address to open for a note. The path is kept unless it is a remote address and url is
// a server-relative path; a url starting with "//" is not one, because it would name a host of its
// own.
QString PlaybackService::noteSource(const std::optional<QString> &url, const QString &path) const
{
    // A received note's address was made with the built-in host; the window may talk to another one.
    if (!path.contains(QLatin1String("://")) || path.startsWith(QLatin1String("file:")) || !hasText(url)
        || !url->startsWith(u'/') || url->startsWith(QLatin1String("//")))
        return path;
    if (m_sign)
        return *url; // made absolute by the signer
    if (m_mediaHost.isEmpty())
        return path;
    QUrl address;
    address.setScheme(QStringLiteral("https"));
    address.setHost(m_mediaHost);
    // The default port is left out: with port 8443 the text ":8443" follows the host before
    // "/media/7", with 443 nothing does.
    if (m_mediaPort != 443)
        address.setPort(m_mediaPort);
    return address.toString() + *url;
}

// Asks the signer for a usable address, but only for "/media/" sources that are server-relative or
// carry a scheme other than "file:". Other sources come back unchanged, and so does one for which
// the signer returns an empty text.
QCoro::Task<QString> PlaybackService::playable(QString source) const
{
    if (!m_sign || !source.contains(QLatin1String("/media/")) || source.startsWith(QLatin1String("file:"))
        || (!source.startsWith(u'/') && !source.contains(QLatin1String("://"))))
        co_return source;
    QCoro::Task<QString> sign = m_sign(source);
    const QString signedSource = co_await std::move(sign);
    co_return signedSource.isEmpty() ? source : signedSource;
}

// Does nothing, and leaves the current clip playing, when the message has no voice path. The
// message reference is read only before the first co_await, because the caller's object may be
// gone once the coroutine resumes; its address is kept purely for comparison.
QCoro::Task<> PlaybackService::playVoice(QString chatId, const model::Message &message, QString title)
{
    if (!message.voice || !hasText(message.voice->path))
        co_return;
    const QString path = noteSource(message.voice->url, *message.voice->path);
    // Comes before the new state is set: it disconnects the old player, whose late signals could
    // otherwise move the new clip's position.
    stopEngines();
    auto clip = std::make_shared<NowPlaying>();
    *clip = NowPlaying{chatId, message, std::nullopt, PlaybackKind::Voice, title, &message, nullptr};
    m_nowPlaying = clip;
    m_playing = true;
    m_finished = false;
    setPosition(milliseconds(0));
    // The length written in the message serves until the engine reports a positive one of its own.
    setDuration(parseClipDur(message.voice->dur));
    emit changed();

    ensureMediaEngine();
    PlayerPtr created(MpvPlayer::create(playerOptions(false)).release());
    // The clip has been announced already, so stop() is needed to withdraw it.
    if (!created) {
        stop();
        co_return;
    }
    MpvPlayer *player = created.get();
    m_voicePlayer = std::move(created);
    // True while this player still fills the slot; a later start or a stop makes it false.
    auto current = [this, player] { return m_voicePlayer.get() == player; };
    m_subscriptions = {
        connect(player, &MpvPlayer::positionChanged, this,
            [this, current](double s) {
                if (current())
                    setPosition(fromSeconds(s));
            }),
        connect(player, &MpvPlayer::durationChanged, this,
            [this, current](double s) {
                if (current() && s > 0)
                    setDuration(fromSeconds(s));
            }),
        connect(player, &MpvPlayer::endOfFile, this,
            [this, current] {
                if (current())
                    finish();
            }),
        connect(player, &MpvPlayer::playingChanged, this,
            [this, current](bool playing) {
                if (!current())
                    return;
                m_playing = playing;
                emit changed();
            }),
        connect(player, &MpvPlayer::failed, this,
            [this, current](const QString &) {
                if (current())
                    stop();
            }),
    };

    QPointer self(this);
    QPointer guard(player);
    QCoro::Task<QString> resolve = playable(path);
    const QString source = co_await std::move(resolve);
    // The order matters: current() reads members of this, so self is tested first. The guard is
    // needed besides the pointer comparison, because a new player may be allocated at a deleted
    // one's address.
    if (!self || !guard || !current())
        co_return;
    bool opened = false;
    // A refused source leaves opened false and so takes the same path as a file that cannot be
    // opened.
    if (sourceAllowed(source))
        opened = co_await player->open(source);
    if (!self || !guard || !current())
        co_return;
    if (!opened) {
        stop();
        co_return;
    }
    // A new player knows nothing of the stored settings, so they are handed over once the file is
    // loaded.
    player->setSpeed(m_speed);
    applyVolume();
}

QCoro::Task<> PlaybackService::playCircle(QString chatId, const model::Message &message, QString title)
{
    // Without a circle path nothing is touched and the current clip plays on.
    if (!message.circle || !hasText(message.circle->path))
        co_return;
    auto clip = std::make_shared<NowPlaying>();
    *clip = NowPlaying{chatId, message, std::nullopt, PlaybackKind::Circle, title, &message, nullptr};
    co_await startMk(std::move(clip), noteSource(message.circle->url, *message.circle->path), message.circle->dur);
}

QCoro::Task<> PlaybackService::playMusic(
    QString chatId, const model::Message &message, const model::MediaFile &file, QString source, QString title)
{
    auto clip = std::make_shared<NowPlaying>();
    *clip = NowPlaying{chatId, message, file, PlaybackKind::Music, title, &message, &file};
    co_await startMk(std::move(clip), std::move(source), file.dur);
}

// Common start for circles and music. Where playVoice() ends quietly with stop(), a failure here
// throws PlaybackOpenError and leaves the clip set, so whoever awaits the task decides what
// follows. A start that was replaced or stopped meanwhile returns without an error.
QCoro::Task<> PlaybackService::startMk(std::shared_ptr<NowPlaying> clip, QString source, QString durationText)
{
    ensureMediaEngine();
    stopEngines();
    const PlaybackKind kind = clip->kind;
    m_nowPlaying = std::move(clip);
    m_playing = true;
    m_finished = false;
    m_title.reset();
    m_artist.reset();
    setPosition(milliseconds(0));
    setDuration(parseClipDur(durationText));
    emit changed();

    PlayerPtr created(MpvPlayer::create(playerOptions(true)).release());
    if (!created)
        throw PlaybackOpenError("the media engine cannot start");
    MpvPlayer *player = created.get();
    m_mediaPlayer = std::move(created);
    m_videoController = std::make_unique<MpvVideoOutput>(player->core());
    auto current = [this, player] { return m_mediaPlayer.get() == player; };
    m_subscriptions = {
        connect(player, &MpvPlayer::positionChanged, this,
            [this, current](double s) {
                if (current())
                    setPosition(fromSeconds(s));
            }),
        connect(player, &MpvPlayer::durationChanged, this,
            [this, current](double s) {
                if (current() && s > 0)
                    setDuration(fromSeconds(s));
            }),
        connect(player, &MpvPlayer::endOfFile, this,
            [this, current] {
                if (current())
                    finish();
            }),
        connect(player, &MpvPlayer::bufferingChanged, this,
            [this, current](bool buffering) {
                if (current())
                    setBuffering(buffering);
            }),
    };

    // Shown as buffering from the start, until the engine reports otherwise or stop() clears it.
    setBuffering(true);
    QPointer self(this);
    QPointer guard(player);
    // The earlier changed() went out before the video output existed; the one below lets an item
    // find the output and attach to it.
    if (kind == PlaybackKind::Circle) {
        // mpv sets its video up as the file opens and needs the item's render context by then.
        emit changed();
        // The wait is bounded: if no item attaches within m_videoAttachWaitMs, the file is opened
        // all the same.
        AttachWait attach{m_videoController.get(), m_clock, m_videoAttachWaitMs, {}};
        co_await attach;
        if (!self || !guard || !current())
            co_return;
    }
    QCoro::Task<QString> resolve = playable(std::move(source));
    const QString address = co_await std::move(resolve);
    if (!self || !guard || !current())
        co_return;
    bool opened = false;
    if (sourceAllowed(address))
        opened = co_await player->open(address);
    if (!self || !guard || !current())
        co_return; // replaced or stopped meanwhile: nothing to report
    if (!opened)
        throw PlaybackOpenError("cannot open the clip");
    player->setSpeed(m_speed);
    applyVolume();
    applyEq();
    // Not awaited, so the start completes without the tags; they arrive later with a changed() of
    // their own.
    if (kind == PlaybackKind::Music)
        detach(readMetadata(guard));
    emit changed();
}

void PlaybackService::finish()
{
    // Ignores a repeated end of the same clip; the next start clears the flag.
    if (m_finished)
        return;
    m_finished = true;
    m_playing = false;
    emit changed();
    if (m_nowPlaying && onCompleted) {
        // The handler takes over here and stop() is not called. The local copy keeps the ended
        // clip alive even if the handler starts another one and so replaces m_nowPlaying.
        auto clip = m_nowPlaying;
        onCompleted(clip);
        return;
    }
    stop();
}

// Ends the players but leaves the clip, position and flags alone, so callers set those themselves.
// Signals are disconnected first so that halting reports nothing back, and halt() silences each
// player at once because its deletion may come later.
void PlaybackService::stopEngines()
{
    for (const auto &connection : std::as_const(m_subscriptions))
        disconnect(connection);
    m_subscriptions.clear();
    m_videoController.reset();
    if (m_voicePlayer)
        m_voicePlayer->halt();
    if (m_mediaPlayer)
        m_mediaPlayer->halt();
    m_voicePlayer.reset();
    m_mediaPlayer.reset();
}

void PlaybackService::stop()
{
    // With nothing loaded there is nothing to announce, so a repeated stop emits no signals.
    if (!m_nowPlaying && !m_voicePlayer && !m_mediaPlayer)
        return;
    m_nowPlaying.reset();
    m_playing = false;
    m_title.reset();
    m_artist.reset();
    setPosition(milliseconds(0));
    setDuration(milliseconds(0));
    setBuffering(false);
    // Listeners hear of the stop while the video output still exists and can let go of it before
    // stopEngines() frees it.
    emit changed();
    stopEngines();
}

void PlaybackService::pause()
{
    if (!m_nowPlaying)
        return;
    // Set here rather than awaited from the engine, because startMk() does not connect
    // playingChanged; for circles and music m_playing follows these calls alone.
    m_playing = false;
    emit changed();
    for (MpvPlayer *player : {m_voicePlayer.get(), m_mediaPlayer.get()}) {
        if (player)
            player->setPaused(true);
    }
}

void PlaybackService::resume()
{
    if (!m_nowPlaying)
        return;
    m_playing = true;
    emit changed();
    for (MpvPlayer *player : {m_voicePlayer.get(), m_mediaPlayer.get()}) {
        if (player)
            player->setPaused(false);
    }
}

void PlaybackService::toggle()
{
    if (m_playing)
        pause();
    else
        resume();
}

void PlaybackService::seekTo(milliseconds position)
{
    if (!m_nowPlaying)
        return;
    // The new position shows at once, without waiting for the engine to report it.
    setPosition(position);
    for (MpvPlayer *player : {m_voicePlayer.get(), m_mediaPlayer.get()}) {
        if (player)
            player->seek(double(position.count()) / 1000.0);
    }
}

void PlaybackService::seekFraction(double fraction)
{
    // Without a known length a fraction has no meaning, so the call is ignored.
    if (m_duration.count() <= 0)
        return;
    // NaN would pass through clamp(), so it is replaced by 0 first. With a length of 200000 ms,
    // 0.25 seeks to 50000 ms and 1.7 seeks to the end.
    const double x = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    seekTo(milliseconds(qint64(std::llround(double(m_duration.count()) * x))));
}

double PlaybackService::fraction() const
{
    if (m_duration.count() < 1)
        return 0.0;
    // The length may still be the message's whole seconds: at 12400 ms of a clip marked "0:12" the
    // ratio exceeds 1 and is cut to 1.
    return std::clamp(double(m_position.count()) / double(m_duration.count()), 0.0, 1.0);
}

void PlaybackService::setSpeed(double speed)
{
    if (!std::isfinite(speed))
        return;
    // Rounding to hundredths makes the comparisons with 1.0 exact: 1.004 is stored as 1.0, 1.333
    // as 1.33, and 3 is clamped to 2.
    const double s = std::round(std::clamp(speed, kMinSpeed, kMaxSpeed) * 100.0) / 100.0;
    m_speed = s;
    // Remembers the last speed other than 1 for toggleSpeed(): after 1.5, toggling goes to 1 and
    // then back to 1.5.
    if (s != 1.0)
        m_toggleSpeed = s;
    for (MpvPlayer *player : {m_voicePlayer.get(), m_mediaPlayer.get()}) {
        if (player)
            player->setSpeed(s);
    }
    emit changed();
}

void PlaybackService::toggleSpeed()
{
    setSpeed(m_speed != 1.0 ? 1.0 : m_toggleSpeed);
}

QString PlaybackService::speedLabel() const
{
    return fmtSpeed(m_speed) + QLatin1Char('X');
}

void PlaybackService::setVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    m_volume = std::clamp(volume, 0.0, 1.0);
    // Raising the volume ends a mute; setting it to 0 leaves the mute flag as it was.
    if (m_volume > 0)
        m_muted = false;
    applyVolume();
    emit changed();
}

void PlaybackService::toggleMuted()
{
    m_muted = !m_muted;
    applyVolume();
    emit changed();
}

void PlaybackService::applyVolume()
{
    // Muting sends 0 but keeps m_volume, so unmuting restores it: 0.35 goes out as 35 again.
    const double percent = m_muted ? 0.0 : m_volume * 100.0;
    for (MpvPlayer *player : {m_voicePlayer.get(), m_mediaPlayer.get()}) {
        if (player)
            player->setVolume(percent);
    }
}

void PlaybackService::setPipCorner(int corner)
{
    m_pipCorner = std::clamp(corner, 0, 3);
    emit changed();
}

// Null while a voice note plays, since only startMk() creates the output. The service keeps
// ownership, and the object ends with the next stopEngines().
QObject *PlaybackService::videoControllerObject() const
{
    return m_videoController.get();
}

void PlaybackService::setPosition(milliseconds position)
{
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged();
}

void PlaybackService::setDuration(milliseconds duration)
{
    if (duration == m_duration)
        return;
    m_duration = duration;
    emit durationChanged();
    emit positionChanged(); // the fraction moves too
}

void PlaybackService::setBuffering(bool buffering)
{
    if (buffering == m_buffering)
        return;
    m_buffering = buffering;
    emit bufferingChanged();
}

// ---- Equaliser

QString PlaybackService::eqFilterText(bool enabled, const std::array<double, 10> &gains)
{
    // An empty text means no filter, and setting it clears the engine's chain; the same text
    // results when all bands are flat.
    if (!enabled)
        return {};
    QStringList parts;
    for (size_t i = 0; i < gains.size(); ++i) {
        // A gain this small would mostly print as 0.0 at one decimal, as 0.04 does, so the band
        // gets no filter stage.
        if (std::abs(gains[i]) < 0.05)
            continue;
        parts << QStringLiteral("equalizer=f=") + QString::number(kEqBands[i]) + QStringLiteral(":t=o:w=1.1:g=")
                + oneDecimal(gains[i]);
    }
    if (parts.isEmpty())
        return {};
    return QStringLiteral("lavfi=[") + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

void PlaybackService::applyEq()
{
    if (!m_mediaPlayer)
        return;
    // Raised before checkEq() starts, because that task runs at once up to its first wait and
    // takes the number as its own. Tasks still waiting from earlier settings then find a different
    // number and give up.
    ++m_eqGeneration;
    detach(checkEq(m_mediaPlayer.get(), eqFilterText(m_eqEnabled, m_eqGains)));
}

QCoro::Task<> PlaybackService::checkEq(QPointer<MpvPlayer> player, QString filter)
{
    // The engine answers later; a newer setting or player wins over this one.
    QPointer self(this);
    const quint64 mine = m_eqGeneration;
    const auto current
        = [&] { return self && player && m_mediaPlayer.get() == player.data() && m_eqGeneration == mine; };
    const bool set = co_await player->setAudioFilter(filter);
    if (!current())
        co_return;
    bool supported = set;
    // Acceptance alone is not enough for a real filter: the chain is read back and must not be
    // blank. For an empty filter, being accepted is enough.
    if (set && !filter.isEmpty()) {
        const std::optional<QString> readBack = co_await player->audioFilter();
        if (!current())
            co_return;
        supported = readBack && !readBack->trimmed().isEmpty();
    }
    if (supported != m_eqSupported) {
        m_eqSupported = supported;
        emit changed();
    }
    // Clears whatever the failed attempt left in the chain. applyEq() does not look at
    // m_eqSupported, so a later setting is tried again and can turn it back to true.
    if (!supported)
        player->setAudioFilter(QString());
}

void PlaybackService::setEqEnabled(bool enabled)
{
    m_eqEnabled = enabled;
    applyEq();
    emit changed();
}

void PlaybackService::setEqGain(int band, double gain)
{
    // A band outside the array or a non-finite gain is ignored without a signal.
    if (band < 0 || band >= int(m_eqGains.size()) || !std::isfinite(gain))
        return;
    m_eqGains[size_t(band)] = std::clamp(gain, -kMaxGain, kMaxGain);
    // While the equaliser is off the gain is only stored; setEqEnabled() puts it into effect
    // later.
    if (m_eqEnabled)
        applyEq();
    emit changed();
}

void PlaybackService::setEqPreset(const QList<double> &gains)
{
    for (size_t i = 0; i < m_eqGains.size(); ++i) {
        // A short list or a non-finite entry gives 0 for the bands concerned, so a preset replaces
        // all the old gains; surplus entries are ignored.
        const double g = qsizetype(i) < gains.size() && std::isfinite(gains[qsizetype(i)]) ? gains[qsizetype(i)] : 0.0;
        m_eqGains[i] = std::clamp(g, -kMaxGain, kMaxGain);
    }
    if (m_eqEnabled)
        applyEq();
    emit changed();
}

QString PlaybackService::eqShareText() const
{
    return util::eqShareText(m_eqEnabled, m_eqGains);
}

// ---- Metadata and tags

QCoro::Task<> PlaybackService::readMetadata(QPointer<MpvPlayer> player)
{
    QPointer self(this);
    // The tags may not be there right after the open, so it asks up to 10 times with 200 ms
    // between tries, at most 1.8 s of pauses besides the engine's answers.
    for (int attempt = 0; attempt < kMetadataTries; ++attempt) {
        if (attempt > 0) {
            util::ClockSleep delay(m_clock, kMetadataGapMs);
            co_await delay;
        }
        // Checked both after the pause and after the answer, as the clip can change during either
        // wait.
        if (!self || !player || m_mediaPlayer.get() != player.data())
            co_return;
        const std::optional<QVariantMap> metadata = co_await player->metadata();
        if (!self || !player || m_mediaPlayer.get() != player.data())
            co_return;
        if (!metadata || metadata->isEmpty())
            continue;
        const auto text = [&](const char *key) -> std::optional<QString> {
            const auto it = metadata->constFind(QLatin1String(key));
            if (it == metadata->constEnd())
                return std::nullopt;
            return it->toString().trimmed();
        };
        const std::optional<QString> title = text("title");
        std::optional<QString> artist = text("artist");
        // The fallback applies only when the artist key is absent; a present but empty artist is
        // kept.
        if (!artist)
            artist = text("album_artist");
        if (!title && !artist)
            continue;
        // Both are written together, so a missing title or artist is stored as missing.
        m_title = title;
        m_artist = artist;
        emit changed();
        co_return;
    }
}

// Returns cached tags, or nothing while they are being read; the changed() sent at the end of the
// load is the cue to ask again. Empty tags in the cache mean that the file was looked at and gave
// none.
std::optional<TrackTags> PlaybackService::trackTags(const model::MediaFile &file, const QString &source)
{
    QString key;
    if (hasText(file.url))
        key = *file.url;
    else if (hasText(file.path))
        key = *file.path;
    else
        key = file.name + QLatin1Char(':') + QString::number(file.size);
    if (const auto it = m_tagCache.constFind(key); it != m_tagCache.constEnd())
        return *it;
    if (!m_tagsLoading.contains(key)) {
        // Marked before the load starts: with bytes in memory loadTags() finishes within the call
        // and removes the key, so a later insert would leave it marked for good.
        m_tagsLoading.insert(key);
        detach(loadTags(key, file, source));
    }
    return std::nullopt;
}

// Takes its arguments by value because it outlives the call that started it. Bytes already in the
// file record win over the source.
QCoro::Task<> PlaybackService::loadTags(QString key, model::MediaFile file, QString source)
{
    QPointer self(this);
    std::optional<QByteArray> bytes = file.bytes;
    if (!bytes && !source.isEmpty()) {
        if (model::isRemoteOrBlobUrl(source)) {
            if (sourceAllowed(source)) {
                FetchResult result;
                if (m_fetch) {
                    result = co_await m_fetch(source);
                } else {
                    if (!m_network)
                        m_network = new QNetworkAccessManager(this);
                    QNetworkRequest request{QUrl(source)};
                    keepToOrigin(request);
                    std::unique_ptr<QNetworkReply> reply(m_network->get(request));
                    capReplySize(reply.get(), kMaxTagBytes);
                    co_await qCoro(reply.get(), &QNetworkReply::finished);
                    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                    if (reply->error() == QNetworkReply::NoError)
                        result.body = reply->readAll();
                    else
                        result.status = 0;
                }
                // The size is tested here as well because a result from m_fetch has not been
                // through capReplySize().
                if (result.status == 200 && result.body.size() <= kMaxTagBytes)
                    bytes = std::move(result.body);
            }
        } else {
            bytes = co_await readLocalCoverFile(source);
        }
    }
    if (!self)
        co_return;
    const TrackTags tags = bytes ? extractTrackTags(*bytes) : TrackTags{};
    // A failed or refused read is stored as empty tags, so the same key is not loaded again.
    m_tagCache.insert(key, tags);
    m_tagsLoading.remove(key);
    // Tags read from bytes in memory are ready before trackTags() returns: told from the event loop, so a
    // binding that asked for them is not re-entered.
    QMetaObject::invokeMethod(this, &PlaybackService::changed, Qt::QueuedConnection);
}

// ---- Clip identity

bool PlaybackService::sameAsPlaying(const model::Message &message, const model::Message *origin) const
{
    if (!m_nowPlaying)
        return false;
    const model::Message &a = m_nowPlaying->message;
    // An id match decides at once, and a different id still leaves the address test below. Without
    // an id, a circle is matched by its path alone.
    if (hasText(a.id)) {
        if (a.id == message.id)
            return true;
    } else if (a.circle && hasText(a.circle->path)) {
        return message.circle && message.circle->path == a.circle->path;
    }
    // Compares addresses without reading through them, so the original record need not exist any
    // more.
    return m_nowPlaying->messageOrigin == origin;
}

// The rules of sameAsPlaying() for two given messages; the first one decides whether id, circle
// path or address is compared.
bool PlaybackService::sameClip(const model::Message &a, const model::Message &b)
{
    if (hasText(a.id)) {
        if (a.id == b.id)
            return true;
    } else if (a.circle && hasText(a.circle->path)) {
        return b.circle && b.circle->path == a.circle->path;
    }
    return &a == &b;
}

bool PlaybackService::isCurrent(const model::Message &message) const
{
    return sameAsPlaying(message, &message);
}

bool PlaybackService::isCurrentFile(const model::Message &message, const model::MediaFile &file) const
{
    // isCurrent() is true only with a clip loaded, so it must come first. The file is matched by
    // address: an equal copy does not count.
    return isCurrent(message) && m_nowPlaying->fileOrigin == &file;
}

void PlaybackService::mountCircle(const model::Message &message)
{
    // Counted per message address, so a circle shown in two places needs two unmounts with that
    // same address. The stored copy lets pipVisible() compare without reading through the key.
    Mount &mount = m_mounts[&message];
    mount.count += 1;
    mount.message = message;
    if (isCurrent(message))
        emit changed();
}

void PlaybackService::unmountCircle(const model::Message &message)
{
    const auto it = m_mounts.find(&message);
    if (it != m_mounts.end()) {
        if (it->count <= 1)
            m_mounts.erase(it);
        else
            it->count -= 1;
    }
    if (isCurrent(message))
        emit changed();
}

bool PlaybackService::pipVisible() const
{
    if (!m_nowPlaying || m_nowPlaying->kind != PlaybackKind::Circle || !m_videoController)
        return false;
    // One mounted view of the playing circle is enough to hide the floating picture.
    for (auto it = m_mounts.cbegin(); it != m_mounts.cend(); ++it) {
        if (sameAsPlaying(it->message, it.key()))
            return false;
    }
    return true;
}

void PlaybackService::dispose()
{
    // Ends the players only; unlike stop() it keeps the clip state and emits nothing.
    stopEngines();
}

} // namespace services
