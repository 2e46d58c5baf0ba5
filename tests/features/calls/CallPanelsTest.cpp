// The call window's panels over a scripted room: the participants panel (subtitles, marks, the volume slider
// and wheel held to 0–200 %, mute for me, one's own row) and the device popover (sections, the moving mark,
// closing), each shown on a real window and driven with the mouse.
#include "ViewWindow.h"
#include "features/calls/CallDevices.h"
#include "features/calls/CallParticipantsModel.h"
#include "features/calls/CallWindowHost.h"
#include "features/calls/DevicePopoverModel.h"
#include "features/calls/LiveKitRoom.h"
#include "support/Wait.h"
#include "support/rtc/FakeRoom.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

namespace {

using calls::CallParticipantsModel;
using rtcfake::FakeParticipant;

// Gives a test a connected room over the scripted client. `room` is declared last so that it is
// destroyed first, while the session and the factory its options were built from still exist.
struct RoomFixture : ::testing::Test
{
    rtcfake::FakeRoomFactory rooms;
    calls::CallSession session;
    std::unique_ptr<calls::LiveKitRoom> room;

    void SetUp() override
    {
        calls::LiveKitRoom::Options o;
        o.roomFactory = rooms.factory();
        o.session = &session;
        o.initialize = [] { return true; };
        // The lambda captures nothing, so the coroutine it starts does not depend on the lambda
        // object staying alive.
        o.tokenFetcher = []() -> QCoro::Task<services::Result<calls::LkToken>> {
            co_return services::Result<calls::LkToken>::success(calls::LkToken{QStringLiteral("wss://r"), {}});
        };
        room = std::make_unique<calls::LiveKitRoom>(
            QStringLiteral("Anna"), QStringLiteral("self"), QStringLiteral("talvik-g1"), std::move(o));
        // Runs the connection to its end before the test body starts; if the phase is wrong, the
        // fatal assertion in SetUp makes GoogleTest skip the body.
        wait(room->connect());
        ASSERT_EQ(room->phase(), calls::LkPhase::Connected);
    }
    // Dereferences the factory's latest room, so call it only once SetUp has built one.
    rtcfake::FakeRoom &fake() { return *rooms.last; }
    // `joinedSecs` is an offset from a fixed moment, which keeps the order of joining independent
    // of the order of the calls and of the real clock. The microphone track is there from the
    // start.
    FakeParticipant *remote(const QString &id, int joinedSecs)
    {
        FakeParticipant *p = fake().addRemote(id, QDateTime::fromSecsSinceEpoch(1700000000 + joinedSecs));
        p->addPublication(rtc::TrackKind::Audio, rtc::TrackSource::Microphone);
        return p;
    }
};

TEST(ParticipantSubtitles, FollowTheTable)
{
    // While sharing, the microphone and camera are left out and speaking is put before the sharing
    // text. Otherwise the first match wins: microphone off, speaking, camera on, then the plain "в
    // звонке". The first row sets three flags at once to prove that order.
    const struct
    {
        bool sharing, micOff, speaking, camera;
        const char *text;
    } cases[] = {
        {false, true, true, true, "микрофон выключен"},
        {false, false, true, true, "говорит"},
        {false, false, false, true, "камера включена"},
        {false, false, false, false, "в звонке"},
        {true, true, true, false, "говорит · транслирует экран"},
        {true, false, false, true, "транслирует экран"},
        {true, true, false, false, "транслирует экран"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(
            CallParticipantsModel::subtitleFor(c.sharing, c.micOff, c.speaking, c.camera), QString::fromUtf8(c.text))
            << c.text;
}

TEST(ParticipantSlider, PointerAndThumbStayInsideTheSlider)
{
    const struct
    {
        // The volume is 2 × x / width, so 100 of 200 gives 1. It is not limited to 2 here: 5 over
        // a width counted as 1 gives 10, and holding it to 0–200 % is left to the code that
        // applies it.
        double x, width, volume;
    } pointer[] = {{0, 200, 0}, {100, 200, 1}, {200, 200, 2}, {5, 0, 10}}; // a slider not laid out counts as 1 wide
    for (const auto &c : pointer)
        EXPECT_DOUBLE_EQ(CallParticipantsModel::volumeAt(c.x, c.width), c.volume) << c.x << " of " << c.width;
    const struct
    {
        // The thumb's left edge travels over the width less 12: at volume 1 of 2 in 200 that is
        // 188 / 2 = 94. A width of 8 would make the travel negative, so the result is held at 0.
        double volume, width, left;
    } thumb[] = {{0, 200, 0}, {1, 200, 94}, {2, 200, 188}, {1, 8, 0}}; // narrower than the thumb: at the left
    for (const auto &c : thumb)
        EXPECT_DOUBLE_EQ(CallParticipantsModel::thumbX(c.volume, c.width), c.left) << c.volume << " in " << c.width;
}

TEST_F(RoomFixture, RowsFollowTheRoomByIdentityAndKeepTheirExpansion)
{
    CallParticipantsModel model;
    // Watches the model's row signals throughout the test and aborts at the first inconsistent
    // insert, removal or move.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRoom(room.get());
    remote(QStringLiteral("boris"), 20);
    remote(QStringLiteral("vera"), 10);
    const auto ids = [&] {
        QStringList out;
        for (const auto &r : model.rows())
            out << r.identity;
        return out;
    };
    // One's own row comes first, then the others by time of joining: vera at 10 precedes boris at
    // 20 although she was added after him.
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("self"), QStringLiteral("vera"), QStringLiteral("boris")}));
    EXPECT_EQ(model.rows()[0].name, QStringLiteral("Вы"));
    model.toggleExpanded(QStringLiteral("self"));
    EXPECT_FALSE(model.expanded(QStringLiteral("self"))) << "one's own row does not open";
    model.toggleExpanded(QStringLiteral("boris"));
    // Removing vera moves boris from row 2 to row 1. He must stay open, which holds only if the
    // expansion is kept by identity and not by row number.
    fake().removeRemote(QStringLiteral("vera"));
    EXPECT_EQ(ids(), (QStringList{QStringLiteral("self"), QStringLiteral("boris")}));
    EXPECT_TRUE(model.expanded(QStringLiteral("boris")));
    remote(QStringLiteral("vera"), 30);
    EXPECT_EQ(model.count(), 3);
    EXPECT_FALSE(model.expanded(QStringLiteral("vera"))) << "a row state leaves with its participant";
}

