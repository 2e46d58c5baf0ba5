#pragma once

#include "features/calls/CallWindowChannel.h"
#include "features/calls/LiveKitRoom.h"
#include "util/Clock.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcorotask.h>

#include <coroutine>
#include <functional>
#include <memory>

namespace calls {

class CallPalette;

// What the call window does to its own operating-system window.
class CallWindowControls
{
public:
    virtual ~CallWindowControls() = default;
    virtual void allowClose() = 0;
    virtual void hide() = 0;
    virtual void close() = 0;
};

// The call window's logic: owns the call's room, answers the main window's "auth", "end", "window_close" and
// "meta" (which may carry the user's admin right in the call's chat), reports "ready", "state" and "ended" on
// "talvik_call", ends once whatever asks first, and ends the call when the room stays disconnected for 2 s.
class CallWindowHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString chatName READ chatName NOTIFY changed)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY changed)
    Q_PROPERTY(qint64 sec READ sec NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(bool lobby READ lobby NOTIFY changed)
    Q_PROPERTY(bool joining READ joining NOTIFY changed)
    Q_PROPERTY(QString joinError READ joinError NOTIFY changed)
    Q_PROPERTY(bool maximised READ maximised NOTIFY changed)
    Q_PROPERTY(QObject *callRoom READ callRoom CONSTANT)
    Q_PROPERTY(bool group READ group CONSTANT)
public:
    static constexpr int kDisconnectGraceMs = 2000;
    static constexpr int kShutdownLimitMs = 4000;
    static constexpr int kTokenWaitMs = 8000;

    // `send` delivers a message on "talvik_call" (false when it did not arrive).
    CallWindowHost(CallWinArgs args, LiveKitRoom::Options roomOptions, CallWindowControls &controls,
        std::function<bool(const QString &method, const QString &text)> send, util::Clock &clock,
        CallPalette *palette = nullptr, QObject *parent = nullptr);
    ~CallWindowHost() override;

    // Sends "ready"; the room waits for "auth".
    void start();
    void handleMessage(const QString &method, const QString &text);
    QCoro::Task<void> end(QString reason);
    Q_INVOKABLE void hangUp();
    Q_INVOKABLE void toggleMaximised();
    QCoro::Task<void> lobbyJoin(bool mic, bool camera);
    // The lobby's join, from the view.
    Q_INVOKABLE void joinFromLobby(bool mic, bool camera);
    // The call view's report.
    void reportState(const CallSnapshot &snapshot);
    // The participants panel's invite row, from the view: the main window opens its picker.
    Q_INVOKABLE void invite();
    void openProfile(const QString &userId);
    void openChat(const QString &id);
    void openSettings();
    // Remembers the volume the user chose for a participant ("call_vol_" + identity).
    Q_INVOKABLE void persistVolume(const QString &identity, double volume);
    void setVolumeStore(std::function<void(const QString &key, double volume)> store)
    {
        m_volumeStore = std::move(store);
    }

    LiveKitRoom *room() const { return m_room.get(); }
    QObject *callRoom() const { return m_room.get(); }
    bool group() const { return m_args.group; }
    bool admin() const { return m_args.admin; }
    const CallWinArgs &args() const { return m_args; }
    QString chatName() const { return m_chatName; }
    QString avatarUrl() const { return m_avatarUrl; }
    qint64 sec() const { return m_sec; }
    bool connected() const { return m_room && m_room->phase() == LkPhase::Connected; }
    bool lobby() const { return m_lobby; }
    bool joining() const { return m_joining; }
    QString joinError() const { return m_joinError; }
    bool maximised() const { return m_maximised; }
    bool isEnded() const { return m_ended; }
    const QString &token() const { return m_token; }

signals:
    void changed();
    void adminChanged(bool admin);

private:
    struct AuthWaiter;
    void onAuth(const QString &token);
    void onRoom();
    void sendTo(const QString &method, const QString &text);
    void shutdownSelf();

    CallWinArgs m_args;
    CallWindowControls &m_controls;
    std::function<bool(const QString &, const QString &)> m_send;
    util::Clock &m_clock;
    QPointer<CallPalette> m_palette;
    std::unique_ptr<LiveKitRoom> m_room;
    QString m_chatName;
    QString m_avatarUrl;
    qint64 m_sec = 0;
    bool m_maximised = false;
    bool m_ended = false;
    bool m_selfShutdown = false;
    util::TimerHandle m_disconnectTimer;
    bool m_lobby = false;
    bool m_joining = false;
    QString m_joinError;
    QString m_token;
    std::shared_ptr<AuthWaiter> m_authWaiter;
    std::function<void()> m_stopRing;
    std::function<void(const QString &, double)> m_volumeStore;
};

} // namespace calls
