#pragma once

#include "services/rtc/RoomClient.h"

#include <QImage>
#include <QList>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <vector>

// A scriptable room client for the call logic's tests: participants, publications and tracks made by the
// test, every media call recorded, failures queued per operation, and the room's events raised by hand.
namespace rtcfake {

// A hold the test opens by hand; coroutines awaiting it resume on release().
class Gate
{
public:
    bool await_ready() const noexcept { return m_state->open; }
    void await_suspend(std::coroutine_handle<> h) { m_state->waiters.push_back(h); }
    void await_resume() const noexcept { }
    void release()
    {
        m_state->open = true;
        for (auto h : std::exchange(m_state->waiters, {}))
            h.resume();
    }
    bool waiting() const { return !m_state->waiters.empty(); }

private:
    struct State
    {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

class FakeTrack : public rtc::Track
{
    Q_OBJECT
public:
    FakeTrack(rtc::TrackKind kind, rtc::TrackSource source, QObject *parent = nullptr);
    QString sid() const override { return m_sid; }
    rtc::TrackKind kind() const override { return m_kind; }
    rtc::TrackSource source() const override { return m_source; }
    rtc::Outcome setVolume(double level) override;
    double volume() const override { return m_volume; }
    void addSink(QVideoSink *sink) override;
    void removeSink(QVideoSink *) override { }
    QSize frameSize() const override { return picture.isNull() ? QSize() : picture.size(); }

    bool failVolume = false;
    // What the track shows: each sink added gets it as one still frame. None by default.
    QImage picture;

private:
    QString m_sid;
    rtc::TrackKind m_kind;
    rtc::TrackSource m_source;
    double m_volume = 1.0;
};

class FakePublication : public rtc::TrackPublication
{
    Q_OBJECT
public:
    FakePublication(rtc::TrackKind kind, rtc::TrackSource source, bool withTrack, QObject *parent = nullptr);
    QString sid() const override { return m_sid; }
    rtc::TrackKind kind() const override { return m_kind; }
    rtc::TrackSource source() const override { return m_source; }
    bool muted() const override { return mutedFlag; }
    rtc::Track *track() const override { return m_track; }
    bool subscribed() const override { return subscribedFlag; }
    bool subscriptionAllowed() const override { return allowed; }
    QCoro::Task<rtc::Outcome> setSubscribed(bool on) override;
    QCoro::Task<rtc::Outcome> setVideoQuality(rtc::VideoQuality quality) override;

    FakeTrack *fakeTrack() const { return m_track; }

    bool mutedFlag = false;
    bool subscribedFlag = true;
    bool allowed = true;
    bool failCalls = false;
    QList<bool> subscribeCalls;
    QList<rtc::VideoQuality> qualityCalls;

private:
    QString m_sid;
    rtc::TrackKind m_kind;
    rtc::TrackSource m_source;
    QPointer<FakeTrack> m_track;
};

class FakeParticipant : public rtc::LocalParticipant
{
    Q_OBJECT
public:
    FakeParticipant(bool local, QString identity, std::optional<QDateTime> joined, QObject *parent = nullptr);

    bool isLocal() const override { return m_local; }
    QString sid() const override { return QStringLiteral("PA_") + m_identity; }
    QString identity() const override { return m_identity; }
    QString name() const override { return shownName.value_or(m_identity); }
    QString metadata() const override { return {}; }
    std::optional<QDateTime> joinedAt() const override { return m_joined; }
    QList<rtc::TrackPublication *> audioPublications() const override;
    QList<rtc::TrackPublication *> videoPublications() const override;
    rtc::ConnectionQuality connectionQuality() const override { return quality; }
    bool isSpeaking() const override { return speaking; }
    double audioLevel() const override { return 0; }