TEST_F(RoomFixture, PanelSliderWheelMuteAndOwnRowOnAWindow)
{
    FakeParticipant *boris = remote(QStringLiteral("boris"), 10);
    ViewWindow w;
    QQuickItem *panel = w.show("CallParticipantsPanel { maxHeight: 560 }",
        {{QStringLiteral("room"), QVariant::fromValue<QObject *>(room.get())}}, QSize(320, 600));
    ASSERT_TRUE(panel);
    auto *model = panel->property("participants").value<CallParticipantsModel *>();
    ASSERT_TRUE(model);
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(w.item(QStringLiteral("participantsCount"))->property("text").toString(), QStringLiteral("2"));
    // The item is held as a plain QQuickItem, which has no such signals in its C++ type, so the
    // spies have to name them by string.
    QSignalSpy chosen(panel, SIGNAL(volumeChosen(QString, double)));
    QSignalSpy more(panel, SIGNAL(moreRequested(QString, QPointF)));

    QQuickItem *own = w.item(QStringLiteral("participantRow_self"));
    QQuickItem *row = w.item(QStringLiteral("participantRow_boris"));
    ASSERT_TRUE(own && row);
    w.click(own);
    // The two checks differ on purpose: the controls exist in the row but are hidden, while the
    // mute mark is not created at all, so its lookup gives null.
    EXPECT_FALSE(findItem(own, QStringLiteral("participantControls"))->isVisible());
    EXPECT_FALSE(findItem(own, QStringLiteral("markMutedForMe")));
    w.click(own, Qt::RightButton);
    ASSERT_EQ(more.size(), 1) << "one's own row still opens the menu";
    EXPECT_EQ(more[0][0].toString(), QStringLiteral("self"));

    // Aims 24 below the row's top, at the strip that opens it, instead of at the row's centre.
    QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, w.at(row, {row->width() / 2, 24}));
    QQuickItem *slider = findItem(row, QStringLiteral("volumeSlider"));
    ASSERT_TRUE(slider && slider->isVisible());
    // The list grows to the opened row on its next layout.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return slider->mapToScene(QPointF(0, slider->height())).y() < panel->height() - 48; }));
    // Looks the label up again on each call, so no pointer to an item inside the row is kept
    // between steps.
    const auto percent = [&] { return findItem(row, QStringLiteral("volumePercent"))->property("text").toString(); };
    EXPECT_EQ(percent(), QStringLiteral("100%"));

    // A drag past either end holds to 200 % and to exactly 0 %.
    const QPoint mid = w.centre(slider);
    // The button stays down until the release below, so the slider keeps receiving moves even when
    // the pointer is 40 outside its bounds.
    QTest::mousePress(w.window.get(), Qt::LeftButton, {}, mid);
    QTest::mouseMove(w.window.get(), w.at(slider, {slider->width() + 40, 7}));
    EXPECT_DOUBLE_EQ(room->volumeOf(QStringLiteral("boris")), 2.0);
    EXPECT_EQ(percent(), QStringLiteral("200%"));
    // The second argument is the direction: false turns the wheel up, true turns it down. The drag
    // is still in progress here.
    w.wheel(mid, false);
    EXPECT_DOUBLE_EQ(room->volumeOf(QStringLiteral("boris")), 2.0) << "up at 200 % stays";
    QTest::mouseMove(w.window.get(), w.at(slider, {-40, 7}));
    QTest::mouseRelease(w.window.get(), Qt::LeftButton, {}, w.at(slider, {-40, 7}));
    // Exactly 0 matters: reaching it by dragging, without touching the mute action, already counts
    // as muted, and the row's mark and the action's state follow from it.
    EXPECT_DOUBLE_EQ(room->volumeOf(QStringLiteral("boris")), 0.0);
    EXPECT_TRUE(room->isParticipantMuted(QStringLiteral("boris")));
    EXPECT_TRUE(findItem(row, QStringLiteral("markMutedForMe")));
    EXPECT_TRUE(findItem(row, QStringLiteral("actionMute"))->property("active").toBool());
    w.wheel(mid, true);
    EXPECT_DOUBLE_EQ(room->volumeOf(QStringLiteral("boris")), 0.0) << "down at 0 % stays";
    ASSERT_FALSE(chosen.isEmpty());
    // A drag can report several volumes on its way, so only the last report is checked, not their
    // number.
    EXPECT_EQ(chosen.last()[0].toString(), QStringLiteral("boris"));
    EXPECT_DOUBLE_EQ(chosen.last()[1].toDouble(), 0.0);

    // Never muted through the action: unmuting comes back to 100 %.
    w.click(findItem(row, QStringLiteral("actionMute")));
    EXPECT_DOUBLE_EQ(room->volumeOf(QStringLiteral("boris")), 1.0);
    EXPECT_FALSE(findItem(row, QStringLiteral("actionMute"))->property("active").toBool());
    // One notch is 5 %, so 1.0 becomes 1.05; the comparison allows for the floating-point sum.
    w.wheel(mid, false);
    EXPECT_NEAR(room->volumeOf(QStringLiteral("boris")), 1.05, 1e-9);
    // Position 10 is near the slider's left end and stands for a low volume, so 1.0 can only come
    // from the double click and not from its presses.
    QTest::mouseDClick(w.window.get(), Qt::LeftButton, {}, w.at(slider, {10, 7}));
    EXPECT_DOUBLE_EQ(room->volumeOf(QStringLiteral("boris")), 1.0) << "a double tap sets 100 %";

    w.click(findItem(row, QStringLiteral("actionHideVideo")));
    EXPECT_TRUE(room->hiddenVideos().contains(QStringLiteral("boris")));

    // Speaking while sharing the screen: both marks, no camera mark.
    boris->speaking = true;
    boris->addPublication(rtc::TrackKind::Video, rtc::TrackSource::Camera);
    boris->addPublication(rtc::TrackKind::Video, rtc::TrackSource::ScreenShare);
    // The fields above were set straight on the scripted participant, so the model is told to read
    // them again before the row is examined.
    model->refresh();
    EXPECT_EQ(findItem(row, QStringLiteral("participantSubtitle"))->property("text").toString(),
        QStringLiteral("говорит · транслирует экран"));
    EXPECT_TRUE(findItem(row, QStringLiteral("markSpeaking"))->isVisible());
    EXPECT_TRUE(findItem(row, QStringLiteral("markSharing"))->isVisible());
    EXPECT_FALSE(findItem(row, QStringLiteral("markCamera"))->isVisible());
    w.expectNoWarnings();
}

