#pragma once

#include "services/rtc/RoomClient.h"
#include "services/rtc/gst/GstMedia.h"

#include <QHash>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QTimer>

#include <memory>
#include <mutex>
#include <vector>

class QWebSocket;

namespace rtc {

class GstRoom;
class WebRtcPeer;

// A local or remote media stream of the real stack.
class GstTrack final : public Track
{
    Q_OBJECT
public:
    GstTrack(QString sid, TrackKind kind, TrackSource source, bool remote, std::shared_ptr<MediaBranch> branch,
        QObject *parent);
    ~GstTrack() override;

    QString sid() const override { return m_sid; }
    TrackKind kind() const override { return m_kind; }
    TrackSource source() const override { return m_source; }
    Outcome setVolume(double level) override;
    double volume() const override { return m_volume; }
    void addSink(QVideoSink *sink) override;
    void removeSink(QVideoSink *sink) override;
    QSize frameSize() const override { return m_frameSize; }

    void setSid(QString sid) { m_sid = std::move(sid); }
    MediaBranch *branch() const { return m_branch.get(); }
    // Sound of a remote track: a fully muted output for deafening without touching the set level.
    void setOutputMuted(bool muted);
    // An unsubscribed track shows nothing, not even the frames already on their way.
    void setHeld(bool held) { m_held = held; }

private:
    void onFrame(RawFrame frame);

    QString m_sid;
    TrackKind m_kind;
    TrackSource m_source;
    bool m_remote;
    std::shared_ptr<MediaBranch> m_branch;
    double m_volume = 1.0;
    bool m_outputMuted = false;
    bool m_held = false;
    QSize m_frameSize;
    QList<QPointer<QVideoSink>> m_sinks;
};

class GstPublication final : public TrackPublication
{
    Q_OBJECT
public:
    GstPublication(GstRoom *room, bool local, QString sid, TrackKind kind, TrackSource source, QObject *parent);

    QString sid() const override { return m_sid; }
    TrackKind kind() const override { return m_kind; }
    TrackSource source() const override { return m_source; }
    bool muted() const override { return m_muted; }
    Track *track() const override;
    bool subscribed() const override { return m_local || m_subscribed; }
    bool subscriptionAllowed() const override { return true; }
    QCoro::Task<Outcome> setSubscribed(bool on) override;
    QCoro::Task<Outcome> setVideoQuality(VideoQuality quality) override;

    void setSid(QString sid) { m_sid = std::move(sid); }
    void setMuted(bool muted) { m_muted = muted; }
    void setTrack(GstTrack *track)
    {
        m_track = track;
        if (m_track && !m_local)
            m_track->setHeld(!m_subscribed);
    }
    GstTrack *gstTrack() const { return m_track; }
    bool wanted() const { return m_subscribed; }
    QString name;
    QString cid; // local: the client id of the pending publication

private:
    QPointer<GstRoom> m_room;
    bool m_local;
    QString m_sid;
    TrackKind m_kind;
    TrackSource m_source;
    bool m_muted = false;
    bool m_subscribed = true;
    QPointer<GstTrack> m_track;
};

// What participants share; the local and remote ones add their own parts.
struct ParticipantData
{
    QString sid;
    QString identity;
    QString name;
    QString metadata;
    std::optional<QDateTime> joinedAt;
    ConnectionQuality quality = ConnectionQuality::Unknown;
    bool speaking = false;
    double level = 0;
    std::vector<GstPublication *> publications; // owned through QObject parenting
};

class GstRemoteParticipant final : public Participant
{
    Q_OBJECT
public:
    explicit GstRemoteParticipant(QObject *parent)
        : Participant(parent)
    { }
    bool isLocal() const override { return false; }
    QString sid() const override { return data.sid; }
    QString identity() const override { return data.identity; }
    QString name() const override { return data.name; }
    QString metadata() const override { return data.metadata; }
    std::optional<QDateTime> joinedAt() const override { return data.joinedAt; }
    QList<TrackPublication *> audioPublications() const override { return publicationsOf(TrackKind::Audio); }
    QList<TrackPublication *> videoPublications() const override { return publicationsOf(TrackKind::Video); }
    ConnectionQuality connectionQuality() const override { return data.quality; }
    bool isSpeaking() const override { return data.speaking; }
    double audioLevel() const override { return data.level; }

    QList<TrackPublication *> publicationsOf(TrackKind kind) const;
    GstPublication *publication(const QString &sid) const;
    void notifyChanged() { emit changed(); }
    ParticipantData data;
};

class GstLocalParticipant final : public LocalParticipant
{
    Q_OBJECT
public:
    explicit GstLocalParticipant(GstRoom *room);
    bool isLocal() const override { return true; }
    QString sid() const override { return data.sid; }
    QString identity() const override { return data.identity; }
    QString name() const override { return data.name; }
    QString metadata() const override { return data.metadata; }
    std::optional<QDateTime> joinedAt() const override { return data.joinedAt; }
    QList<TrackPublication *> audioPublications() const override;
    QList<TrackPublication *> videoPublications() const override;
    ConnectionQuality connectionQuality() const override { return data.quality; }
    bool isSpeaking() const override { return data.speaking; }
    double audioLevel() const override { return data.level; }

