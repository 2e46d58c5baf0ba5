/*
 * Drives one call from inside its own window. It announces "ready", and the "auth" that comes back
 * either connects the room at once or, with a lobby, only stores the token and wakes a join that
 * waits for it. Room changes start or cancel a grace timer for lost connections. Hang-up, close
 * and a lasting disconnect all lead to end(), which shuts the room down, reports "ended" and then
 * closes the window; m_ended keeps later events from acting on a finished call.
 */
#include "features/calls/CallWindowHost.h"

#include "features/calls/CallPalette.h"
#include "features/calls/Within.h"
#include "l10n/L10n.h"

#include <QtDebug>

#include <nlohmann/json.hpp>

namespace calls {

namespace {

using Json = nlohmann::ordered_json;

void logLine(const QString &step, const QString &error)
{
    qWarning().noquote() << QStringLiteral("[Call] ") + step + QStringLiteral(" failed: ") + error;
}

// Built by the JSON library so that quotes and backslashes in an id are escaped.
QString idJson(const char *key, const QString &value)
{
    const Json j{{key, value.toStdString()}};
    return QString::fromStdString(j.dump());
}

} // namespace

// Released by the first "auth" while a lobby join waits for the token, or by its time limit.
struct CallWindowHost::AuthWaiter
{
    Race race;
};

CallWindowHost::CallWindowHost(CallWinArgs args, LiveKitRoom::Options roomOptions, CallWindowControls &controls,
    std::function<bool(const QString &, const QString &)> send, util::Clock &clock, CallPalette *palette,
    QObject *parent)
    : QObject(parent)
    , m_args(std::move(args))
    , m_controls(controls)
    , m_send(std::move(send))
    , m_clock(clock)
    , m_palette(palette)
    , m_chatName(m_args.chatName)
    , m_avatarUrl(m_args.avatarUrl)
    , m_lobby(m_args.showLobby())
{
    if (m_palette && m_args.accent)
        m_palette->setBrandArgb(*m_args.accent);
    // Copied here because roomOptions is moved into the room below.
    m_stopRing = roomOptions.stopRing;
    // With a lobby the camera waits: lobbyJoin switches it to the user's choice after connecting.
    roomOptions.startVideo = m_args.video && !m_lobby;
    roomOptions.publishMicImmediately = m_args.publishMic;
    QPointer<CallWindowHost> self(this);
    // Reads the token at the time of asking, so a newer "auth" is used. The guarded pointer gives
    // an empty token once the host is gone.
    roomOptions.tokenProvider = [self] { return self ? self->m_token : QString(); };
    m_room = std::make_unique<LiveKitRoom>(
        m_args.selfName, m_args.selfId, QStringLiteral("talvik-") + m_args.chatId, std::move(roomOptions));
    connect(m_room.get(), &LiveKitRoom::changed, this, &CallWindowHost::onRoom);
}

CallWindowHost::~CallWindowHost()
{
    m_disconnectTimer.cancel();
    if (m_room) {
        // Signals are cut before dispose(), so a last change of the room cannot call onRoom on a
        // host being destroyed.
        disconnect(m_room.get(), nullptr, this, nullptr);
        m_room->dispose();
    }
}

void CallWindowHost::start()
{
    sendTo(QStringLiteral("ready"), QString());
}

void CallWindowHost::sendTo(const QString &method, const QString &text)
{
    // A message that cannot be delivered is only logged, so the call can still end and close its
    // window without a main window.
    if (!m_send || !m_send(method, text))
        logLine(QStringLiteral("invoke ") + method, QStringLiteral("no main window"));
}

void CallWindowHost::handleMessage(const QString &method, const QString &text)
{
    if (method == QLatin1String("window_close")) {
        end(QStringLiteral("closed"));
    } else if (method == QLatin1String("end")) {
        end(QStringLiteral("hangup"));
    } else if (method == QLatin1String("auth")) {
        onAuth(text);
    } else if (method == QLatin1String("meta")) {
        const std::optional<CallMeta> meta = CallMeta::decode(text);
        if (!meta)
            return;
        // Fields missing from the message leave their values alone, so an accent update does not
        // clear the name or avatar.
        if (meta->name)
            m_chatName = *meta->name;
        if (meta->avatarUrl)
            m_avatarUrl = *meta->avatarUrl;
        if (meta->accent && m_palette)
            m_palette->setBrandArgb(*meta->accent);
        // The right belongs to this window's chat; a group call's only.
        if (meta->admin && meta->chatId == m_args.chatId && m_args.group && *meta->admin != m_args.admin) {
            m_args.admin = *meta->admin;
            emit adminChanged(m_args.admin);
        }
        emit changed();
    }
}

void CallWindowHost::onAuth(const QString &token)
{
    m_token = token;
    // The waiting join may resume (and drop the waiter) inside this call: hold it meanwhile.
    if (const std::shared_ptr<AuthWaiter> waiter = m_authWaiter)
        waiter->race.finish(false);
    // In the lobby the token alone must not connect; the user's join does that. The main window
    // repeats "auth" after an opening, so connect() is called again for each repeat and has to
    // bear it.
    if (!m_lobby && !m_ended && !m_token.isEmpty() && m_room)
        m_room->connect();
}

void CallWindowHost::onRoom()
{
    if (m_ended || !m_room)
        return;
    if (m_room->phase() != LkPhase::Disconnected || m_room->reconnecting()) {
        // A room that is reconnecting does not count as lost, so its retries are not cut off by
        // the timer.
        m_disconnectTimer.cancel();
    } else if (!m_disconnectTimer.active()) {
        // Further changes do not restart a running timer: disconnected at 0 ms and changed again
        // at 1500 ms, the call still ends at 2000 ms. The state is checked once more when it
        // fires.
        m_disconnectTimer = m_clock.after(kDisconnectGraceMs, this, [this] {
            m_disconnectTimer.cancel();
            if (!m_ended && m_room && m_room->phase() == LkPhase::Disconnected && !m_room->reconnecting())
                end(QStringLiteral("disconnected"));
        });
    }
    emit changed();
}

QCoro::Task<void> CallWindowHost::end(QString reason)
{
    if (m_ended)
        co_return;
    // Set before the first co_await, so a second request arriving during the shutdown returns at
    // once and the first reason is the one reported.
    m_ended = true;
    QPointer<CallWindowHost> self(this);
    m_disconnectTimer.cancel();
    if (m_room) {
        disconnect(m_room.get(), nullptr, this, nullptr);
        // Waits 4 s at most; after a timeout the report and the closing still follow.
        if (!co_await within(m_room->shutdown(), kShutdownLimitMs))
            logLine(QStringLiteral("room shutdown"), QStringLiteral("timed out"));
    }
    if (!self)
        co_return;
    // The seconds are those of the last reportState, or 0 when none came.
    const Json ended{{"chatId", m_args.chatId.toStdString()}, {"sec", m_sec}, {"reason", reason.toStdString()}};
    sendTo(QStringLiteral("ended"), QString::fromStdString(ended.dump()));
    shutdownSelf();
}

void CallWindowHost::shutdownSelf()
{
    if (m_selfShutdown)
        return;
    m_selfShutdown = true;
    if (m_stopRing)
        m_stopRing();
    m_controls.allowClose();
    m_controls.hide();
    m_controls.close();
}

void CallWindowHost::hangUp()
{
    end(QStringLiteral("hangup"));
}

void CallWindowHost::toggleMaximised()
{
    m_maximised = !m_maximised;
    emit changed();
}

QCoro::Task<void> CallWindowHost::lobbyJoin(bool mic, bool camera)
{
    if (m_joining)
        co_return;
    QPointer<CallWindowHost> self(this);
    m_joining = true;
    m_joinError.clear();
    emit changed();
    if (m_token.isEmpty()) {
        // Asks the main window for the token again, since it answers "ready" with "auth".
        sendTo(QStringLiteral("ready"), QString());
        auto waiter = m_authWaiter ? m_authWaiter : (m_authWaiter = std::make_shared<AuthWaiter>());
        if (!waiter->race.done) {
            // Points at the race but shares ownership of the whole waiter. The timer has no
            // context object, so it can fire after the host is gone and still finds the race
            // alive.
            auto shared = std::shared_ptr<Race>(waiter, &waiter->race);
            m_clock.after(kTokenWaitMs, nullptr, [shared] { shared->finish(true); });
            RaceAwait wait{shared};
            co_await wait;
        }
        if (!self)
            co_return;
        m_authWaiter.reset();
    }
    // The token decides, not which side ended the wait: after 8 s without "auth" it is still empty
    // and the join fails with a message.
    if (m_token.isEmpty()) {
        m_joining = false;
        m_joinError = l10n::tr(QStringLiteral("Войдите в аккаунт, чтобы звонить"));
        emit changed();
        co_return;
    }
    co_await m_room->connect();
    if (!self || m_ended)
        co_return;
    if (m_room->phase() == LkPhase::Connected) {
        // The lobby is left before the devices are switched, so the view shows the call without
        // waiting for microphone and camera.
        m_lobby = false;
        m_joining = false;
        emit changed();
        co_await m_room->setMicrophoneEnabled(mic);
        if (!self || !m_room)
            co_return;
        co_await m_room->setCameraEnabled(camera);
        co_return;
    }
    m_joining = false;
    m_joinError = m_room->error().isEmpty() ? l10n::tr(QStringLiteral("Не удалось войти в звонок")) : m_room->error();
    emit changed();
}

void CallWindowHost::joinFromLobby(bool mic, bool camera)
{
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped.
    auto running = lobbyJoin(mic, camera);
    Q_UNUSED(running);
}

void CallWindowHost::reportState(const CallSnapshot &snapshot)
{
    m_sec = snapshot.sec;
    sendTo(QStringLiteral("state"), snapshot.encode());
    emit changed();
}

void CallWindowHost::invite()
{
    sendTo(QStringLiteral("invite"), idJson("chatId", m_args.chatId));
}

void CallWindowHost::openProfile(const QString &userId)
{
    sendTo(QStringLiteral("openProfile"), idJson("userId", userId));
}

void CallWindowHost::openChat(const QString &id)
{
    sendTo(QStringLiteral("openChat"), idJson("chatId", id));
}

void CallWindowHost::persistVolume(const QString &identity, double volume)
{
    if (m_volumeStore && !identity.isEmpty())
        m_volumeStore(QStringLiteral("call_vol_") + identity, volume);
}

void CallWindowHost::openSettings()
{
    sendTo(QStringLiteral("openSettings"), QStringLiteral("{}"));
}

} // namespace calls
