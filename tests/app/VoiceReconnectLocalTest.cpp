// A guild voice room while the local room service dies: the connected plate says it is reconnecting, the room
// comes back once the service is started again, and when it never does the room client gives up: the user
// leaves the channel with a toast that says why.
#include "LocalAppHarness.h"
#include "RealRoomClient.h"

#include "services/rtc/RtcTesting.h"
#include "state/AppState.h"
#include "state/guilds/GuildState.h"
#include "state/guilds/GuildVoice.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

QString plate(LocalApp &app)
{
    QQuickItem *status = app.find(QStringLiteral("plateStatus"), 0);
    return status ? status->property("text").toString() : QString();
}

} // namespace

TEST(VoiceReconnectLocal, TheRoomServiceDiesAndComesBackThenDiesForGood)
{
    if (const QString why = testsupport::LocalRoomService::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!realRoomClient())
        GTEST_SKIP() << "the room client is the stand-in that cannot connect";
    rtc::useTestSources(true);
    testsupport::LocalRoomService room;
    ASSERT_TRUE(room.start()) << room.error().toStdString();
    pointServiceAtRoom(room);
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    state::GuildState *guilds = anna.appState().guilds();
    ASSERT_TRUE(QTest::qWaitFor([&] { return guilds->loaded() && !guilds->guilds().isEmpty(); }, 10000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("rail_guild_zelmor")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("voiceJoin_gch_voice"), 10000));
    state::GuildVoice *voice = state::GuildVoice::of(guilds);
    ASSERT_TRUE(voice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return voice->joined(); }, 10000));
    voice->closeStage(); // the plate shows beside the channels once the stage is closed
    EXPECT_TRUE(QTest::qWaitFor([&] { return plate(anna) == QStringLiteral("Голос подключён"); }, 20000))
        << plate(anna).toStdString();

    room.kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return plate(anna) == QStringLiteral("Переподключение…"); }, 20000))
        << plate(anna).toStdString();
    ASSERT_TRUE(room.start()) << room.error().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return plate(anna) == QStringLiteral("Голос подключён"); }, 30000))
        << "the room came back: " << plate(anna).toStdString();
    EXPECT_TRUE(voice->joined());

    const int leaves = service.countLines(QStringLiteral("GuildService/LeaveVoice user=u1 status=0"));
    room.kill();
    EXPECT_TRUE(QTest::qWaitFor([&] { return plate(anna) == QStringLiteral("Переподключение…"); }, 20000));
    // The room client's tries run out: the user is out of the channel, told why, and the service knows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !voice->joined(); }, 90000));
    EXPECT_TRUE(anna.appState().toast().contains(QStringLiteral("Соединение с голосовым каналом потеряно")))
        << anna.appState().toast().toStdString();
    EXPECT_TRUE(service.waitForLines(QStringLiteral("GuildService/LeaveVoice user=u1 status=0"), leaves + 1));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
