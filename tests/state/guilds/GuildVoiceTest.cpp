// Guild voice: one joined channel at a time with its room, the user's flags reported to the service, the
// presence map fed by voice events and snapshots, and who is speaking.
#include "state/guilds/GuildVoice.h"
#include "FakeVoice.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

namespace {

model::VoiceState presence(const char *channel, const char *user, bool present = true, bool muted = false)
{
    return model::VoiceState{QString::fromLatin1(channel), QString::fromLatin1(user), present, muted, false,
        QStringLiteral("name-") + QString::fromLatin1(user), {}};
}

TEST(GuildVoiceTest, SwitchingLeavesBeforeJoiningAndTheSameChannelOnlyShowsTheStage)
{
    FakePort port;
    state::GuildVoice voice(port.hooks());
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v1")));
    EXPECT_EQ(port.rooms, QStringLiteral("Anna u1 talvik-vc-v1"));
    EXPECT_TRUE(voice.stageOpen());
    voice.closeStage();
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v1")));
    EXPECT_TRUE(voice.stageOpen());
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v2")));
    EXPECT_EQ(port.log,
        (QStringList{QStringLiteral("JoinVoice g v1"), QStringLiteral("connect"), QStringLiteral("dispose"),
            QStringLiteral("LeaveVoice g v1"), QStringLiteral("JoinVoice g v2"), QStringLiteral("connect")}));
    EXPECT_EQ(voice.voiceChannelId(), QStringLiteral("v2"));

    port.log.clear();
    port.failJoin = true;
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v3")));
    EXPECT_EQ(port.toasts.last(), QStringLiteral("Не удалось подключиться к голосовому каналу"));
    EXPECT_FALSE(voice.joined()); // the old channel is already left
    EXPECT_EQ(port.log.first(), QStringLiteral("dispose"));

    port.failJoin = false;
    port.configured = false;
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v4")));
    EXPECT_EQ(port.toasts.last(), QStringLiteral("Сервер звонков не настроен"));
    EXPECT_TRUE(voice.joined());
    EXPECT_EQ(voice.voiceRoom(), nullptr);
    // Joined on the service without sound: the plate says so rather than that the voice is connected.
    EXPECT_EQ(voice.voiceStatus(), QStringLiteral("Сервер звонков не настроен"));
}

TEST(GuildVoiceTest, MuteAndDeafenTable)
{
    FakePort port;
    state::GuildVoice voice(port.hooks());
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v1")));
    port.log.clear();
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
        EXPECT_EQ(port.log.last(), QStringLiteral("Update v1 d=%1 m=%2 s=0").arg(step.deafened).arg(step.muted));
    }
    // Undeafening a muted user never turned the microphone on first.
    const qsizetype undeafen = port.log.indexOf(QStringLiteral("undeafen"));
    ASSERT_GT(undeafen, 0);
    EXPECT_EQ(port.log[undeafen - 1], QStringLiteral("mic off"));
}

TEST(GuildVoiceTest, PresenceMovesUsersAndOwnEndTearsDownWithoutLeave)
{
    FakePort port;
    state::GuildVoice voice(port.hooks());
    voice.absorbVoiceStates({presence("v1", "u2"), presence("v1", "u3", true, true)});
    voice.onVoiceState(presence("v2", "u2"));
    EXPECT_EQ(voice.voiceIn(QStringLiteral("v1")).size(), 1);
    EXPECT_EQ(voice.voiceIn(QStringLiteral("v2")).size(), 1);
    // A snapshot only adds: the moved user stays where the event put him.
    voice.absorbVoiceStates({presence("v3", "u2")});
    EXPECT_EQ(voice.voiceIn(QStringLiteral("v2")).size(), 1);

    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v1")));
    voice.onVoiceState(presence("v1", "u1"));
    EXPECT_FALSE(voice.speakingName()); // u3 muted, only oneself besides
    voice.onVoiceState(presence("v1", "u4"));
    EXPECT_EQ(voice.speakingName(), QStringLiteral("name-u4"));

    port.log.clear();
    voice.onVoiceState(presence("v1", "u1", false));
    EXPECT_FALSE(voice.joined());
    EXPECT_EQ(port.log, QStringList{QStringLiteral("dispose")});
    EXPECT_FALSE(voice.speakingName());
}

TEST(GuildVoiceTest, ScreenSharingIsReportedOnceOnStartAndOnStop)
{
    FakePort port;
    state::GuildVoice voice(port.hooks());
    wait(voice.joinVoice(QStringLiteral("g"), QStringLiteral("v1")));
    port.log.clear();
    wait(voice.toggleScreen());
    EXPECT_EQ(port.pickers, 1);
    EXPECT_TRUE(port.log.isEmpty());
    voice.markVoiceStreaming();
    voice.markVoiceStreaming();
    wait(voice.toggleScreen());
    EXPECT_EQ(port.log,
        (QStringList{QStringLiteral("Update v1 d=0 m=0 s=1"), QStringLiteral("screen off"),
            QStringLiteral("Update v1 d=0 m=0 s=0")}));
}

} // namespace
