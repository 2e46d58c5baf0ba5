#pragma once

#include "services/result/Result.h"
#include "services/rtc/RoomClient.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace calls {

class LiveKitRoom;

enum class LkPhase { Connecting, Connected, Disconnected, Failed, NotConfigured };

// Where the room service is and the access token to join one room with.
struct LkToken
{
    QString url;
    QString token;
    bool configured = true;
};

using TokenFetcher = std::function<QCoro::Task<services::Result<LkToken>>()>;
// The call service's token request for a room, identity and name, carrying the session token.
using TokenRequest = std::function<QCoro::Task<services::Result<LkToken>>(
    QString room, QString identity, QString name, std::function<QString()> sessionToken)>;
using RoomFactory = std::function<std::unique_ptr<rtc::Room>(const rtc::RoomOptions &)>;

// The room of the running call of one window (each window has its own).
class CallSession : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    LiveKitRoom *current() const { return m_current; }
    void setCurrent(LiveKitRoom *room);
    // The room client library is prepared once per window; the first answer is kept.
    bool initializeLibrary(const std::function<bool()> &init);

signals:
    void currentChanged();

private:
    QPointer<LiveKitRoom> m_current;
    std::optional<bool> m_libraryReady;
};

// The one object through which a window takes part in a call room: phase and error texts, deferred
// publishing of the microphone, per-participant volumes, deafening, hiding for oneself, screen-stream
// quality and an orderly shutdown. Emits `changed` on every change a view may show.
class LiveKitRoom : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        bool startVideo = false;
        bool publishMicImmediately = true;
        std::function<QString()> tokenProvider; // the session token for the call-service request
        TokenFetcher tokenFetcher; // when set, replaces the call-service request
        TokenRequest tokenRequest; // the call-service request (the window's own channel)
        RoomFactory roomFactory; // default: rtc::createRoom
        CallSession *session = nullptr; // the window's holder of the running room
        std::function<void()> stopRing; // stops the window's looping ring
        // The stored noise/echo/gain choices ("call_noise", "call_echo", "call_agc"); none when unreadable.
        std::function<std::optional<bool>(const QString &key)> readPref;
        std::function<bool()> initialize; // default: rtc::initialize
        int disconnectLimitMs = 3000;
    };

    LiveKitRoom(QString displayName, QString identity, QString roomName, Options options, QObject *parent = nullptr);
    ~LiveKitRoom() override;

    static rtc::RoomOptions roomOptions(bool startVideo);

    QCoro::Task<void> connect();
    QCoro::Task<void> shutdown();
    void dispose();

    QList<rtc::Participant *> participants() const;
    rtc::Participant *anyScreenSharer() const;
    rtc::Track *localScreenTrack() const;
    rtc::ConnectionQuality localQuality() const;
    rtc::Track *screenTrackOf(rtc::Participant *p) const { return trackOf(p, true); }
    rtc::Track *cameraTrackOf(rtc::Participant *p) const { return trackOf(p, false); }
    bool micEnabledOf(rtc::Participant *p) const;
    double volumeOf(const QString &identity) const { return m_volumes.value(identity, 1.0); }
    double screenVolumeOf(const QString &identity) const { return m_screenVolumes.value(identity, 1.0); }
    bool isParticipantMuted(const QString &identity) const
    {
        return m_volumes.contains(identity) && m_volumes.value(identity) == 0.0;
    }

    QCoro::Task<void> setParticipantVolume(rtc::Participant *p, double v);
    QCoro::Task<void> toggleParticipantMuted(rtc::Participant *p);
    QCoro::Task<void> setScreenVolume(rtc::Participant *p, double v);
    QCoro::Task<void> setVideoHidden(rtc::Participant *p, bool hidden);
    QCoro::Task<void> setScreenHidden(rtc::Participant *p, bool hidden);
    QCoro::Task<void> setStreamQuality(rtc::Participant *p, QString quality);
    QCoro::Task<void> setMicrophoneEnabled(bool on);
    QCoro::Task<void> setCameraEnabled(bool on);
    QCoro::Task<void> setScreenShareEnabled(bool on);
    QCoro::Task<void> setDeafened(bool on);
    void clearMediaError();
    QCoro::Task<void> onAppVisibility(bool) { co_return; }

    // User text of a failed call request: a service failure by its gRPC code and message, any other
    // failure (no gRPC code) by its text.
    static QString friendlyCallError(int grpcCode, const QString &message);
    template <typename T> static QString friendlyCallError(const services::Result<T> &r)
    {
        return friendlyCallError(r.code, r.message);
    }
    static QString describeMediaError(const QString &error);
    // A local track that did not go out again after a reconnection, or a shared window that closed.
    static QString describeLostTrack(rtc::TrackSource source, const QString &reason);

    // Read by the views.
    const QString &roomName() const { return m_roomName; }
    const QString &identity() const { return m_identity; }
    const QString &displayName() const { return m_displayName; }
    bool startVideo() const { return m_opts.startVideo; }
    bool publishMicImmediately() const { return m_opts.publishMicImmediately; }
    rtc::Room *room() const { return m_room.get(); }
    LkPhase phase() const { return m_phase; }
    const QString &error() const { return m_error; }
    const QString &mediaError() const { return m_mediaError; }
    bool reconnecting() const { return m_reconnecting; }
    bool deafened() const { return m_deafened; }
    bool micWanted() const { return m_micWanted; }
    bool micPublished() const { return m_micPublished; }
    bool disposed() const { return m_disposed; }
    bool ended() const { return m_ended; }
    const QHash<QString, double> &volumes() const { return m_volumes; }
    const QSet<QString> &hiddenVideos() const { return m_hiddenVideos; }
    const QSet<QString> &hiddenScreens() const { return m_hiddenScreens; }
    const QHash<QString, QString> &streamQualities() const { return m_streamQualities; }
    const rtc::AudioCaptureOptions &captureOptions() const { return m_captureOptions; }
    // The microphone device used from now on (empty: the system default).
    void setCaptureDevice(const QString &deviceId) { m_captureOptions.deviceId = deviceId; }
    const std::function<QString()> &tokenProvider() const { return m_opts.tokenProvider; }
    QString sessionToken() const { return m_opts.tokenProvider ? m_opts.tokenProvider() : QString(); }

