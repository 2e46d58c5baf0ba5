/*
 * Carries one window's part in a LiveKit call from token to shutdown. `connect` prepares the
 * library, gets a token, attaches the listeners, joins, and then publishes the microphone and, if
 * asked, the camera. Room events and the setters update the flags kept here and end in `changed`,
 * after which views read the state again. The object may be destroyed while a coroutine is
 * suspended, so code that goes on using members after a wait first checks a QPointer to it.
 * `shutdown` and `dispose` share m_ended, so the room is handed over for disconnecting only once.
 */
#include "features/calls/LiveKitRoom.h"

#include "features/calls/Within.h"
#include "state/calls/CallErrors.h"

#include <QDateTime>
#include <QTimer>
#include <QtDebug>

#include <algorithm>

namespace calls {

namespace {

const QString kNotConfigured = QStringLiteral("Настройте LiveKit: LIVEKIT_URL / API_KEY / API_SECRET на сервере.");
const QString kMutedByAdmin = QStringLiteral("Администратор выключил ваш микрофон.");

void logLine(const QString &step, const QString &error)
{
    qWarning().noquote() << QStringLiteral("[LiveKit] ") + step + QStringLiteral(" failed: ") + error;
}

// Taken by value so that the coroutine's own frame holds a share of the room across the wait.
QCoro::Task<void> disconnectRoom(std::shared_ptr<rtc::Room> room)
{
    co_await room->disconnect();
}

// Disconnects the room, giving up waiting after `limitMs` (negative: no limit); the room object is
// released once its disconnect has ended either way.
QCoro::Task<bool> disconnectWithin(std::shared_ptr<rtc::Room> room, int limitMs)
{
    return within(disconnectRoom(std::move(room)), limitMs);
}

// A QObject-owned room handed to a background disconnect.
std::shared_ptr<rtc::Room> shareRoom(std::unique_ptr<rtc::Room> room)
{
    // Deletion goes through the event loop, so the room is not destroyed beneath one of its own
    // calls still on the stack.
    return std::shared_ptr<rtc::Room>(room.release(), [](rtc::Room *r) { r->deleteLater(); });
}

} // namespace

void CallSession::setCurrent(LiveKitRoom *room)
{
    if (m_current == room)
        return;
    m_current = room;
    emit currentChanged();
}

bool CallSession::initializeLibrary(const std::function<bool()> &init)
{
    // Tests whether an answer exists, not whether it was true: a first false is kept too, and a
    // later `init` is not run.
    if (!m_libraryReady)
        m_libraryReady = init ? init() : rtc::initialize();
    return *m_libraryReady;
}

// Only `speakerphone` depends on `startVideo`, so a caller that needs just the camera settings
// gets the same ones with either value.
rtc::RoomOptions LiveKitRoom::roomOptions(bool startVideo)
{
    rtc::RoomOptions o;
    o.camera = rtc::VideoCaptureOptions{960, 540, 24, 800000, {}, true};
    o.screen = rtc::ScreenCaptureOptions{1280, 720, 15, 1500000};
    o.microphone = rtc::AudioCaptureOptions{true, true, true, true, true, {}};
    o.simulcast = true;
    o.videoCodec = QStringLiteral("vp8");
    o.backupCodec = QStringLiteral("vp8");
    o.dtx = true;
    o.red = true;
    o.speakerphone = startVideo;
    o.adaptiveStream = true;
    o.dynacast = true;
    return o;
}

LiveKitRoom::LiveKitRoom(QString displayName, QString identity, QString roomName, Options options, QObject *parent)
    : QObject(parent)
    , m_roomName(std::move(roomName))
    , m_identity(std::move(identity))
    , m_displayName(std::move(displayName))
    , m_opts(std::move(options))
{
    // Reads m_opts, because `options` has been moved from by now.
    const rtc::RoomOptions ro = roomOptions(m_opts.startVideo);
    m_room = m_opts.roomFactory ? m_opts.roomFactory(ro) : rtc::createRoom(ro);
    if (m_opts.session)
        m_opts.session->setCurrent(this);
}

LiveKitRoom::~LiveKitRoom()
{
    // Destroying the object without a `shutdown` still leaves the call, with the disconnect
    // running on in the background.
    dispose();
}

// Leaving out `error` clears the text of an earlier failure, so a retry that succeeds does not
// keep showing it.
void LiveKitRoom::set(LkPhase phase, QString error)
{
    m_phase = phase;
    m_error = std::move(error);
    safeNotify();
}

void LiveKitRoom::safeNotify()
{
    if (!m_disposed)
        emit changed();
}

void LiveKitRoom::clearSessionIfCurrent()
{
    // A newer room may have taken this one's place in the session; it must not be cleared by the
    // old one ending.
    if (m_opts.session && m_opts.session->current() == this)
        m_opts.session->setCurrent(nullptr);
}

void LiveKitRoom::loadCaptureOpts()
{
    if (!m_opts.readPref)
        return;
    // A choice that is missing or unreadable counts as switched on.
    auto read = [&](const char *key) { return m_opts.readPref(QString::fromLatin1(key)).value_or(true); };
    // The device id is carried over, otherwise a microphone picked before connecting would fall
    // back to the system default.
    m_captureOptions = rtc::AudioCaptureOptions{
        read("call_noise"), read("call_echo"), read("call_agc"), true, true, m_captureOptions.deviceId};
}

QCoro::Task<void> LiveKitRoom::connect()
{
    if (m_connectStarted)
        co_return;
    // Blocks a second `connect` while this one runs or after it succeeded; the failure paths below
    // reset it so that the call can be tried again.
    m_connectStarted = true;
    QPointer<LiveKitRoom> self(this);
    if (m_opts.session)
        m_opts.session->initializeLibrary(m_opts.initialize);
    else if (m_opts.initialize)
        m_opts.initialize();
    loadCaptureOpts();

    services::Result<LkToken> token;
    if (m_opts.tokenFetcher) {
        // A copy in the coroutine frame: the callable, with whatever it captured, must outlive the
        // wait even if this object and its m_opts are destroyed meanwhile.
        TokenFetcher fetch = m_opts.tokenFetcher;
        token = co_await fetch();
        if (token.ok())
            token.value->configured = true;
    } else if (m_opts.tokenRequest) {
        TokenRequest request = m_opts.tokenRequest;
        token = co_await request(m_roomName, m_identity, m_displayName, m_opts.tokenProvider);
    } else {
        // Without a token source the call ends in the Failed phase like any other refused request.
        token = services::Result<LkToken>::failure(services::Status::Internal, QStringLiteral("no call service"));
    }
    // Ending the call during the token request stops here, before any join is attempted.
    if (!self || m_disposed)
        co_return;
    auto fail = [this](const QString &error, int code) {
        m_connectStarted = false;
        logLine(QStringLiteral("connect"), error);
        set(LkPhase::Failed, friendlyCallError(code, error));
    };
    if (!token.ok()) {
        fail(token.message, token.code);
        co_return;
    }
    if (!token.value->configured) {
        m_connectStarted = false;
        set(LkPhase::NotConfigured, kNotConfigured);
        co_return;
    }
    // Attached before joining, so that events raised during the join are not missed.
    attachListeners();
    // Guards the room separately from m_room: `shutdown` moves it out of there while the join is
    // pending, and it may be deleted before the join returns.
    QPointer<rtc::Room> room = m_room.get();
    // Awaited in a statement of its own: g++ 12 destroys a temporary of a conditional operator holding a
    // co_await twice, which freed the failure's text twice when the join failed.
    rtc::Outcome joined = rtc::Outcome::failure(services::Status::Internal, QStringLiteral("no room"));
    if (room)
        joined = co_await room->connect(token.value->url, token.value->token);
    if (!self || m_disposed) {
        // Shut down while joining: the room that joined in that moment leaves at once.
        if (joined.ok() && room)
            room->disconnect();
        co_return;
    }
    if (!joined.ok()) {
        fail(joined.message, joined.code);
        co_return;
    }
    set(LkPhase::Connected);
    // With immediate publishing off, an empty room leaves the microphone unpublished until
    // `participantConnected`; if someone is already there, it goes out now.
    if (m_opts.publishMicImmediately || (m_room && !m_room->remoteParticipants().isEmpty()))
        co_await publishMic();
    if (!self)
        co_return;
    // Checked afresh because `publishMic` may have waited, and a shutdown in that time leaves
    // m_room null.
    if (m_opts.startVideo && !m_disposed && m_room && m_room->localParticipant()) {
        co_await m_room->localParticipant()->setCameraEnabled(true, roomOptions(false).camera);
        if (!self)
            co_return;
    }
    safeNotify();
}

void LiveKitRoom::attachListeners()
{
    // A retried `connect` comes here again; without this each event would be handled twice.
    detachListeners();
    rtc::Room *room = m_room.get();
    if (!room)
        return;
    auto notify = [this] { safeNotify(); };
    m_listeners << QObject::connect(room, &rtc::Room::changed, this, notify);
    m_listeners << QObject::connect(
        room, &rtc::Room::trackSubscribed, this, [this](rtc::Track *, rtc::TrackPublication *, rtc::Participant *p) {
            // Volume is set on tracks, not on people, so a track arriving later needs the stored
            // level, or the silence of deafening, applied to it.
            applyVolume(p);
            safeNotify();
        });
    m_listeners << QObject::connect(room, &rtc::Room::participantConnected, this, [this](rtc::Participant *) {
        QPointer<LiveKitRoom> self(this);
        // The guard is a parameter, not a capture: the lambda object is gone at the end of the
        // statement, while the coroutine's frame keeps its parameters. `publishMic` does nothing
        // if the microphone already went out.
        [](QPointer<LiveKitRoom> self) -> QCoro::Task<void> {
            co_await self->publishMic();
            if (self)
                self->safeNotify();
        }(self);
    });
    m_listeners << QObject::connect(room, &rtc::Room::reconnecting, this, [this] {
        m_reconnecting = true;
        safeNotify();
    });
    m_listeners << QObject::connect(room, &rtc::Room::reconnected, this, [this] {
        m_reconnecting = false;
        safeNotify();
    });
    m_listeners << QObject::connect(room, &rtc::Room::disconnected, this, [this](rtc::DisconnectReason) {
        m_reconnecting = false;
        // Only a running call becomes Disconnected; a drop while joining leaves the phase to
        // `connect`, which sets Failed with its error text.
        if (m_phase == LkPhase::Connected)
            set(LkPhase::Disconnected);
    });
    m_listeners << QObject::connect(room, &rtc::Room::trackUnsubscribed, this, notify);
    m_listeners << QObject::connect(room, &rtc::Room::trackPublished, this, notify);
    m_listeners << QObject::connect(room, &rtc::Room::trackUnpublished, this, notify);
    m_listeners << QObject::connect(room, &rtc::Room::localTrackPublished, this, notify);
    m_listeners << QObject::connect(room, &rtc::Room::localTrackUnpublished, this, notify);
    m_listeners << QObject::connect(room, &rtc::Room::participantDisconnected, this, notify);
    m_listeners << QObject::connect(
        room, &rtc::Room::trackMuted, this, [this](rtc::TrackPublication *pub, rtc::Participant *p) {
            // The own microphone muted while wanted live: the room service did it for an administrator. The
            // wish follows, so the button, the tile and a later deafen read it off, and the notice says why.
            if (p && p->isLocal() && pub && pub->source() == rtc::TrackSource::Microphone && m_micWanted) {
                // Muting from this side clears the wish before it asks the room, so the user's own
                // muting does not reach this branch.
                m_micWanted = false;
                // Otherwise undeafening would switch the microphone back on against the
                // administrator.
                if (m_deafened)
                    m_micBeforeDeafen = false;
                m_mediaError = kMutedByAdmin;
            }
            safeNotify();
        });
    m_listeners << QObject::connect(
        room, &rtc::Room::localTrackLost, this, [this](rtc::TrackSource source, const QString &reason) {
            // Out before the connection dropped and not out again, or its shared window closed: the button reads
            // it off, the notice says so.
            if (source == rtc::TrackSource::Microphone) {
                m_micPublished = false;
                // Once unpublished, deferred mode makes `micEnabledOf` answer with the wish, so a
                // wish left at true would show a lost microphone as live.
                m_micWanted = false;
            }
            m_mediaError = describeLostTrack(source, reason);
            safeNotify();
        });
    m_listeners << QObject::connect(room, &rtc::Room::trackUnmuted, this, notify);
    m_listeners << QObject::connect(room, &rtc::Room::activeSpeakersChanged, this, notify);
}

void LiveKitRoom::detachListeners()
{
    for (const auto &c : std::as_const(m_listeners))
        QObject::disconnect(c);
    m_listeners.clear();
}

// Sends the microphone out for the first time, from `connect` or when a participant arrives;
// m_micPublished turns later calls into no-ops.
QCoro::Task<void> LiveKitRoom::publishMic()
{
    if (m_disposed || m_micPublished)
        co_return;
    QPointer<LiveKitRoom> self(this);
    // Comes before the look at the wish, so the ring stops even for a user who is muted.
    if (m_opts.stopRing)
        m_opts.stopRing();
    if (!m_micWanted) {
        // Nothing is sent, but the moment for publishing has passed: this ends deferral, so a
        // later unmute goes directly to the room through `applyMicWish`.
        m_micPublished = true;
        safeNotify();
        co_return;
    }
    // Set before the wait, so a participant connecting meanwhile does not start a second publish;
    // a failure takes it back.
    m_micPublished = true;
    rtc::LocalParticipant *local = m_room ? m_room->localParticipant() : nullptr;
    if (!local)
        co_return;
    const rtc::Outcome r = co_await local->setMicrophoneEnabled(true, m_captureOptions);
    if (!self)
        co_return;
    if (!r.ok()) {
        // A microphone that did not start is off: the button, the tile and the others all read it so.
        m_micPublished = false;
        m_micWanted = false;
        if (!m_disposed) {
            m_mediaError = describeMediaError(r.message);
            safeNotify();
        }
    }
}

bool LiveKitRoom::publishingDeferred() const
{
    // True while connected with the microphone held back for the first participant. In that time
    // there may be no publication to inspect, and the wish stands in for it.
    return !m_opts.publishMicImmediately && !m_micPublished && m_phase == LkPhase::Connected;
}

QCoro::Task<void> LiveKitRoom::setMicrophoneEnabled(bool on)
{
    // A choice made while deafened is what undeafening restores.
    if (m_deafened)
        m_micBeforeDeafen = on;
    // Kept apart from `applyMicWish` so that deafening can change the microphone without
    // overwriting the choice remembered above.
    co_await applyMicWish(on);
}

QCoro::Task<void> LiveKitRoom::applyMicWish(bool on)
{
    m_micWanted = on;
    const bool remotes = m_room && !m_room->remoteParticipants().isEmpty();
    // False only when connected with publishing deferred and nobody else there. Then a press just
    // records the wish, and `publishMic` acts on it when someone joins.
    const bool ask = m_opts.publishMicImmediately || m_micPublished || m_phase != LkPhase::Connected || remotes;
    QPointer<LiveKitRoom> self(this);
    if (ask && m_room) {
        if (rtc::LocalParticipant *local = m_room->localParticipant()) {
            const rtc::Outcome r = co_await local->setMicrophoneEnabled(on, m_captureOptions);
            if (!self)
                co_return;
            // The outcome counts only when switching on: success clears the old notice, failure
            // turns the wish off again so that the button does not show a live microphone.
            if (on) {
                if (r.ok()) {
                    m_micPublished = true;
                    m_mediaError.clear();
                } else {
                    m_micWanted = false;
                    m_mediaError = describeMediaError(r.message);
                }
            }
        }
    }
    safeNotify();
}

QCoro::Task<void> LiveKitRoom::setCameraEnabled(bool on)
{
    QPointer<LiveKitRoom> self(this);
    if (m_room) {
        if (rtc::LocalParticipant *local = m_room->localParticipant()) {
            // Passing false here affects only the speakerphone setting, which is not used.
            co_await local->setCameraEnabled(on, roomOptions(false).camera);
            if (!self)
                co_return;
        }
    }
    safeNotify();
}

QCoro::Task<void> LiveKitRoom::setScreenShareEnabled(bool on)
{
    QPointer<LiveKitRoom> self(this);
    if (m_room) {
        if (rtc::LocalParticipant *local = m_room->localParticipant()) {
            co_await local->setScreenShareEnabled(on);
            if (!self)
                co_return;
        }
    }
    safeNotify();
}

QCoro::Task<void> LiveKitRoom::setDeafened(bool on)
{
    if (on == m_deafened)
        co_return;
    QPointer<LiveKitRoom> self(this);
    m_deafened = on;
    if (on) {
        rtc::LocalParticipant *local = m_room ? m_room->localParticipant() : nullptr;
        // Read before muting. Someone talking gets true here and is unmuted on undeafening;
        // someone already muted gets false and stays muted.
        m_micBeforeDeafen = local ? micEnabledOf(local) : false;
        // Calls `applyMicWish` directly: m_deafened is already true, so
        // `setMicrophoneEnabled(false)` would replace the remembered state with false.
        co_await applyMicWish(false);
    } else if (m_micBeforeDeafen) {
        co_await applyMicWish(true);
    }
    if (!self)
        co_return;
    // The same loop serves both directions, as `applyVolume` looks at m_deafened: every remote
    // track goes to 0 or back to its participant's stored level.
    if (m_room) {
        for (rtc::Participant *p : m_room->remoteParticipants())
            applyVolume(p);
    }
    safeNotify();
}

void LiveKitRoom::applyVolume(rtc::Participant *p)
{
    if (!p)
        return;
    // Stored volumes reach 2.0 but a track gets at most 1.0: a stored 1.5 plays at 1.0. Deafening
    // gives 0 without touching the stored value, which is why it can be restored.
    const double level = std::clamp(m_deafened ? 0.0 : volumeOf(p->identity()), 0.0, 1.0);
    for (rtc::TrackPublication *pub : p->audioPublications()) {
        if (rtc::Track *t = pub->track())
            t->setVolume(level);
    }
}

QCoro::Task<void> LiveKitRoom::setParticipantVolume(rtc::Participant *p, double v)
{
    if (!p)
        co_return;
    m_volumes.insert(p->identity(), std::clamp(v, 0.0, 2.0));
    applyVolume(p);
    safeNotify();
}

QCoro::Task<void> LiveKitRoom::toggleParticipantMuted(rtc::Participant *p)
{
    if (!p)
        co_return;
    const QString id = p->identity();
    const double now = volumeOf(id);
    // From 0.6 the first call remembers 0.6 and sets 0, and the next one brings 0.6 back. If the
    // volume was brought to 0 without ever being muted here, there is nothing remembered and 1.0
    // is used.
    if (now > 0) {
        m_volumesBeforeMute.insert(id, now);
        co_await setParticipantVolume(p, 0);
    } else {
        co_await setParticipantVolume(p, m_volumesBeforeMute.value(id, 1.0));
    }
}

QCoro::Task<void> LiveKitRoom::setScreenVolume(rtc::Participant *p, double v)
{
    if (!p)
        co_return;
    // Keeps the asked value up to 2.0 for `screenVolumeOf`, while the track below gets no more
    // than 1.0.
    m_screenVolumes.insert(p->identity(), std::clamp(v, 0.0, 2.0));
    for (rtc::TrackPublication *pub : p->audioPublications()) {
        if (pub->source() != rtc::TrackSource::ScreenShareAudio || !pub->track())
            continue;
        const rtc::Outcome r = pub->track()->setVolume(std::clamp(v, 0.0, 1.0));
        if (!r.ok())
            logLine(QStringLiteral("setVolume"), r.message);
    }
    safeNotify();
}

// Hides a participant's video for this user only, by dropping the subscription to everything but
// the screen share. The set is updated before the first wait, so views already see the new choice
// while the room is still working.
QCoro::Task<void> LiveKitRoom::setVideoHidden(rtc::Participant *p, bool hidden)
{
    if (!p)
        co_return;
    QPointer<LiveKitRoom> self(this);
    if (hidden)
        m_hiddenVideos.insert(p->identity());
    else
        m_hiddenVideos.remove(p->identity());
    // Collected as guarded pointers because a publication can disappear while an earlier one is
    // being awaited; walking the participant's own list across waits would not be sound.
    QList<QPointer<rtc::TrackPublication>> pubs;
    for (rtc::TrackPublication *pub : p->videoPublications()) {
        if (pub->source() != rtc::TrackSource::ScreenShare)
            pubs << pub;
    }
    for (const auto &pub : pubs) {
        if (!pub)
            continue;
        co_await pub->setSubscribed(!hidden);
        if (!self)
            co_return;
    }
    safeNotify();
}

// The counterpart of `setVideoHidden` for screen shares; here a refused change is logged, and the
// remaining publications are still tried.
QCoro::Task<void> LiveKitRoom::setScreenHidden(rtc::Participant *p, bool hidden)
{
    if (!p)
        co_return;
    QPointer<LiveKitRoom> self(this);
    if (hidden)
        m_hiddenScreens.insert(p->identity());
    else
        m_hiddenScreens.remove(p->identity());
    QList<QPointer<rtc::TrackPublication>> pubs;
    for (rtc::TrackPublication *pub : p->videoPublications()) {
        if (pub->source() == rtc::TrackSource::ScreenShare)
            pubs << pub;
    }
    for (const auto &pub : pubs) {
        if (!pub)
            continue;
        const rtc::Outcome r = co_await pub->setSubscribed(!hidden);
        if (!self)
            co_return;
        if (!r.ok())
            logLine(QStringLiteral("subscription toggle"), r.message);
    }
    safeNotify();
}

QCoro::Task<void> LiveKitRoom::setStreamQuality(rtc::Participant *p, QString quality)
{
    if (!p)
        co_return;
    QPointer<LiveKitRoom> self(this);
    m_streamQualities.insert(p->identity(), quality);
    // Only "720" selects the medium layer; any other text gives the high one, while the text
    // itself is stored as it came.
    const rtc::VideoQuality layer
        = quality == QLatin1String("720") ? rtc::VideoQuality::Medium : rtc::VideoQuality::High;
    QList<QPointer<rtc::TrackPublication>> pubs;
    for (rtc::TrackPublication *pub : p->videoPublications()) {
        if (pub->source() == rtc::TrackSource::ScreenShare)
            pubs << pub;
    }
    for (const auto &pub : pubs) {
        if (!pub)
            continue;
        const rtc::Outcome r = co_await pub->setVideoQuality(layer);
        if (!self)
            co_return;
        if (!r.ok())
            logLine(QStringLiteral("setVideoQuality"), r.message);
    }
    safeNotify();
}

void LiveKitRoom::clearMediaError()
{
    // Without a notice there is nothing to redraw, so no signal is sent.
    if (m_mediaError.isEmpty())
        return;
    m_mediaError.clear();
    safeNotify();
}

QList<rtc::Participant *> LiveKitRoom::participants() const
{
    QList<rtc::Participant *> out;
    if (!m_room)
        return out;
    if (rtc::LocalParticipant *local = m_room->localParticipant())
        out << local;
    QList<rtc::Participant *> remotes = m_room->remoteParticipants();
    // Taken once, so all participants without a join time compare equal during the sort instead of
    // drifting with the clock.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto joined = [&](rtc::Participant *p) {
        // The service reports whole seconds.
        return p->joinedAt().value_or(now).toSecsSinceEpoch();
    };
    // Stable, because equal seconds are common: two people who joined at 5.2 s and 5.9 s both read
    // as 5 and keep the room's order, so their tiles do not swap between calls.
    std::stable_sort(remotes.begin(), remotes.end(),
        [&](rtc::Participant *a, rtc::Participant *b) { return joined(a) < joined(b); });
    out << remotes;
    return out;
}

