// Sharing the screen into a guild voice room from the main window at 1180×760, against the local service and
// the local room service: Anna opens the guild from the rail and joins its voice channel from its row; once the
// room is connected the stage's share button opens the source picker over the window, a click on a screen
// shares it and closes the picker, the service tells the guild (Boris) that she streams, and her stage shows
// the share; the button again stops it. Escape closes the picker without sharing. Anna shares the screen of
// a display of the test's own.
#include "LocalAppHarness.h"
#include "RealRoomClient.h"

#include "services/rtc/RtcTesting.h"
#include "state/AppState.h"
#include "state/GuildState.h"
#include "state/GuildVoice.h"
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

} // namespace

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
    ASSERT_TRUE(display.window(QStringLiteral("Slides"), QRect(100, 100, 600, 400), 0x2E86DE));
    qputenv("DISPLAY", display.name().toLatin1());
    rtc::useTestSources(true);
    testsupport::LocalRoomService room;
    ASSERT_TRUE(room.start()) << room.error().toStdString();
    pointServiceAtRoom(room);
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));

    ASSERT_TRUE(anna.clickNamed(QStringLiteral("rail_") + kGuild, 10000));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("voiceJoin_") + kVoice, 10000));
    ASSERT_TRUE(anna.find(QStringLiteral("voiceStage")));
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
