#pragma once

#include "services/result/Result.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVideoSink;

// The room client of the selective forwarding unit: a room, its participants, their track publications
// and the media devices. The call logic holds only these types; the WebRTC stack behind them is chosen
// by `createRoom`. Every object lives on the thread of the loop that created the room, and every signal
// arrives there.
namespace rtc {

// The outcome of a media operation. A failure's message keeps the stack's own error words (a missing
// device reads "NotFoundError: …", a refused one "NotAllowedError: …", a busy one "NotReadableError: …").
using Outcome = services::Result<services::Done>;

enum class TrackKind { Audio, Video };
enum class TrackSource { Unknown, Camera, Microphone, ScreenShare, ScreenShareAudio };
enum class VideoQuality { Low, Medium, High };
enum class ConnectionQuality { Unknown, Poor, Good, Excellent, Lost };

struct AudioCaptureOptions
{
    bool noiseSuppression = true;
    bool echoCancellation = true;
    bool autoGainControl = true;
    bool highPassFilter = true;
    bool typingNoiseDetection = true;
    QString deviceId; // empty: the system default
};

struct VideoCaptureOptions
{
    int width = 960;
    int height = 540;
    int fps = 24;
    int maxBitrate = 800000;
    QString deviceId; // empty: the system default
    bool frontCamera = true;
};

struct ScreenCaptureOptions
{
    int width = 1280;
    int height = 720;
    int fps = 15; // sent
    int maxBitrate = 1500000;
    int captureFps = 30; // read from the screen
    bool audio = false; // the screen's sound as a track of its own
};

struct RoomOptions
{
    VideoCaptureOptions camera;
    ScreenCaptureOptions screen;
    AudioCaptureOptions microphone;
    bool simulcast = true;
    QString videoCodec = QStringLiteral("vp8");
    QString backupCodec = QStringLiteral("vp8");
    bool dtx = true;
    bool red = true;
    bool speakerphone = false; // mobile only
    bool adaptiveStream = true;
    bool dynacast = true;
};

// A media stream, local or remote.
class Track : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString sid() const = 0;
    virtual TrackKind kind() const = 0;
    virtual TrackSource source() const = 0;

    // Playback level 0..1 of a remote audio track; nothing for video or local tracks.
    virtual Outcome setVolume(double level) = 0;
    virtual double volume() const = 0;

    // Video frames go to every sink attached (a QML VideoOutput's sink, a test's sink).
    virtual void addSink(QVideoSink *sink) = 0;
    virtual void removeSink(QVideoSink *sink) = 0;
    // Size of the last decoded or captured frame; empty before the first.
    virtual QSize frameSize() const = 0;

signals:
    void frameSizeChanged();
};

// A track as announced in the room. A remote publication may be unsubscribed (no track) or muted.
class TrackPublication : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString sid() const = 0;
    virtual TrackKind kind() const = 0;
    virtual TrackSource source() const = 0;
    virtual bool muted() const = 0;
    virtual Track *track() const = 0; // none while unsubscribed

    // Remote publications only; a local publication answers true and ignores the calls.
    virtual bool subscribed() const = 0;
    virtual bool subscriptionAllowed() const = 0;
    virtual QCoro::Task<Outcome> setSubscribed(bool on) = 0;
    virtual QCoro::Task<Outcome> setVideoQuality(VideoQuality quality) = 0;
};

class Participant : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isLocal() const = 0;
    virtual QString sid() const = 0;
    virtual QString identity() const = 0;
    virtual QString name() const = 0;
    virtual QString metadata() const = 0;
    // When the service says the participant joined; none when it has not said.
    virtual std::optional<QDateTime> joinedAt() const = 0;
    virtual QList<TrackPublication *> audioPublications() const = 0;
    virtual QList<TrackPublication *> videoPublications() const = 0;
    virtual ConnectionQuality connectionQuality() const = 0;
    virtual bool isSpeaking() const = 0;
    virtual double audioLevel() const = 0;

signals:
    void changed();
};

class LocalParticipant : public Participant
{
    Q_OBJECT
public:
    using Participant::Participant;
    // Publishes (or unpublishes) the microphone; turning on with another device restarts the track.
    virtual QCoro::Task<Outcome> setMicrophoneEnabled(bool on, AudioCaptureOptions options) = 0;
    virtual QCoro::Task<Outcome> setCameraEnabled(bool on, VideoCaptureOptions options) = 0;
    virtual QCoro::Task<Outcome> setScreenShareEnabled(bool on) = 0;
    // Publishes a chosen screen or window (an id from `DeviceRegistry::screenSources`).
    virtual QCoro::Task<Outcome> publishScreen(QString sourceId, ScreenCaptureOptions options) = 0;
};

struct DisconnectReason
{
    QString text; // empty: the client left on its own
};

class Room : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<Outcome> connect(QString url, QString token) = 0;
    virtual QCoro::Task<void> disconnect() = 0;
    virtual bool connected() const = 0;
    virtual QString name() const = 0;
    virtual LocalParticipant *localParticipant() const = 0; // none before connecting
    virtual QList<Participant *> remoteParticipants() const = 0;
    virtual QList<Participant *> activeSpeakers() const = 0;
    // Where remote sound is played: an output device id; empty for the system default.
    virtual Outcome setAudioOutput(QString deviceId) = 0;

signals:
    // Anything a view may show changed.
    void changed();
    void participantConnected(rtc::Participant *participant);
    void participantDisconnected(rtc::Participant *participant);
    void trackPublished(rtc::TrackPublication *publication, rtc::Participant *participant);
    void trackUnpublished(rtc::TrackPublication *publication, rtc::Participant *participant);
    void trackSubscribed(rtc::Track *track, rtc::TrackPublication *publication, rtc::Participant *participant);
    void trackUnsubscribed(rtc::Track *track, rtc::TrackPublication *publication, rtc::Participant *participant);
    void trackMuted(rtc::TrackPublication *publication, rtc::Participant *participant);
    void trackUnmuted(rtc::TrackPublication *publication, rtc::Participant *participant);
    void localTrackPublished(rtc::TrackPublication *publication);
    void localTrackUnpublished(rtc::TrackPublication *publication);
    // A local track that was out before a reconnection could not go out again; `reason` says why.
    void localTrackLost(rtc::TrackSource source, QString reason);
    void activeSpeakersChanged();
    void reconnecting();
    void reconnected();
    void disconnected(rtc::DisconnectReason reason);
};

enum class DeviceKind { AudioInput, AudioOutput, VideoInput };

struct MediaDevice
{
    QString id;
    QString label;
    DeviceKind kind = DeviceKind::AudioInput;
    bool isDefault = false;
};

struct ScreenSource
{
    QString id;
    QString title;
    bool isWindow = false;
};

// The machine's microphones, speakers, cameras and shareable screens, kept current.
class DeviceRegistry : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QList<MediaDevice> devices(DeviceKind kind) const = 0;
    virtual QList<ScreenSource> screenSources() const = 0;

signals:
    void devicesChanged();
};

// Prepares the stack once per loop; later calls return the first answer.
bool initialize();

// A new room over the real stack, not yet connected.
std::unique_ptr<Room> createRoom(const RoomOptions &options);

// The devices of this machine; one per process, created on first use.
DeviceRegistry &deviceRegistry();

// A local camera running on its own, outside any room, for a preview: frames only, nothing is sent. None
// when the camera cannot be opened. Destroying the track releases the camera.
std::unique_ptr<Track> createCameraPreview(const VideoCaptureOptions &options);

} // namespace rtc