signals:
    void changed();

private:
    void set(LkPhase phase, QString error = {});
    void safeNotify();
    void loadCaptureOpts();
    void attachListeners();
    void detachListeners();
    QCoro::Task<void> publishMic();
    QCoro::Task<void> applyMicWish(bool on);
    void applyVolume(rtc::Participant *p);
    rtc::Track *trackOf(rtc::Participant *p, bool screen) const;
    void clearSessionIfCurrent();
    bool publishingDeferred() const;

    QString m_roomName;
    QString m_identity;
    QString m_displayName;
    Options m_opts;
    std::unique_ptr<rtc::Room> m_room;
    QList<QMetaObject::Connection> m_listeners;
    LkPhase m_phase = LkPhase::Connecting;
    QString m_error;
    QString m_mediaError;
    bool m_disposed = false;
    bool m_connectStarted = false;
    bool m_reconnecting = false;
    bool m_micPublished = false;
    bool m_micWanted = true;
    QHash<QString, double> m_volumes;
    QHash<QString, double> m_volumesBeforeMute;
    bool m_deafened = false;
    bool m_micBeforeDeafen = true;
    QHash<QString, double> m_screenVolumes;
    QHash<QString, QString> m_streamQualities;
    QSet<QString> m_hiddenScreens;
    QSet<QString> m_hiddenVideos;
    rtc::AudioCaptureOptions m_captureOptions{true, true, true, false, true, {}};
    bool m_ended = false;
};

} // namespace calls