// Returns the first publication of the wanted kind that can be shown now: unmuted, with a track,
// and for a remote participant also allowed to be subscribed. Null means there is no picture to
// draw.
rtc::Track *LiveKitRoom::trackOf(rtc::Participant *p, bool screen) const
{
    if (!p)
        return nullptr;
    for (rtc::TrackPublication *pub : p->videoPublications()) {
        const bool isScreen = pub->source() == rtc::TrackSource::ScreenShare;
        if (isScreen != screen || pub->muted() || !pub->track())
            continue;
        if (!p->isLocal() && !pub->subscriptionAllowed())
            continue;
        return pub->track();
    }
    return nullptr;
}

rtc::Participant *LiveKitRoom::anyScreenSharer() const
{
    // The local participant comes first in this list, so one's own share wins over a remote one;
    // among remotes it is the earliest to have joined.
    for (rtc::Participant *p : participants()) {
        if (screenTrackOf(p))
            return p;
    }
    return nullptr;
}

rtc::Track *LiveKitRoom::localScreenTrack() const
{
    return m_room && m_room->localParticipant() ? screenTrackOf(m_room->localParticipant()) : nullptr;
}

rtc::ConnectionQuality LiveKitRoom::localQuality() const
{
    if (!m_room || !m_room->localParticipant())
        return rtc::ConnectionQuality::Unknown;
    return m_room->localParticipant()->connectionQuality();
}