TEST(CallWindowVolumes, AChosenVolumeIsStoredUnderTheParticipantsKey)
{
    // The host needs window controls, but storing a volume uses none of them, hence the empty
    // bodies. The object is declared before the host and so outlives it.
    struct NoControls : calls::CallWindowControls
    {
        void allowClose() override { }
        void hide() override { }
        void close() override { }
    } controls;
    calls::CallWindowHost host(
        calls::CallWinArgs::decode(QStringLiteral(R"({"chatId":"g1","selfId":"anna"})")), calls::LiveKitRoom::Options{},
        controls, [](const QString &, const QString &) { return true; }, util::Clock::system());
    QHash<QString, double> stored;
    // The store writes into a local hash, so the test sees the exact key and value without a
    // preferences file.
    host.setVolumeStore([&](const QString &key, double v) { stored.insert(key, v); });
    host.persistVolume(QStringLiteral("vera"), 0.5);
    // The key is "call_vol_" plus the participant's identity, vera, and not the own id anna from
    // the arguments. Comparing the whole hash also proves that nothing else was written.
    EXPECT_EQ(stored, (QHash<QString, double>{{QStringLiteral("call_vol_vera"), 0.5}}));
}

// Members are built in order of declaration after the base, so the session and the registry both
// exist when `devices` is constructed from them.
struct Popover : RoomFixture
{
    rtcfake::FakeDevices registry;
    calls::CallDevices devices{session, registry};
};

