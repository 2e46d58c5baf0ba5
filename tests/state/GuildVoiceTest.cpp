// Guild voice: one joined channel at a time with its room, the user's flags reported to the service, the
// presence map fed by voice events and snapshots, and who is speaking.
#include "state/GuildVoice.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

namespace {

struct FakeRoom : state::VoiceRoom
{
    // Borrowed from the port, which therefore has to outlive every room it created.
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

// Implements the port directly, so a test hands this object itself to GuildVoice and then reads
// the records from it.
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
        // An empty optional stands for a failed join. With configured off, the join still succeeds
        // but carries a null token, which leads to a different toast in the tests below.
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
        // Keeps the latest room's arguments as one string, such as "Anna u1 talvik-vc-v1".
        rooms = name + ' ' + identity + ' ' + roomName;
        return std::make_unique<FakeRoom>(&log);
    }
};

// Builds one presence entry. The display name is derived from the user id, so "u4" is expected
// back as "name-u4"; present = false reports that the user has left.
model::VoiceState presence(const char *channel, const char *user, bool present = true, bool muted = false)
{
    return model::VoiceState{QString::fromLatin1(channel), QString::fromLatin1(user), present, muted, false,
        QStringLiteral("name-") + QString::fromLatin1(user), {}};
}

TEST(GuildVoiceTest, SwitchingLeavesBeforeJoiningAndTheSameChannelOnlyShowsTheStage)
{
    // Declared before the voice so that it is destroyed after it: a room still held by the voice
    // writes to this port's log.
    FakePort port;
    state::GuildVoice voice(port);
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v1")));
    EXPECT_EQ(port.rooms, QStringLiteral("Anna u1 talvik-vc-v1"));
    EXPECT_TRUE(voice.stageOpen());
    // Closing the stage does not leave the channel. Joining v1 again only reopens the stage, so
    // the log below has a single "JoinVoice g v1".
    voice.closeStage();
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v1")));
    EXPECT_TRUE(voice.stageOpen());
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v2")));
    // The order matters: the old room is disposed of and the old channel left before the new join
    // is requested.
    EXPECT_EQ(port.log,
        (QStringList{QStringLiteral("JoinVoice g v1"), QStringLiteral("connect"), QStringLiteral("dispose"),
            QStringLiteral("LeaveVoice g v1"), QStringLiteral("JoinVoice g v2"), QStringLiteral("connect")}));
    EXPECT_EQ(voice.voiceChannelId(), QStringLiteral("v2"));

    port.log.clear();
    // The voice is still in v2 here, so this covers a switch whose second half fails. There is no
    // return to v2.
    port.failJoin = true;
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v3")));
    EXPECT_EQ(port.toasts.last(), QStringLiteral("Не удалось подключиться к голосовому каналу"));
    EXPECT_FALSE(voice.joined()); // the old channel is already left
    EXPECT_EQ(port.log.first(), QStringLiteral("dispose"));

    port.failJoin = false;
    port.configured = false;
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v4")));
    EXPECT_EQ(port.toasts.last(), QStringLiteral("Сервер звонков не настроен"));
    // Without a configured call server the channel counts as joined, but no room is created, so
    // callers have to expect a null voiceRoom().
    EXPECT_TRUE(voice.joined());
    EXPECT_EQ(voice.voiceRoom(), nullptr);
}

