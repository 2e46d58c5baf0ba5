// A guild voice port and room that record their calls, for the voice tests of the state and the views.
#pragma once

#include "state/GuildVoice.h"

#include <QStringList>

namespace {

struct FakeRoom : state::VoiceRoom
{
    QStringList *log;
    explicit FakeRoom(QStringList *l)
        : log(l)
    { }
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

struct FakePort : state::GuildVoicePort
{
    QStringList log; // service calls and room calls in order
    QStringList toasts;
    bool failJoin = false;
    bool configured = true;
    int pickers = 0;
    QString rooms;
    QString userId() const override { return QStringLiteral("u1"); }
    QString userName() const override { return QStringLiteral("Anna"); }
    void showToast(const QString &text) override { toasts << text; }
    QCoro::Task<std::optional<model::VoiceJoin>> joinVoice(QString g, QString c) override
    {
        log << QStringLiteral("JoinVoice %1 %2").arg(g, c);
        if (failJoin)
            co_return std::nullopt;
        co_return model::VoiceJoin{
            QStringLiteral("wss://r"), configured ? QStringLiteral("tok") : QString(), configured};
    }
    QCoro::Task<void> leaveVoice(QString g, QString c) override
    {
        log << QStringLiteral("LeaveVoice %1 %2").arg(g, c);
        co_return;
    }
    QCoro::Task<void> updateVoiceState(QString, QString c, bool d, bool m, bool s) override
    {
        log << QStringLiteral("Update %1 d=%2 m=%3 s=%4").arg(c).arg(d).arg(m).arg(s);
        co_return;
    }
    void openSharePicker() override { ++pickers; }
    std::unique_ptr<state::VoiceRoom> createRoom(
        const QString &name, const QString &identity, const QString &roomName, const model::VoiceJoin &) override
    {
        rooms = name + ' ' + identity + ' ' + roomName;
        return std::make_unique<FakeRoom>(&log);
    }
};

} // namespace
