/*
 * Stands in for the room, participants, publications and tracks of the rtc interfaces without
 * network or media devices. The asynchronous calls note the attempt first; where the test has
 * prepared a failure they return it and leave the state alone, so refused attempts are recorded
 * too. Tests play the other side through addRemote(), removeRemote() and dropConnection(), which
 * change the state before they emit a signal.
 */
#include "support/rtc/FakeRoom.h"

#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>
#include <cstring>

namespace rtcfake {

namespace {
QString nextSid(const char *prefix)
{
    // One counter serves all prefixes: if the first object made is a publication with a track, it
    // gets PUB_1 and its track TR_2. It is atomic, so concurrent callers get different numbers.
    static std::atomic<int> counter{0};
    return QString::fromLatin1(prefix) + QString::number(++counter);
}

rtc::Outcome ok()
{
    return rtc::Outcome::success({});
}

rtc::Outcome failed(const QString &text, int code = services::kNoGrpcCode)
{
    return rtc::Outcome::failure(services::Status::Internal, text, code);
}
} // namespace

FakeTrack::FakeTrack(rtc::TrackKind kind, rtc::TrackSource source, QObject *parent)
    : rtc::Track(parent)
    , m_sid(nextSid("TR_"))
    , m_kind(kind)
    , m_source(source)
{ }

void FakeTrack::addSink(QVideoSink *sink)
{
    // The sink gets one frame, made from the picture set at this moment, and is not remembered; a
    // later change of `picture` needs a new call.
    if (!sink || picture.isNull())
        return;
    const QImage image = picture.convertToFormat(QImage::Format_RGBA8888);
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return;
    // Copied row by row because the frame's rows may be padded: at width 3 a row has 12 bytes of
    // pixels, while bytesPerLine() can be larger.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(
            frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), image.constScanLine(y), size_t(image.width()) * 4);
    frame.unmap();
    sink->setVideoFrame(frame);
}

rtc::Outcome FakeTrack::setVolume(double level)
{
    if (failVolume)
        return failed(QStringLiteral("volume refused"));
    m_volume = level;
    return ok();
}

FakePublication::FakePublication(rtc::TrackKind kind, rtc::TrackSource source, bool withTrack, QObject *parent)
    : rtc::TrackPublication(parent)
    , m_sid(nextSid("PUB_"))
    , m_kind(kind)
    , m_source(source)
{
    if (withTrack)
        m_track = new FakeTrack(kind, source, this);
}

QCoro::Task<rtc::Outcome> FakePublication::setSubscribed(bool on)
{
    subscribeCalls << on;
    if (failCalls)
        co_return failed(QStringLiteral("subscription refused"));
    subscribedFlag = on;
    co_return ok();
}

QCoro::Task<rtc::Outcome> FakePublication::setVideoQuality(rtc::VideoQuality quality)
{
    qualityCalls << quality;
    if (failCalls)
        co_return failed(QStringLiteral("layer refused"));
    co_return ok();
}

FakeParticipant::FakeParticipant(bool local, QString identity, std::optional<QDateTime> joined, QObject *parent)
    : rtc::LocalParticipant(parent)
    , m_local(local)
    , m_identity(std::move(identity))
    , m_joined(std::move(joined))
{ }

QList<rtc::TrackPublication *> FakeParticipant::audioPublications() const
{
    QList<rtc::TrackPublication *> out;
    for (auto *p : m_pubs) {
        if (p->kind() == rtc::TrackKind::Audio)
            out << p;
    }
    return out;
}

QList<rtc::TrackPublication *> FakeParticipant::videoPublications() const
{
    QList<rtc::TrackPublication *> out;
    for (auto *p : m_pubs) {
        if (p->kind() == rtc::TrackKind::Video)
            out << p;
    }
    return out;
}

FakePublication *FakeParticipant::addPublication(rtc::TrackKind kind, rtc::TrackSource source, bool withTrack)
{
    auto *pub = new FakePublication(kind, source, withTrack, this);
    m_pubs << pub;
    // Emitted after the append, so that a slot already finds the new publication.
    emit changed();
    return pub;
}

FakePublication *FakeParticipant::micPublication() const
{
    for (auto *p : m_pubs) {
        if (p->source() == rtc::TrackSource::Microphone)
            return p;
    }
    return nullptr;
}

FakePublication *FakeParticipant::cameraPublication() const
{
    for (auto *p : m_pubs) {
        if (p->source() == rtc::TrackSource::Camera)
            return p;
    }
    return nullptr;
}