    // Local side: each call is recorded; a queued failure text fails the next call of that kind.
    QCoro::Task<rtc::Outcome> setMicrophoneEnabled(bool on, rtc::AudioCaptureOptions options) override;
    QCoro::Task<rtc::Outcome> setCameraEnabled(bool on, rtc::VideoCaptureOptions options) override;
    QCoro::Task<rtc::Outcome> setScreenShareEnabled(bool on) override;
    QCoro::Task<rtc::Outcome> publishScreen(QString sourceId, rtc::ScreenCaptureOptions options) override;

    FakePublication *addPublication(rtc::TrackKind kind, rtc::TrackSource source, bool withTrack = true);
    FakePublication *micPublication() const;
    FakePublication *cameraPublication() const;

    struct MicCall
    {
        bool on;
        rtc::AudioCaptureOptions options;
    };
    struct CameraCall
    {
        bool on;
        rtc::VideoCaptureOptions options;
    };
    QList<MicCall> micCalls;
    QList<CameraCall> cameraCalls;
    QList<bool> screenCalls;
    struct ScreenPublish
    {
        QString sourceId;
        rtc::ScreenCaptureOptions options;
    };
    QList<ScreenPublish> screenPublishes;
    QStringList screenFailures; // texts of the next failing screen publishes, in order
    QStringList micFailures; // texts of the next failing microphone calls, in order
    QStringList cameraFailures;
    rtc::ConnectionQuality quality = rtc::ConnectionQuality::Good;
    bool speaking = false;
    std::optional<QString> shownName; // none: the identity

private:
    bool m_local;
    QString m_identity;
    std::optional<QDateTime> m_joined;
    QList<FakePublication *> m_pubs;
};

class FakeRoom : public rtc::Room
{
    Q_OBJECT
public:
    explicit FakeRoom(rtc::RoomOptions options, QObject *parent = nullptr);
    ~FakeRoom() override;

    QCoro::Task<rtc::Outcome> connect(QString url, QString token) override;
    QCoro::Task<void> disconnect() override;
    bool connected() const override { return m_connected; }
    QString name() const override { return QStringLiteral("fake"); }
    rtc::LocalParticipant *localParticipant() const override { return m_local; }
    QList<rtc::Participant *> remoteParticipants() const override;
    QList<rtc::Participant *> activeSpeakers() const override { return {}; }
    rtc::Outcome setAudioOutput(QString deviceId) override;

    FakeParticipant *local() const { return m_local; }
    // A remote participant already in the room (before connecting) or joining now (raises the event).
    FakeParticipant *addRemote(const QString &identity, std::optional<QDateTime> joined = std::nullopt);
    void removeRemote(const QString &identity);
    void dropConnection(); // disconnected, as the service would report it

    rtc::RoomOptions options;
    QString connectedUrl;
    QString connectedToken;
    int connectCalls = 0;
    int disconnectCalls = 0;
    QString connectFailure; // fails connect with this text when set
    int connectFailureCode = services::kNoGrpcCode;
    Gate *holdConnect = nullptr; // connect waits for this gate when set
    Gate *holdDisconnect = nullptr;
    QStringList outputs;

private:
    bool m_connected = false;
    FakeParticipant *m_local = nullptr;
    QList<FakeParticipant *> m_remotes;
};

class FakeDevices : public rtc::DeviceRegistry
{
    Q_OBJECT
public:
    QList<rtc::MediaDevice> devices(rtc::DeviceKind kind) const override;
    QList<rtc::ScreenSource> screenSources() const override { return {}; }
    QList<rtc::MediaDevice> all;
};

// Makes FakeRooms and remembers the last one made.
struct FakeRoomFactory
{
    QPointer<FakeRoom> last;
    std::function<void(FakeRoom &)> setUp;
    std::function<std::unique_ptr<rtc::Room>(const rtc::RoomOptions &)> factory()
    {
        return [this](const rtc::RoomOptions &o) {
            auto room = std::make_unique<FakeRoom>(o);
            last = room.get();
            if (setUp)
                setUp(*room);
            return std::unique_ptr<rtc::Room>(std::move(room));
        };
    }
};

} // namespace rtcfake
