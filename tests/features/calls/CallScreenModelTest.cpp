// The call screen's state over a scripted room: layouts and the focused tile through shares and speakers,
// the one-to-one end, the call time, the snapshots, push-to-talk, the auto-hiding controls and the
// remembered volumes.
#include "features/calls/CallScreenModel.h"
#include "CallRoomFixture.h"
#include "features/calls/CallTileModel.h"
#include "storage/PrefsStore.h"
#include "util/Clock.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using calls::CallScreenModel;
using Layout = calls::CallScreenModel::Layout;

namespace {

// The room, the clock and the preferences are all scripted, and every screen is built over
// references to them. The screen's two callbacks write into hangUps and snapshots, which is how
// the tests see what the host would be told.
struct CallScreen : ::testing::Test
{
    CallRoom call;
    util::ManualClock clock;
    QTemporaryDir dir;
    std::unique_ptr<storage::PrefsStore> prefs;
    std::unique_ptr<CallScreenModel> screen;
    int hangUps = 0;
    QList<calls::CallSnapshot> snapshots;

    void SetUp() override { prefs = std::make_unique<storage::PrefsStore>(dir.filePath(QStringLiteral("prefs.json"))); }
    // Members are destroyed in reverse order, so the snapshot list would go before the screen.
    // Resetting the screen here keeps the list and the counter alive for as long as its callbacks
    // can run.
    void TearDown() override { screen.reset(); }
    // The room is a parameter so that a test can bring its own. The callbacks capture the fixture,
    // so all screens built in one test share one counter and one snapshot list.
    std::unique_ptr<CallScreenModel> build(CallRoom &room, bool group, qint64 startSec)
    {
        calls::CallChrome chrome;
        chrome.chatId = QStringLiteral("c1");
        chrome.chatName = QStringLiteral("Борис");
        chrome.group = group;
        chrome.startSec = startSec;
        chrome.onHangUp = [this] { ++hangUps; };
        chrome.onState = [this](const calls::CallSnapshot &s) { snapshots << s; };
        return std::make_unique<CallScreenModel>(*room.room, chrome, clock, prefs.get());
    }
    // The returned reference is good until the screen is reset or made again. Pass connect = false
    // when the test connects later or when the room is already connected by an earlier screen.
    CallScreenModel &make(bool group = true, qint64 startSec = 0, bool connect = true)
    {
        if (connect)
            call.connect();
        screen = build(call, group, startSec);
        return *screen;
    }
};

TEST_F(CallScreen, SharesTakeTheFocusAndGiveItBack)
{
    CallScreenModel &s = make();
    auto *boris = call.join(QStringLiteral("boris"));
    call.join(QStringLiteral("vera"));
    struct Case
    {
        Layout before;
        Layout during;
        Layout after;
    };
    // a new share focuses it from any layout; its end goes back to the grid from focus, auto stays auto
    const Case cases[] = {{Layout::Grid, Layout::Focus, Layout::Grid}, {Layout::Auto, Layout::Focus, Layout::Grid},
        {Layout::Focus, Layout::Focus, Layout::Grid}};
    for (const Case &c : cases) {
        // Each case ends in the grid, so the presses needed are known: 0 for Grid, 2 for Auto
        // (grid, focus, auto) and 1 for Focus.
        while (s.layout() != c.before)
            s.cycleLayout();
        auto *share = call.share(*boris);
        EXPECT_EQ(s.layout(), c.during);
        EXPECT_EQ(s.focusKey(), QStringLiteral("screen:boris"));
        EXPECT_TRUE(s.showFocus());
        EXPECT_EQ(s.spot().keyAt(0), QStringLiteral("screen:boris"));
        // Three camera tiles remain beside the share: the own one, boris and vera.
        EXPECT_EQ(s.strip().rowCount(), 3) << "every other tile in the strip";
        call.stop(share);
        EXPECT_EQ(s.layout(), c.after);
        EXPECT_EQ(s.focusKey(), QString());
        EXPECT_FALSE(s.showFocus());
    }
    // the focus that a user put on a camera is not taken back when a share it did not show ends
    s.toggleFocus(QStringLiteral("cam:vera"));
    // The new share takes the focus first, so selectFocus has to move it back to vera. Without
    // that step the share would end while focused, which is the case the loop has already covered.
    auto *share = call.share(*boris);
    s.selectFocus(QStringLiteral("cam:vera"));
    call.stop(share);
    EXPECT_EQ(s.layout(), Layout::Focus);
    EXPECT_EQ(s.focusKey(), QStringLiteral("cam:vera"));
}

TEST_F(CallScreen, FocusTogglesAndTheLayoutRotates)
{
    CallScreenModel &s = make();
    call.join(QStringLiteral("boris"));
    EXPECT_EQ(s.nextLayout(), Layout::Focus);
    s.cycleLayout();
    EXPECT_EQ(s.layout(), Layout::Focus);
    EXPECT_EQ(s.focusKey(), QStringLiteral("cam:boris")) << "the first remote tile by default";
    s.cycleLayout();
    EXPECT_EQ(s.layout(), Layout::Auto);
    s.cycleLayout();
    EXPECT_EQ(s.layout(), Layout::Grid);

    // The first toggle enters the focus layout from the grid; the second, with the same key,
    // leaves it and clears the key.
    s.toggleFocus(QStringLiteral("cam:self"));
    EXPECT_EQ(s.layout(), Layout::Focus);
    EXPECT_EQ(s.spotKey(), QStringLiteral("cam:self"));
    s.toggleFocus(QStringLiteral("cam:self"));
    EXPECT_EQ(s.layout(), Layout::Grid);
    EXPECT_EQ(s.focusKey(), QString());

    // hidden from the grid and the strip, the own camera can still be the focused tile
    s.setHideSelf(true);
    // Two tiles less the own one.
    EXPECT_EQ(s.grid().rowCount(), 1);
    s.toggleFocus(QStringLiteral("cam:self"));
    EXPECT_EQ(s.spot().keyAt(0), QStringLiteral("cam:self"));
    EXPECT_EQ(s.strip().rowCount(), 1);
    EXPECT_EQ(s.strip().keyAt(0), QStringLiteral("cam:boris"));
}

TEST_F(CallScreen, AutoFollowsTheFirstRemoteSpeakerAfterAPause)
{
    CallScreenModel &s = make();
    auto *boris = call.join(QStringLiteral("boris"));
    auto *vera = call.join(QStringLiteral("vera"));
    s.cycleLayout();
    s.cycleLayout();
    ASSERT_EQ(s.layout(), Layout::Auto);
    ASSERT_EQ(s.focusKey(), QStringLiteral("cam:boris"));

    call.speak(*vera, true);
    // One millisecond short of the pause. Her silence afterwards does not cancel the pending
    // change: the next advance brings the total to 2999 ms, and the focus moves to her within it.
    clock.advance(1499);
    EXPECT_EQ(s.focusKey(), QStringLiteral("cam:boris"));
    call.speak(*vera, false); // stopped within the pause: still focused
    clock.advance(1500);
    EXPECT_EQ(s.focusKey(), QStringLiteral("cam:vera"));

    // while anyone shares, nobody is followed
    auto *share = call.share(call.local());
    ASSERT_EQ(s.layout(), Layout::Focus);
    // The share has forced the focus layout, and one press from there reaches auto while the share
    // is still running, which is the state to be tested.
    s.cycleLayout();
    ASSERT_EQ(s.layout(), Layout::Auto);
    const QString before = s.focusKey();
    call.speak(*boris, true);
    // Longer than the 1500 ms pause, so an unchanged focus means that boris was passed over, not
    // that the time was too short.
    clock.advance(2000);
    EXPECT_EQ(s.focusKey(), before);
    call.stop(share);
}

TEST_F(CallScreen, AOneToOneCallHangsUpOnceWhenTheOtherSideLeaves)
{
    for (const bool group : {false, true}) {
        hangUps = 0;
        // A fresh room for each pass, declared before the screen so that it is destroyed after it.
        CallRoom room;
        room.connect();
        const std::unique_ptr<CallScreenModel> s = build(room, group, 0);
        EXPECT_EQ(s->calling(), !group);
        room.join(QStringLiteral("boris"));
        EXPECT_FALSE(s->calling());
        // Removing the participant changes the fake room, and notify() tells the screen. The
        // second notification finds the room just as empty, and must not raise the count from 1 to
        // 2.
        room.fake().removeRemote(QStringLiteral("boris"));
        room.notify();
        room.notify();
        EXPECT_EQ(hangUps, group ? 0 : 1) << (group ? "group" : "one-to-one");
    }
}

TEST_F(CallScreen, TheTimeCountsOnlyWhileConnectedAndNeverGoesNegative)
{
    CallScreenModel &s = make(true, 0, false);
    clock.advance(3000);
    EXPECT_EQ(s.elapsedSec(), 0) << "not connected yet";
    call.connect();
    clock.advance(5000);
    // Five seconds give 4 because the first tick that finds the room connected sets the starting
    // point, and the next four are counted.
    EXPECT_EQ(s.elapsedSec(), 4) << "counted from the first connected tick";
    EXPECT_EQ(s.durationText(), QStringLiteral("00:04"));
    screen.reset();
    // The room is still connected, hence connect = false. The -30 is not carried into the count:
    // of the two ticks below one starts it at 0 and one adds a second, giving 1 and not -28.
    CallScreenModel &odd = make(true, -30, false);
    EXPECT_EQ(odd.durationText(), QStringLiteral("00:00")) << "a negative start shows as 0";
    clock.advance(2000);
    EXPECT_EQ(odd.elapsedSec(), 1);

    // a screen built for a running call starts from its seconds
    screen.reset();
    CallScreenModel &later = make(true, 65, false);
    EXPECT_EQ(later.durationText(), QStringLiteral("01:05"));
    // With a positive start the count is already running, so a single tick adds its second: 65
    // becomes 66.
    clock.advance(1000);
    EXPECT_EQ(later.elapsedSec(), 66);
    EXPECT_EQ(snapshots.last().sec, 66);
}

TEST_F(CallScreen, SnapshotsListEveryoneAndFollowAMuteAtOnce)
{
    CallScreenModel &s = make();
    auto *boris = call.join(QStringLiteral("boris"), QString(""));
    // This publication is what makes the mic flag true in boris's part of the snapshot.
    boris->addPublication(rtc::TrackKind::Audio, rtc::TrackSource::Microphone);
    clock.advance(1000);
    ASSERT_FALSE(snapshots.isEmpty());
    const calls::CallSnapshot tick = snapshots.last();
    EXPECT_EQ(tick.chatId, QStringLiteral("c1"));
    EXPECT_TRUE(tick.connected);
    EXPECT_FALSE(tick.muted);
    ASSERT_EQ(tick.parts.size(), 2);
    EXPECT_EQ(tick.parts[0].name, QStringLiteral("Вы"));
    EXPECT_EQ(tick.parts[1].name, QStringLiteral("boris"));
    EXPECT_TRUE(tick.parts[1].mic);

    // The clock stands still from here on, so one more snapshot can come only from the mute
    // itself.
    const qsizetype before = snapshots.size();
    s.runControl(QStringLiteral("mic"));
    ASSERT_EQ(snapshots.size(), before + 1) << "the mute reaches the host without waiting for the tick";
    EXPECT_TRUE(snapshots.last().muted);
}

TEST_F(CallScreen, PushToTalkOpensTheMicrophoneOnlyWhileSpaceIsHeld)
{
    prefs->setBool(QStringLiteral("call_ptt"), true);
    CallScreenModel &s = make();
    QCoreApplication::processEvents();
    ASSERT_TRUE(s.pushToTalk());
    // Without the preference the microphone is on after connecting, so being off here is the work
    // of push-to-talk.
    EXPECT_FALSE(s.micOn()) << "off at start";
    // The arguments of keyEvent are the key, the modifiers, pressed or released, and auto-repeat.
    // It returns whether the screen took the key.
    const int none = Qt::NoModifier;
    EXPECT_TRUE(s.keyEvent(Qt::Key_Space, none, true, false));
    EXPECT_TRUE(s.micOn());
    // A held key can arrive as release and press pairs marked as auto-repeat. The screen takes
    // them but leaves the microphone open; just the real release closes it.
    EXPECT_TRUE(s.keyEvent(Qt::Key_Space, none, false, true)) << "a repeat's release";
    EXPECT_TRUE(s.keyEvent(Qt::Key_Space, none, true, true));
    EXPECT_TRUE(s.micOn());
    EXPECT_TRUE(s.keyEvent(Qt::Key_Space, none, false, false));
    EXPECT_FALSE(s.micOn());
    EXPECT_FALSE(s.keyEvent(Qt::Key_A, none, true, false));

    const int ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    EXPECT_TRUE(s.keyEvent(Qt::Key_M, ctrlShift, true, false));
    EXPECT_TRUE(s.micOn()) << "Ctrl+Shift+M still toggles";
    EXPECT_TRUE(s.keyEvent(Qt::Key_D, ctrlShift, true, false));
    EXPECT_TRUE(s.deafened());

    // without push-to-talk Space is not the screen's
    screen.reset();
    prefs->setBool(QStringLiteral("call_ptt"), false);
    CallScreenModel &plain = make(true, 0, false);
    EXPECT_FALSE(plain.keyEvent(Qt::Key_Space, none, true, false));
}

TEST_F(CallScreen, ControlsHideOnlyWithLiveVideoAndOnlyAfterThePointerMoved)
{
    CallScreenModel &s = make(false);
    auto *boris = call.join(QStringLiteral("boris"));
    clock.advance(10'000);
    EXPECT_TRUE(s.chromeVisible());
    // Five seconds is more than the three that hide the controls further down, so it is the lack
    // of video that keeps them here.
    s.poke();
    clock.advance(5000);
    EXPECT_TRUE(s.chromeVisible()) << "no video";

    call.camera(*boris);
    // The poke made before the camera came does not count: hiding needs a pointer movement made
    // while there is video.
    clock.advance(10'000);
    EXPECT_TRUE(s.chromeVisible()) << "nothing hides before the pointer moves";
    s.poke();
    clock.advance(2999);
    EXPECT_TRUE(s.chromeVisible());
    clock.advance(1);
    EXPECT_FALSE(s.chromeVisible());
    s.poke();
    EXPECT_TRUE(s.chromeVisible());

    s.setDevicesOpen(true);
    clock.advance(3000);
    EXPECT_TRUE(s.chromeVisible()) << "an open popover keeps them";
}

TEST_F(CallScreen, AStoredVolumeIsAppliedWhenThatParticipantJoins)
{
    CallScreenModel &s = make();
    // Volumes are stored under "call_vol_" plus the participant's identity. They are written after
    // the screen was built, so they have to be looked up when the participant appears, not at
    // construction.
    prefs->setDouble(QStringLiteral("call_vol_boris"), 0.4);
    prefs->setDouble(QStringLiteral("call_vol_vera"), 1.0);
    call.join(QStringLiteral("boris"));
    call.join(QStringLiteral("vera"));
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(call.room->volumeOf(QStringLiteral("boris")), 0.4);
    EXPECT_FALSE(call.room->volumes().contains(QStringLiteral("vera"))) << "1 keeps the room's default";

    // A volume above 1 is stored as it is, not cut down to 1.
    s.persistVolume(QStringLiteral("vera"), 1.5);
    EXPECT_EQ(prefs->getDouble(QStringLiteral("call_vol_vera")), 1.5);
}

} // namespace