bool LiveKitRoom::micEnabledOf(rtc::Participant *p) const
{
    if (!p)
        return false;
    // Before the deferred publish the wish is shown, so a user waiting alone sees the button
    // follow each press.
    if (p->isLocal() && publishingDeferred())
        return m_micWanted;
    const auto pubs = p->audioPublications();
    return std::any_of(pubs.begin(), pubs.end(), [](rtc::TrackPublication *pub) { return !pub->muted(); });
}

QCoro::Task<void> LiveKitRoom::shutdown()
{
    if (m_ended)
        co_return;
    QPointer<LiveKitRoom> self(this);
    // Both flags are set before anything can signal or wait, so a second `shutdown`, or a
    // `dispose` from the destructor, leaves the room alone.
    m_ended = true;
    m_disposed = true;
    clearSessionIfCurrent();
    // Done before disconnecting, so the room's own `disconnected` signal no longer moves the
    // phase.
    detachListeners();
    if (!m_room)
        co_return;
    // From here m_room is null, and the getters answer as for no room: no participants, no tracks,
    // unknown quality.
    std::shared_ptr<rtc::Room> room = shareRoom(std::move(m_room));
    co_await disconnectWithin(room, m_opts.disconnectLimitMs);
}

void LiveKitRoom::dispose()
{
    // Set even if the call has already ended, so that coroutines still waiting stop at their next
    // check.
    m_disposed = true;
    if (m_ended)
        return;
    m_ended = true;
    clearSessionIfCurrent();
    detachListeners();
    // The task is dropped on purpose: nobody can wait in a destructor, and the disconnect runs on
    // with its own share of the room.
    if (m_room)
        disconnectWithin(shareRoom(std::move(m_room)), -1);
}

