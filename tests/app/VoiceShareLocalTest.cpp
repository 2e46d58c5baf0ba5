// Sharing the screen into a guild voice room from the main window at 1180×760, against the local service and
// the local room service: Anna opens the guild from the rail and joins its voice channel from its row; once the
// room is connected the stage's share button opens the source picker over the window, a click on a screen
// shares it and closes the picker, the service tells the guild (Boris) that she streams, and her stage shows
// the share; the button again stops it. Escape closes the picker without sharing. Anna shares the screen of
// a display of the test's own, painted in one colour: the hero of her stage and of Boris's (his app, in a
// process of its own, joined to the same room) shows that screen, not the placeholder.
#include "AppPeer.h"
#include "LocalAppHarness.h"
#include "RealRoomClient.h"
#include "SharePictures.h"

#include "services/rtc/RtcTesting.h"
#include "state/AppState.h"
#include "state/guilds/GuildState.h"
#include "state/guilds/GuildVoice.h"
#include "support/LocalRoomService.h"
#include "support/QmlHarness.h"
#include "support/XvfbDisplay.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

const QString kGuild = QStringLiteral("guild_zelmor");
const QString kVoice = QStringLiteral("gch_voice");

QString voiceEvent(bool streaming)
{
    return QStringLiteral("voice:") + kVoice + QStringLiteral(":u1:present=1:muted=0:streaming=")
        + (streaming ? QStringLiteral("1") : QStringLiteral("0"));
}

// Clicks the stage's share button until the picker shows (while the room connects the window answers with
// "Дождитесь соединения"); false when it never does.
bool openPicker(LocalApp &anna)
{
    return QTest::qWaitFor(
        [&] {
            if (!anna.clickNamed(QStringLiteral("stageScreen")))
                return false;
            return anna.find(QStringLiteral("shareSourcePicker"), 1000) != nullptr;
        },
        30000);
}

bool visibleIn(QQuickItem *item, const QString &objectName)
{
    QQuickItem *found = item ? findVisibleItem(item, objectName) : nullptr;
    return found != nullptr;
}

// Joins the guild's voice channel from its row in the sidebar (its join pill once someone is in it): "joined",
// or the step that failed.
QString joinVoice(LocalApp &app, bool empty)
{
    if (!app.clickNamed(QStringLiteral("rail_") + kGuild, 10000))
        return QStringLiteral("no guild");
    if (!app.clickNamed((empty ? QStringLiteral("voiceJoin_") : QStringLiteral("voicePill_")) + kVoice, 10000))
        return QStringLiteral("no voice row");
    return app.find(QStringLiteral("voiceStage"), 10000) ? QStringLiteral("joined") : QStringLiteral("no stage");
}

// What the stage's hero shows once it shows `wanted`, or after 20 s.
QString heroPicture(LocalApp &app, const QString &wanted)
{
    QString seen;
    (void)QTest::qWaitFor(
        [&] {
            seen = pictureIn(app.find(QStringLiteral("stageHero"), 0));
            return seen == wanted;
        },
        20000);
    return seen;
}

constexpr auto kPeerFilter = "VoiceSharePeer.DISABLED_Serve";

// Boris's app in a second process:
//   join           joins the guild's voice channel Anna is in    -> joined | the step that failed
//   hero <what>    waits for his stage's hero to show "screen" (or anything else)  -> what it shows
void serveVoicePeer()
{
    const LocalApp::ChannelMaker channel = peerChannel();
    if (!channel) {
        peerSay("failed cert");
        return;
    }
    rtc::useTestSources(true);
    LocalApp app(channel);
    if (!app.window() || !app.signInDirect(peerAccount())) {
        peerSay("failed sign-in");
        return;
    }
    peerSay("ready");
    servePeerCommands([&](const std::string &line) {
        const QString command = QString::fromStdString(line);
        if (command == QLatin1String("join"))
            peerSay(joinVoice(app, false).toStdString());
        else if (command.startsWith(QLatin1String("hero ")))
            peerSay(heroPicture(app, command.mid(5)).toStdString());
        else
            peerSay("failed unknown");
    });
}

} // namespace

TEST(VoiceSharePeer, DISABLED_Serve)
{
    serveVoicePeer();
}

TEST(VoiceShareLocal, TheStageSharesTheScreenThroughThePickerOnceConnected)
{
    if (const QString why = testsupport::LocalRoomService::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!realRoomClient())
        GTEST_SKIP() << "the room client is the stand-in that cannot connect";
    if (!testsupport::XvfbDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed";

    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.start({QStringLiteral("1280x720x24")}));
    ASSERT_TRUE(display.window(QStringLiteral("Desk"), QRect(0, 0, 1280, 720), kScreenColour));
    ASSERT_TRUE(display.window(QStringLiteral("Slides"), QRect(100, 100, 600, 400), kScreenColour));
    qputenv("DISPLAY", display.name().toLatin1());
    rtc::useTestSources(true);
    testsupport::LocalRoomService room;
    ASSERT_TRUE(room.start()) << room.error().toStdString();
    pointServiceAtRoom(room);
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    Peer borisApp;
    ASSERT_TRUE(borisApp.start(service, kBoris, kPeerFilter));
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));

    ASSERT_EQ(joinVoice(anna, true).toStdString(), "joined");
    ASSERT_EQ(borisApp.ask(QStringLiteral("join"), 30000).toStdString(), "joined");
    state::GuildVoice *voice = state::GuildVoice::of(anna.appState().guilds());
    ASSERT_TRUE(voice);

    // Escape closes the picker and nothing is shared.
    ASSERT_TRUE(openPicker(anna));
    QTest::keyClick(anna.window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("shareSourcePicker"), 0); }, 5000));
    EXPECT_FALSE(voice->voiceStreaming());
    EXPECT_TRUE(anna.find(QStringLiteral("voiceStage"), 0));

    // A screen picked in the picker is shared: the picker closes and the guild hears that she streams.
    ASSERT_TRUE(openPicker(anna));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("shareCard_screen:0"), 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("shareSourcePicker"), 0); }, 15000));
    EXPECT_TRUE(boris->waitFor(voiceEvent(true), 10000)) << boris->events.join(u'\n').toStdString();
    // Her stage shows the share with her tile marked, and the button lit.
    EXPECT_TRUE(anna.find(QStringLiteral("stageShare"), 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return visibleIn(anna.find(QStringLiteral("voiceTile_u1"), 0), QStringLiteral("tileScreen")); }, 10000));
    QQuickItem *button = anna.find(QStringLiteral("stageScreen"));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("look").toString(), QStringLiteral("act"));
    // Both heroes show the shared screen itself: hers from her capture, his as it came through the room.
    EXPECT_EQ(heroPicture(anna, QStringLiteral("screen")).toStdString(), "screen");
    EXPECT_EQ(borisApp.ask(QStringLiteral("hero screen"), 30000).toStdString(), "screen");

    // Pressed again, the share stops.
    const int notStreaming = boris->count(voiceEvent(false));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("stageScreen")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return boris->count(voiceEvent(false)) > notStreaming; }, 10000))
        << boris->events.join(u'\n').toStdString();
    EXPECT_TRUE(anna.find(QStringLiteral("stageGrid"), 10000));
    EXPECT_EQ(button->property("look").toString(), QStringLiteral("plain"));
    EXPECT_FALSE(anna.find(QStringLiteral("shareSourcePicker"), 0));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