TEST(GuildVoiceTest, MuteAndDeafenTable)
{
    FakePort port;
    state::GuildVoice voice(port);
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v1")));
    port.log.clear();
    // The expected flags after one toggle. The steps run on the same voice object, so each row
    // starts from the state the previous row left, and the rows cannot be reordered.
    struct Step
    {
        const char *action;
        bool muted;
        bool deafened;
    };
    // Deafening mutes; undeafening keeps the mute; unmuting while deafened keeps the deafen.
    const Step steps[] = {{"mute", true, false}, {"mute", false, false}, {"deafen", true, true},
        {"deafen", true, false}, {"deafen", true, true}, {"mute", false, true}, {"deafen", false, false}};
    for (const auto &step : steps) {
        if (QLatin1String(step.action) == QLatin1String("mute"))
            wait(voice.toggleMute());
        else
            wait(voice.toggleDeafen());
        EXPECT_EQ(voice.voiceMuted(), step.muted) << step.action;
        EXPECT_EQ(voice.voiceDeafened(), step.deafened) << step.action;
        // The report to the service has to be the last entry of each toggle, after any calls on
        // the room, and has to carry both flags as they stand after the change.
        EXPECT_EQ(port.log.last(), QStringLiteral("Update v1 d=%1 m=%2 s=0").arg(step.deafened).arg(step.muted));
    }
    // Undeafening a muted user never turned the microphone on first.
    const qsizetype undeafen = port.log.indexOf(QStringLiteral("undeafen"));
    // indexOf gives -1 when nothing matches, so this guards the index arithmetic below. The first
    // match belongs to the fourth step, where the user stays muted while the deafen is lifted.
    ASSERT_GT(undeafen, 0);
    EXPECT_EQ(port.log[undeafen - 1], QStringLiteral("mic off"));
}

TEST(GuildVoiceTest, PresenceMovesUsersAndOwnEndTearsDownWithoutLeave)
{
    FakePort port;
    state::GuildVoice voice(port);
    // Two users start in v1, and u3 is muted. The event that follows moves u2 to v2, which leaves
    // one user in each channel, because a user is held in one channel at a time.
    voice.absorbVoiceStates({presence("v1", "u2"), presence("v1", "u3", true, true)});
    voice.onVoiceState(presence("v2", "u2"));
    EXPECT_EQ(voice.voiceIn(QStringLiteral("v1")).size(), 1);
    EXPECT_EQ(voice.voiceIn(QStringLiteral("v2")).size(), 1);
    // A snapshot only adds: the moved user stays where the event put him.
    voice.absorbVoiceStates({presence("v3", "u2")});
    EXPECT_EQ(voice.voiceIn(QStringLiteral("v2")).size(), 1);

    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v1")));
    // The user's own presence arrives as an ordinary event, but it must not count as someone
    // speaking.
    voice.onVoiceState(presence("v1", "u1"));
    EXPECT_FALSE(voice.speakingName()); // u3 muted, only oneself besides
    voice.onVoiceState(presence("v1", "u4"));
    // u4 is the first unmuted user in the joined channel other than oneself, so the name switches
    // from none to "name-u4".
    EXPECT_EQ(voice.speakingName(), QStringLiteral("name-u4"));

    port.log.clear();
    // The service reports that the user's own presence has ended. The room is disposed of, but no
    // "LeaveVoice" is sent, unlike when switching channels.
    voice.onVoiceState(presence("v1", "u1", false));
    EXPECT_FALSE(voice.joined());
    EXPECT_EQ(port.log, QStringList{QStringLiteral("dispose")});
    // u4 was never reported as gone from v1, so the empty result comes from no longer being
    // joined, not from an empty channel.
    EXPECT_FALSE(voice.speakingName());
}

TEST(GuildVoiceTest, ScreenSharingIsReportedOnceOnStartAndOnStop)
{
    FakePort port;
    state::GuildVoice voice(port);
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v1")));
    port.log.clear();
    // The first toggle only opens the picker. Nothing is reported yet, because sharing counts as
    // started only with markVoiceStreaming().
    wait(voice.toggleScreen());
    EXPECT_EQ(port.pickers, 1);
    EXPECT_TRUE(port.log.isEmpty());
    voice.markVoiceStreaming();
    // A repeated mark must not send a second report, so the log below holds a single entry with
    // s=1.
    voice.markVoiceStreaming();
    wait(voice.toggleScreen());
    // Once sharing is on, the same toggle stops it: the room's share is switched off first, then
    // s=0 is reported.
    EXPECT_EQ(port.log,
        (QStringList{QStringLiteral("Update v1 d=0 m=0 s=1"), QStringLiteral("screen off"),
            QStringLiteral("Update v1 d=0 m=0 s=0")}));
}

} // namespace