QString LiveKitRoom::friendlyCallError(int grpcCode, const QString &message)
{
    return state::friendlyCallError(grpcCode, message);
}

QString LiveKitRoom::describeLostTrack(rtc::TrackSource source, const QString &reason)
{
    switch (source) {
    case rtc::TrackSource::Microphone:
        return describeMediaError(reason);
    case rtc::TrackSource::Camera:
        return QStringLiteral("Камера не включилась после переподключения. Включите её снова.");
    case rtc::TrackSource::ScreenShare:
    case rtc::TrackSource::ScreenShareAudio:
        // A closed window ends the share for good, so its text differs from that of a share broken
        // off by reconnecting.
        if (reason.contains(QLatin1String("shared window closed")))
            return QStringLiteral("Показ окна остановлен: окно закрыли.");
        return QStringLiteral("Показ экрана прервался при переподключении. Начните его снова.");
    case rtc::TrackSource::Unknown:
        break;
    }
    return QStringLiteral("Не удалось вернуть звук или видео после переподключения.");
}

QString LiveKitRoom::describeMediaError(const QString &error)
{
    // Causes are recognised by fragments of the error text, and the first match wins;
    // "NotFoundError: Requested device not found" passes this test and gets the text for a missing
    // microphone. Anything unknown, an empty text included, gets the general sentence at the end.
    if (error.contains(QLatin1String("NotAllowedError")) || error.contains(QLatin1String("Permission")))
        return QStringLiteral("Нет доступа к микрофону. Разрешите его в браузере и нажмите «Включить микрофон».");
    if (error.contains(QLatin1String("NotFoundError")) || error.contains(QLatin1String("Requested device not found")))
        return QStringLiteral("Микрофон не найден. Подключите его и нажмите «Включить микрофон».");
    if (error.contains(QLatin1String("NotReadableError")) || error.contains(QLatin1String("TrackStartError")))
        return QStringLiteral("Микрофон занят другим приложением.");
    return QStringLiteral("Не удалось включить микрофон.");
}

} // namespace calls
