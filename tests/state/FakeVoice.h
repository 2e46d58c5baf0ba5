// A guild voice port and room that record their calls, for the voice tests of the state and the views.
#pragma once

#include "state/guilds/GuildVoice.h"

#include <QStringList>

namespace {

struct FakeRoom : state::VoiceRoom
{
    // Points to the log of the port that created the room, so room calls and service calls share
    // one sequence. The room does not own it and must not be used after the port is gone.
    QStringList *log;
    explicit FakeRoom(QStringList *l)
        : log(l)
    { }
    // This and the other coroutines here finish without suspending, so their log entries appear in
    // the order of the calls.
    QCoro::Task<void> connect() override
    {
        *log << QStringLiteral("connect");
        co_return;
    }
    void dispose() override { *log << QStringLiteral("dispose"); }
    QCoro::Task<void> setMicrophoneEnabled(bool on) override
    {
        *log << (on ? QStringLiteral("mic on") : QStringLiteral("mic off"));
        co_return;
    }
    QCoro::Task<void> setDeafened(bool on) override
    {
        *log << (on ? QStringLiteral("deafen") : QStringLiteral("undeafen"));
        co_return;
    }
    QCoro::Task<void> setScreenShareEnabled(bool on) override
    {
        *log << (on ? QStringLiteral("screen on") : QStringLiteral("screen off"));
        co_return;
    }
};

// Holds the switches and records behind a set of callbacks. Set failJoin and configured before the
// join they should affect, since join() reads them on each call.
struct FakePort
{
    QStringList log; // service calls and room calls in order
    QStringList toasts;
    bool failJoin = false;
    bool configured = true;
    int pickers = 0;
    QString rooms;

    // The hooks for a voice side; this object outlives it.
    state::GuildVoicePort hooks()
    {
        // The callbacks capture `this`, so they read and write this very object; a copied or moved
        // FakePort would not receive their records.
        state::GuildVoicePort port;
        port.userId = [] { return QStringLiteral("u1"); };
        port.userName = [] { return QStringLiteral("Anna"); };
        port.showToast = [this](const QString &text) { toasts << text; };
        port.joinVoice = [this](QString g, QString c) { return join(g, c); };
        port.leaveVoice = [this](QString g, QString c) {
            log << QStringLiteral("LeaveVoice %1 %2").arg(g, c);
            return done();
        };
        // The guild id is left out of the entry. The flags print as 0 or 1, for example "Update v1
        // d=0 m=1 s=0".
        port.updateVoiceState = [this](QString, QString c, bool d, bool m, bool s) {
            log << QStringLiteral("Update %1 d=%2 m=%3 s=%4").arg(c).arg(d).arg(m).arg(s);
            return done();
        };
        port.openSharePicker = [this] { ++pickers; };
        port.createRoom = [this](const QString &name, const QString &identity, const QString &roomName,
                              const model::VoiceJoin &) -> std::unique_ptr<state::VoiceRoom> {
            // Overwritten each time, so it describes only the latest room.
            rooms = name + ' ' + identity + ' ' + roomName;
            return std::make_unique<FakeRoom>(&log);
        };
        return port;
    }

private:
    QCoro::Task<std::optional<model::VoiceJoin>> join(QString g, QString c)
    {
        log << QStringLiteral("JoinVoice %1 %2").arg(g, c);
        // Two different outcomes: failJoin gives no answer at all, while configured = false gives
        // an answer with a null token and its flag off.
        if (failJoin)
            co_return std::nullopt;
        co_return model::VoiceJoin{
            QStringLiteral("wss://r"), configured ? QStringLiteral("tok") : QString(), configured};
    }
    static QCoro::Task<void> done() { co_return; }
};

} // namespace