    QCoro::Task<Outcome> setMicrophoneEnabled(bool on, AudioCaptureOptions options) override;
    QCoro::Task<Outcome> setCameraEnabled(bool on, VideoCaptureOptions options) override;
    QCoro::Task<Outcome> setScreenShareEnabled(bool on) override;
    QCoro::Task<Outcome> publishScreen(QString sourceId, ScreenCaptureOptions options) override;

    void notifyChanged() { emit changed(); }
    ParticipantData data;

private:
    friend class GstRoom;
    QPointer<GstRoom> m_room;
};

// A room over webrtcbin with the room service's signalling on a WebSocket.
class GstRoom final : public Room
{
    Q_OBJECT
public:
    explicit GstRoom(RoomOptions options);
    ~GstRoom() override;

    QCoro::Task<Outcome> connect(QString url, QString token) override;
    QCoro::Task<void> disconnect() override;
    bool connected() const override { return m_state == State::Connected; }
    QString name() const override { return m_roomName; }
    LocalParticipant *localParticipant() const override { return m_local; }
    QList<Participant *> remoteParticipants() const override;
    QList<Participant *> activeSpeakers() const override;
    Outcome setAudioOutput(QString deviceId) override;

    // Used by participants and publications of this room.
    QCoro::Task<Outcome> publish(LocalSourceChoice choice);
    // One publish of a source at a time: a wish for it that comes while it is on its way is applied once it is
    // there; `live` false publishes it muted.
    QCoro::Task<Outcome> publishOnce(LocalSourceChoice choice, bool live = true);
    QCoro::Task<Outcome> unpublish(TrackSource source);
    // Takes the source's local track out of the room at once.
    void dropLocal(TrackSource source);
    // Offers the publisher's current tracks; true once the service answered that offer.
    QCoro::Task<bool> negotiated();
    Outcome muteLocal(TrackSource source, bool muted);
    GstPublication *localPublication(TrackSource source) const;
    void sendSubscription(const QString &trackSid, bool on);
    void sendTrackSettings(const QString &trackSid, bool disabled, VideoQuality quality);
    const RoomOptions &options() const { return m_options; }

private:
    enum class State { Idle, Connecting, Connected, Reconnecting, Closed };
    struct Pending;
    class Signal;

    void openSocket();
    void onSocketMessage(const QByteArray &bytes);
    void onSocketClosed(const QString &reason);
    void startPeers();
    void stopPeers();
    void send(const QByteArray &request);
    void onRemotePad(GstElement *pipeline, GstPad *pad, const QString &streamId);
    void onRemoteBranch(std::shared_ptr<MediaBranch> branch);
    void attachRemoteTrack(GstRemoteParticipant *participant, GstPublication *publication);
    void beginReconnect(const QString &why);
    QCoro::Task<void> republish();
    void finish(const QString &reason);
    void clearRemotes(bool announce);
    void sendPing();
    // The shared window of a published screen went: the share ends and says why.
    void onCaptureLost(const std::weak_ptr<MediaBranch> &lost);

    friend class Signal;
    friend class GstLocalParticipant;
    friend class GstBackend;
    RoomOptions m_options;
    State m_state = State::Idle;
    QString m_url;
    QString m_token;
    QString m_roomName;
    QString m_audioOutput;
    mutable std::mutex m_outputMutex; // m_audioOutput is read on streaming threads
    QDateTime m_lastSignal; // when the service last said anything
    QWebSocket *m_socket = nullptr;
    WebRtcPeer *m_publisher = nullptr;
    WebRtcPeer *m_subscriber = nullptr;
    GstLocalParticipant *m_local = nullptr;
    QList<GstRemoteParticipant *> m_remotes;
    QHash<QString, std::shared_ptr<MediaBranch>> m_remoteBranches; // by track sid, before or after the track
    QList<QString> m_speakers;
    std::unique_ptr<Pending> m_pending;
    std::vector<std::shared_ptr<MediaBranch>> m_localBranches;
    QHash<TrackSource, LocalSourceChoice> m_published; // what to publish again after a reconnection
    QHash<TrackSource, std::shared_ptr<bool>> m_publishing; // sources on their way out -> whether to be live
    QHash<TrackSource, LocalSourceChoice> m_inFlight; // publishes on their way, to go out again after a drop
    QSet<TrackSource> m_mutedSources; // muted when the connection dropped: they come back muted
    QTimer m_pingTimer;
    QTimer m_reconnectTimer;
    int m_reconnectAttempts = 0;
    int m_pingTimeoutMs = 15000;
    int m_nextCid = 1;
    quint64 m_joins = 0; // a drop or a join: republishing and a publish on its way stop at a newer one
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// What `connect` and `publish` wait for.
struct GstRoom::Pending
{
    std::shared_ptr<QPromise<Outcome>> join;
    QHash<QString, std::shared_ptr<QPromise<QString>>> published; // cid -> track sid
    QTimer joinTimer;
};

} // namespace rtc
