/*
 * Carries media between GStreamer branches and Qt, and turns requests about tracks into calls on
 * the room. Video frames arrive on a media thread, are queued to the track's own thread and copied
 * there into a QVideoFrame for the registered sinks. A publication holds the subscription flag
 * that decides whether a remote track is visible and whether its frames are dropped. The local
 * participant works through the room and shares its tables of publishing, published and muted
 * sources. Its requests are coroutines, so the room sits in a QPointer that is checked again after
 * a wait.
 */
#include "services/rtc/gst/GstRoom.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

namespace rtc {

GstTrack::GstTrack(
    QString sid, TrackKind kind, TrackSource source, bool remote, std::shared_ptr<MediaBranch> branch, QObject *parent)
    : Track(parent)
    , m_sid(std::move(sid))
    , m_kind(kind)
    , m_source(source)
    , m_remote(remote)
    , m_branch(std::move(branch))
{
    if (m_branch && m_kind == TrackKind::Video) {
        QPointer<GstTrack> self(this);
        // Media thread: only the newest frame travels to the loop.
        m_branch->setFrameReceiver([self](RawFrame frame) {
            QMetaObject::invokeMethod(
                self.data(),
                [self, frame = std::move(frame)]() mutable {
                    // The track may be deleted between queueing and delivery, so the pointer is
                    // looked at again here.
                    if (self)
                        self->onFrame(std::move(frame));
                },
                Qt::QueuedConnection);
        });
    }
}

GstTrack::~GstTrack()
{
    // The branch is shared and can outlive this track; left in place, the receiver would go on
    // queueing frames for a track that is gone.
    if (m_branch)
        m_branch->setFrameReceiver({});
}

// Acts on remote audio only; other tracks report success and store nothing. The wished level is
// kept apart from the output mute: 0.4 set while muted sends 0.0 to the branch, and unmuting later
// sends 0.4. Levels out of range are clamped, so 1.7 becomes 1.0.
Outcome GstTrack::setVolume(double level)
{
    if (!m_remote || m_kind != TrackKind::Audio)
        return Outcome::success({});
    m_volume = std::clamp(level, 0.0, 1.0);
    if (m_branch)
        m_branch->setVolume(m_outputMuted ? 0.0 : m_volume);
    return Outcome::success({});
}

void GstTrack::setOutputMuted(bool muted)
{
    m_outputMuted = muted;
    if (m_branch)
        m_branch->setVolume(m_outputMuted ? 0.0 : m_volume);
}

// Sinks are held weakly and not owned. Adding a known sink again does nothing, so it gets a frame
// once and a single removeSink() is enough.
void GstTrack::addSink(QVideoSink *sink)
{
    if (!sink || m_kind != TrackKind::Video)
        return;
    for (const auto &known : std::as_const(m_sinks))
        if (known == sink)
            return;
    m_sinks.append(QPointer<QVideoSink>(sink));
}

void GstTrack::removeSink(QVideoSink *sink)
{
    m_sinks.removeIf([sink](const QPointer<QVideoSink> &known) { return !known || known == sink; });
}

void GstTrack::onFrame(RawFrame frame)
{
    // A held track drops the frame before looking at its size, so a size change during the hold is
    // reported with the first frame after it.
    if (m_held)
        return;
    // Comes before the sink check, so the size is known even while nothing displays the track.
    if (frame.size != m_frameSize) {
        m_frameSize = frame.size;
        emit frameSizeChanged();
    }
    // Deleted sinks go first, which lets the loop at the end use the pointers without a null
    // check.
    m_sinks.removeIf([](const QPointer<QVideoSink> &known) { return !known; });
    if (m_sinks.isEmpty())
        return;
    QVideoFrame video(QVideoFrameFormat(frame.size, QVideoFrameFormat::Format_RGBA8888));
    if (!video.map(QVideoFrame::WriteOnly))
        return;
    // Source rows are packed at four bytes a pixel, while the mapped frame may pad its rows, so
    // the two sides step by different strides. A width of 1281 gives 5124 source bytes a row; if
    // the frame's stride were larger, one block copy would shear the picture.
    const int rowBytes = frame.size.width() * 4;
    for (int y = 0; y < frame.size.height(); ++y)
        memcpy(video.bits(0) + qsizetype(y) * video.bytesPerLine(0), frame.rgba.constData() + qsizetype(y) * rowBytes,
            size_t(rowBytes));
    // The write mapping has to end before a sink can map the frame for reading.
    video.unmap();
    for (const auto &sink : std::as_const(m_sinks))
        sink->setVideoFrame(video);
}

GstPublication::GstPublication(
    GstRoom *room, bool local, QString sid, TrackKind kind, TrackSource source, QObject *parent)
    : TrackPublication(parent)
    , m_room(room)
    , m_local(local)
    , m_sid(std::move(sid))
    , m_kind(kind)
    , m_source(source)
{ }

// A remote track stays stored while unsubscribed but is hidden here, so callers must expect null
// even after they have seen a track.
Track *GstPublication::track() const
{
    if (!m_local && !m_subscribed)
        return nullptr;
    return m_track.data();
}

QCoro::Task<Outcome> GstPublication::setSubscribed(bool on)
{
    if (m_local)
        co_return Outcome::success({});
    if (!m_room || !m_room->connected())
        co_return Outcome::failure(services::Status::Offline, QStringLiteral("not connected"));
    if (m_subscribed == on)
        co_return Outcome::success({});
    // Set before the signals below, so a handler that calls track() already gets the new answer:
    // the track after subscribing, null after unsubscribing. That is why the track itself travels
    // as a signal argument.
    m_subscribed = on;
    m_room->sendSubscription(m_sid, on);
    auto *participant = qobject_cast<Participant *>(parent());
    if (m_track) {
        // Holding drops frames locally at once, without waiting for the service to stop sending
        // them. If no track has arrived yet, only the flag and the request change.
        m_track->setHeld(!on);
        if (on)
            emit m_room->trackSubscribed(m_track, this, participant);
        else
            emit m_room->trackUnsubscribed(m_track, this, participant);
    }
    co_return Outcome::success({});
}

QCoro::Task<Outcome> GstPublication::setVideoQuality(VideoQuality quality)
{
    if (m_local || m_kind != TrackKind::Video)
        co_return Outcome::success({});
    if (!m_room || !m_room->connected())
        co_return Outcome::failure(services::Status::Offline, QStringLiteral("not connected"));
    m_room->sendTrackSettings(m_sid, !m_subscribed, quality);
    co_return Outcome::success({});
}

QList<TrackPublication *> GstRemoteParticipant::publicationsOf(TrackKind kind) const
{
    QList<TrackPublication *> list;
    for (GstPublication *publication : data.publications)
        if (publication->kind() == kind)
            list.append(publication);
    return list;
}

GstPublication *GstRemoteParticipant::publication(const QString &sid) const
{
    for (GstPublication *publication : data.publications)
        if (publication->sid() == sid)
            return publication;
    return nullptr;
}

GstLocalParticipant::GstLocalParticipant(GstRoom *room)
    : LocalParticipant(room)
    , m_room(room)
{ }

QList<TrackPublication *> GstLocalParticipant::audioPublications() const
{
    QList<TrackPublication *> list;
    for (GstPublication *publication : data.publications)
        if (publication->kind() == TrackKind::Audio)
            list.append(publication);
    return list;
}

QList<TrackPublication *> GstLocalParticipant::videoPublications() const
{
    QList<TrackPublication *> list;
    for (GstPublication *publication : data.publications)
        if (publication->kind() == TrackKind::Video)
            list.append(publication);
    return list;
}

// The checks go from the most transient state to the steady one: a publish in flight, a
// reconnection, then a live publication. Switching off mutes and keeps the track published, unlike
// the camera and the screen, which are unpublished.
QCoro::Task<Outcome> GstLocalParticipant::setMicrophoneEnabled(bool on, AudioCaptureOptions options)
{
    QPointer<GstRoom> room = m_room;
    if (!room)
        co_return Outcome::failure(services::Status::Offline, QStringLiteral("not connected"));
    if (const std::shared_ptr<bool> wish = room->m_publishing.value(TrackSource::Microphone)) {
        // A publish is on its way (the join's own and the user's wish can meet): a second would send the
        // microphone twice, and a mute would reach only one of them.
        *wish = on;
        co_return Outcome::success({});
    }
    GstPublication *current = room->localPublication(TrackSource::Microphone);
    if (!current && room->m_state == GstRoom::State::Reconnecting
        && room->m_published.contains(TrackSource::Microphone)) {
        // It goes out again after the join, as wished now.
        if (on)
            room->m_mutedSources.remove(TrackSource::Microphone);
        else
            room->m_mutedSources.insert(TrackSource::Microphone);
        co_return Outcome::success({});
    }
    if (!on) {
        if (current)
            co_return room->muteLocal(TrackSource::Microphone, true);
        co_return Outcome::success({});
    }
    // The same device again only unmutes; another device restarts the track.
    if (current) {
        // Only the device id decides; other changed options do not restart the track.
        const QString device = room->m_published.value(TrackSource::Microphone).deviceId;
        if (device == options.deviceId)
            co_return room->muteLocal(TrackSource::Microphone, false);
        co_await room->unpublish(TrackSource::Microphone);
        // The room may have been destroyed while this coroutine was suspended.
        if (!room)
            co_return Outcome::failure(services::Status::Cancelled, QStringLiteral("room closed"));
    }
    LocalSourceChoice choice;
    choice.source = TrackSource::Microphone;
    choice.deviceId = options.deviceId;
    choice.audio = options;
    choice.dtx = room->options().dtx;
    co_return co_await room->publishOnce(choice);
}

// Publishes with a wish that others may flip while the publish is under way. Starting with live
// true and switched off meanwhile, the source is published first and muted right after.
QCoro::Task<Outcome> GstRoom::publishOnce(LocalSourceChoice choice, bool live)
{
    const TrackSource source = choice.source;
    // This publish's own wish: one still waiting from before a reconnection must not take a newer one's.
    const auto wish = std::make_shared<bool>(live);
    m_publishing.insert(source, wish);
    QPointer<GstRoom> self(this);
    const Outcome outcome = co_await publish(std::move(choice));
    if (!self)
        co_return outcome;
    // Pointers are compared, not values: if a later publish has put its own wish in the table,
    // this one must leave it there.
    if (m_publishing.value(source) == wish)
        m_publishing.remove(source);
    // Read only now, after the wait, so the last change made to the wish counts.
    if (outcome.ok() && !*wish)
        muteLocal(source, true);
    co_return outcome;
}

// Off unpublishes the camera instead of muting it. On with the same device changes nothing;
// another device means unpublish, then publish anew.
QCoro::Task<Outcome> GstLocalParticipant::setCameraEnabled(bool on, VideoCaptureOptions options)
{
    QPointer<GstRoom> room = m_room;
    if (!room)
        co_return Outcome::failure(services::Status::Offline, QStringLiteral("not connected"));
    GstPublication *current = room->localPublication(TrackSource::Camera);
    if (!on) // also a camera still waiting to go out again after a reconnection
        co_return co_await room->unpublish(TrackSource::Camera);
    if (current) {
        if (room->m_published.value(TrackSource::Camera).deviceId == options.deviceId)
            co_return Outcome::success({});
        co_await room->unpublish(TrackSource::Camera);
        if (!room)
            co_return Outcome::failure(services::Status::Cancelled, QStringLiteral("room closed"));
    }
    LocalSourceChoice choice;
    choice.source = TrackSource::Camera;
    choice.deviceId = options.deviceId;
    choice.video = options;
    co_return co_await room->publish(choice);
}

QCoro::Task<Outcome> GstLocalParticipant::setScreenShareEnabled(bool on)
{
    QPointer<GstRoom> room = m_room;
    if (!room)
        co_return Outcome::failure(services::Status::Offline, QStringLiteral("not connected"));
    if (!on)
        co_return co_await room->unpublish(TrackSource::ScreenShare);
    // A share already running is kept with its present source; publishScreen() is the call that
    // replaces it.
    if (room->localPublication(TrackSource::ScreenShare))
        co_return Outcome::success({});
    co_return co_await publishScreen(QString(), room->options().screen);
}

QCoro::Task<Outcome> GstLocalParticipant::publishScreen(QString sourceId, ScreenCaptureOptions options)
{
    QPointer<GstRoom> room = m_room;
    if (!room)
        co_return Outcome::failure(services::Status::Offline, QStringLiteral("not connected"));
    // The old share goes first, so the source has one publication at a time. The result of the
    // unpublish is not looked at; only the loss of the room stops the new share.
    if (room->localPublication(TrackSource::ScreenShare)) {
        co_await room->unpublish(TrackSource::ScreenShare);
        if (!room)
            co_return Outcome::failure(services::Status::Cancelled, QStringLiteral("room closed"));
    }
    LocalSourceChoice choice;
    choice.source = TrackSource::ScreenShare;
    choice.deviceId = sourceId;
    choice.screen = options;
    co_return co_await room->publish(choice);
}

} // namespace rtc