TEST_F(Popover, SectionsWithoutCamerasTheMarkMovesAndClosing)
{
    // Two microphones, one of them without a label, one output and no camera: enough for the
    // fallback name and for a section that must be missing.
    registry.all = {{QStringLiteral("mic-a"), QStringLiteral("Встроенный"), rtc::DeviceKind::AudioInput},
        {QStringLiteral("mic-b"), QString(), rtc::DeviceKind::AudioInput},
        {QStringLiteral("out-a"), QStringLiteral("Динамики"), rtc::DeviceKind::AudioOutput}};
    {
        // Uses a model without a window, because no events run between setDevices and the checks,
        // so the loading state is sure to be seen. The scope ends this model before the popover
        // creates its own.
        calls::DevicePopoverModel opening;
        opening.setDevices(&devices);
        EXPECT_TRUE(opening.loading()) << "the lists arrive after the spinner has shown";
        EXPECT_EQ(opening.rowCount(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opening.loading(); }));
    }
    ViewWindow w;
    QQuickItem *popover = w.show(
        "DevicesPopover {}", {{QStringLiteral("devices"), QVariant::fromValue<QObject *>(&devices)}}, QSize(640, 480));
    ASSERT_TRUE(popover);
    // The popover must fill the window so that the click at (8, 8) further down lands inside it
    // but outside its panel.
    popover->setSize(QSizeF(640, 480));
    auto *lines = popover->property("lines").value<calls::DevicePopoverModel *>();
    ASSERT_TRUE(lines);
    QAbstractItemModelTester tester(lines, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lines->loading(); }));
    EXPECT_FALSE(w.item(QStringLiteral("devicesSpinner"))->isVisible());
    EXPECT_TRUE(w.item(QStringLiteral("devicesCaption_МИКРОФОН")));
    EXPECT_TRUE(w.item(QStringLiteral("devicesCaption_ВЫВОД ЗВУКА")));
    EXPECT_FALSE(w.item(QStringLiteral("devicesCaption_КАМЕРА"))) << "no cameras, no caption";
    QQuickItem *nameless = w.item(QStringLiteral("deviceRow_mic-b"));
    ASSERT_TRUE(nameless) << "a device without a label is listed by its id";
    // Finds the row by name each time, so the check still holds if the list rebuilds its rows
    // after a choice.
    const auto checked = [&](const char *row) {
        return findItem(w.item(QString::fromUtf8(row)), QStringLiteral("deviceCheck"))->isVisible();
    };
    EXPECT_FALSE(checked("deviceRow_Встроенный"));
    w.click(w.item(QStringLiteral("deviceRow_Встроенный")));
    // The choice takes effect asynchronously, so the mark is waited for. Once it shows on the
    // second device, the first must already have lost it, which is why that check does not wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked("deviceRow_Встроенный"); }));
    w.click(nameless);
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked("deviceRow_mic-b"); }));
    EXPECT_FALSE(checked("deviceRow_Встроенный"));
    EXPECT_EQ(devices.controller().selectedMicId(), QStringLiteral("mic-b"));

    QSignalSpy closed(popover, SIGNAL(closeRequested()));
    QQuickItem *panel = w.item(QStringLiteral("devicesPanel"));
    // Clicks 4 above the panel's bottom edge, where there is no row; the click must not reach the
    // area behind the panel that asks for closing.
    QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, w.at(panel, {panel->width() / 2, panel->height() - 4}));
    EXPECT_EQ(closed.size(), 0) << "the panel's empty area keeps it open";
    QTest::mouseClick(w.window.get(), Qt::LeftButton, {}, QPoint(8, 8));
    // The popover only asks to be closed and does not hide itself, so the close button can still
    // be clicked after the outside click, giving two requests in total.
    w.click(w.item(QStringLiteral("devicesClose")));
    EXPECT_EQ(closed.size(), 2);
    w.expectNoWarnings();
}

} // namespace