QCoro::Task<rtc::Outcome> FakeParticipant::setMicrophoneEnabled(bool on, rtc::AudioCaptureOptions options)
{
    micCalls << MicCall{on, options};
    // Each failure is used up by one call: with one text in the list, the first call fails and the
    // second succeeds.
    if (!micFailures.isEmpty())
        co_return failed(micFailures.takeFirst());
    FakePublication *pub = micPublication();
    // Switching on creates the publication only if there is none yet. Switching off mutes it
    // rather than removing it, and without a publication it changes nothing and still succeeds.
    if (on && !pub)
        pub = addPublication(rtc::TrackKind::Audio, rtc::TrackSource::Microphone);
    if (pub)
        pub->mutedFlag = !on;
    co_return ok();
}

QCoro::Task<rtc::Outcome> FakeParticipant::setCameraEnabled(bool on, rtc::VideoCaptureOptions options)
{
    cameraCalls << CameraCall{on, options};
    if (!cameraFailures.isEmpty())
        co_return failed(cameraFailures.takeFirst());
    FakePublication *pub = cameraPublication();
    if (on && !pub)
        pub = addPublication(rtc::TrackKind::Video, rtc::TrackSource::Camera);
    if (pub)
        pub->mutedFlag = !on;
    co_return ok();
}

QCoro::Task<rtc::Outcome> FakeParticipant::setScreenShareEnabled(bool on)
{
    screenCalls << on;
    co_return ok();
}

QCoro::Task<rtc::Outcome> FakeParticipant::publishScreen(QString sourceId, rtc::ScreenCaptureOptions options)
{
    // Success adds no publication; a test that needs one calls addPublication() itself.
    screenPublishes.append({sourceId, options});
    if (!screenFailures.isEmpty())
        co_return failed(screenFailures.takeFirst());
    co_return ok();
}

FakeRoom::FakeRoom(rtc::RoomOptions o, QObject *parent)
    : rtc::Room(parent)
    , options(std::move(o))
{ }

FakeRoom::~FakeRoom() = default;

QCoro::Task<rtc::Outcome> FakeRoom::connect(QString url, QString token)
{
    ++connectCalls;
    connectedUrl = url;
    connectedToken = token;
    // The room can be deleted while the coroutine is suspended, so after the wait this pointer has
    // to be checked before a member is touched. The gate is copied into the coroutine's frame so
    // that the awaited object isn't a member of the room.
    QPointer<FakeRoom> self(this);
    if (holdConnect) {
        Gate gate = *holdConnect;
        co_await gate;
        if (!self)
            co_return failed(QStringLiteral("room gone"));
    }
    // Read after the gate, so a test can still choose the result while the call is held. Unlike
    // the participant's failure lists, this one is not used up by a call.
    if (!connectFailure.isEmpty())
        co_return failed(connectFailure, connectFailureCode);
    m_connected = true;
    // Created at the first success and kept through disconnects, so a reconnect gives the same
    // participant.
    if (!m_local)
        m_local = new FakeParticipant(true, QStringLiteral("self"), QDateTime::currentDateTimeUtc(), this);
    co_return ok();
}

QCoro::Task<void> FakeRoom::disconnect()
{
    ++disconnectCalls;
    QPointer<FakeRoom> self(this);
    if (holdDisconnect) {
        Gate gate = *holdDisconnect;
        co_await gate;
        if (!self)
            co_return;
    }
    // No signal here; dropConnection() is the one that emits `disconnected`.
    m_connected = false;
}

QList<rtc::Participant *> FakeRoom::remoteParticipants() const
{
    QList<rtc::Participant *> out;
    for (auto *p : m_remotes)
        out << p;
    return out;
}

rtc::Outcome FakeRoom::setAudioOutput(QString deviceId)
{
    outputs << deviceId;
    return ok();
}

FakeParticipant *FakeRoom::addRemote(const QString &identity, std::optional<QDateTime> joined)
{
    auto *p = new FakeParticipant(false, identity, joined, this);
    m_remotes << p;
    // Remotes added before the connect get no signal, then or later; they are found through
    // remoteParticipants().
    if (m_connected)
        emit participantConnected(p);
    return p;
}

void FakeRoom::removeRemote(const QString &identity)
{
    for (qsizetype i = 0; i < m_remotes.size(); ++i) {
        if (m_remotes[i]->identity() == identity) {
            // Taken out of the list before the signal, so slots see the room without it, while
            // deleteLater() keeps the object valid as they run.
            FakeParticipant *p = m_remotes.takeAt(i);
            emit participantDisconnected(p);
            p->deleteLater();
            return;
        }
    }
}

void FakeRoom::dropConnection()
{
    m_connected = false;
    emit disconnected(rtc::DisconnectReason{QStringLiteral("server went away")});
}

QList<rtc::MediaDevice> FakeDevices::devices(rtc::DeviceKind kind) const
{
    QList<rtc::MediaDevice> out;
    for (const auto &d : all) {
        if (d.kind == kind)
            out << d;
    }
    return out;
}

} // namespace rtcfake
