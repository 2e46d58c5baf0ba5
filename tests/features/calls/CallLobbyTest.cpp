// The group-call lobby: the preview box for window sizes (bounds that cross included), at most one camera
// preview however the camera is toggled, previews released on join and when the lobby goes, and the view
// driven by clicks on a real window of the call window's minimum size.
#include "ViewWindow.h"
#include "features/calls/CallDevices.h"
#include "features/calls/CallLobbyModel.h"
#include "features/calls/LiveKitRoom.h"
#include "support/rtc/FakeRoom.h"

#include <QSignalSpy>

namespace {

using calls::CallLobbyModel;

TEST(CallLobbyGeometry, PreviewBoxFollowsTheWindowAndALowerBoundThatCrossesWins)
{
    const struct
    {
        double w, h, width, height;
    } cases[] = {
        {480, 360, 420, 151.2}, // the call window's minimum: landscape, held by 0.42·H
        {500, 900, 420, 378}, // portrait: 746.7 held by 0.42·H
        {960, 640, 420, 236.25}, // landscape within its bounds
        {480, 300, 420, 140}, // 0.42·H = 126 is below 140: the lower bound wins
        {300, 320, 252, 160}, // portrait, 0.42·H = 134.4 below 160
        {40, 30, 0, 140}, // narrower than the margins: no negative width
    };
    for (const auto &c : cases) {
        const QSizeF box = CallLobbyModel::previewSize(c.w, c.h);
        EXPECT_DOUBLE_EQ(box.width(), c.width) << c.w << "×" << c.h;
        EXPECT_NEAR(box.height(), c.height, 1e-9) << c.w << "×" << c.h;
    }
}

// The window's devices with previews the test lets arrive.
struct Previews : ::testing::Test
{
    calls::CallSession session;
    rtcfake::FakeDevices registry;
    rtcfake::Gate gate;
    bool holding = false;
    bool cameraMissing = false;
    QList<QPointer<rtc::Track>> made;
    QList<rtc::VideoCaptureOptions> asked;
    calls::CallDevices devices{session, registry, [this](rtc::VideoCaptureOptions o) { return start(o); }};

    QCoro::Task<std::unique_ptr<rtc::Track>> start(rtc::VideoCaptureOptions options)
    {
        asked << options;
        if (holding) {
            rtcfake::Gate g = gate;
            co_await g;
        }
        if (cameraMissing)
            co_return std::unique_ptr<rtc::Track>();
        auto track = std::make_unique<rtcfake::FakeTrack>(rtc::TrackKind::Video, rtc::TrackSource::Camera);
        made << QPointer<rtc::Track>(track.get());
        co_return std::unique_ptr<rtc::Track>(std::move(track));
    }
    int running() const
    {
        return int(std::count_if(made.begin(), made.end(), [](const QPointer<rtc::Track> &t) { return !t.isNull(); }));
    }
};

TEST_F(Previews, QuickTogglesLeaveOnePreviewAndNoneOnceOff)
{
    CallLobbyModel lobby;
    lobby.setDevices(&devices);
    EXPECT_EQ(lobby.placeholder(), QStringLiteral("Камера выключена"));
    holding = true;
    for (int i = 0; i < 5; ++i) // on, off, on, off, on
        lobby.toggleCamera();
    EXPECT_TRUE(lobby.cameraOn());
    EXPECT_EQ(lobby.placeholder(), QStringLiteral("Камера…"));
    gate.release();
    EXPECT_EQ(made.size(), 3);
    EXPECT_EQ(running(), 1);
    EXPECT_TRUE(lobby.hasPreview());
    EXPECT_EQ(lobby.placeholder(), QString());
    // The default camera capture, no device.
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked[0].width, 960);
    EXPECT_EQ(asked[0].height, 540);
    EXPECT_EQ(asked[0].fps, 24);
    EXPECT_EQ(asked[0].maxBitrate, 800000);
    EXPECT_TRUE(asked[0].deviceId.isEmpty());

    lobby.toggleCamera();
    EXPECT_EQ(running(), 0);
    EXPECT_FALSE(lobby.hasPreview());
    EXPECT_EQ(lobby.placeholder(), QStringLiteral("Камера выключена"));
}

TEST_F(Previews, APreviewArrivingAfterTheJoinOrTheLobbyIsReleased)
{
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "lobby gone" : "joined");
        holding = true;
        gate = rtcfake::Gate();
        auto lobby = std::make_unique<CallLobbyModel>();
        lobby->setDevices(&devices);
        QSignalSpy joined(lobby.get(), &CallLobbyModel::joinRequested);
        lobby->toggleCamera();
        if (leave) {
            lobby.reset();
        } else {
            lobby->join();
            ASSERT_EQ(joined.size(), 1);
            EXPECT_EQ(joined[0][0].toBool(), true);
            EXPECT_EQ(joined[0][1].toBool(), true) << "the join carries the camera's wish";
        }
        gate.release();
        EXPECT_EQ(running(), 0);
    }
}

TEST_F(Previews, AJoinReleasesARunningPreviewAndAMissingCameraKeepsWaitingText)
{
    CallLobbyModel lobby;
    lobby.setDevices(&devices);
    lobby.toggleMic();
    lobby.toggleCamera();
    ASSERT_EQ(running(), 1);
    QSignalSpy joined(&lobby, &CallLobbyModel::joinRequested);
    lobby.join();
    EXPECT_EQ(running(), 0);
    ASSERT_EQ(joined.size(), 1);
    EXPECT_FALSE(joined[0][0].toBool());
    EXPECT_TRUE(joined[0][1].toBool());

    CallLobbyModel other;
    other.setDevices(&devices);
    cameraMissing = true;
    other.toggleCamera();
    EXPECT_FALSE(other.hasPreview());
    EXPECT_EQ(other.placeholder(), QStringLiteral("Камера…"));
}

TEST_F(Previews, TheViewAtTheMinimumWindowTogglesJoinsAndCancels)
{
    ViewWindow w;
    QQuickItem *view = w.show("CallLobby { title: 'Команда' }",
        {{QStringLiteral("devices"), QVariant::fromValue<QObject *>(&devices)}}, QSize(480, 326));
    ASSERT_TRUE(view);
    // The lobby sits under the call window's 34 px title bar of a 480×360 window.
    view->setSize(QSizeF(480, 326));
    view->setProperty("windowWidth", 480);
    view->setProperty("windowHeight", 360);
    QQuickItem *box = w.item(QStringLiteral("lobbyPreviewBox"));
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->width(), 420);
    EXPECT_NEAR(box->height(), 151.2, 1e-9);
    EXPECT_FALSE(w.item(QStringLiteral("lobbyError"))->isVisible()) << "no error, no line";
    EXPECT_EQ(
        w.item(QStringLiteral("lobbyPlaceholder"))->property("text").toString(), QStringLiteral("Камера выключена"));
    view->setProperty("windowHeight", 300);
    EXPECT_DOUBLE_EQ(box->height(), 140) << "a window lower than 334 keeps the lower bound";

    QTest::qWait(200); // the control bar's buttons grow to their widths
    QSignalSpy joined(view, SIGNAL(joinRequested(bool, bool)));
    QSignalSpy cancelled(view, SIGNAL(cancelled()));
    w.click(w.item(QStringLiteral("pill_camera")));
    QTest::qWait(200); // the bar is laid out again with the camera's new look
    EXPECT_EQ(running(), 1);
    EXPECT_TRUE(w.item(QStringLiteral("lobbyPreview"))->isVisible());
    EXPECT_EQ(w.item(QStringLiteral("pill_camera"))->property("kind").toString(), QStringLiteral("on"));
    w.click(w.item(QStringLiteral("pill_mic")));
    QTest::qWait(200);
    EXPECT_EQ(w.item(QStringLiteral("pill_mic"))->property("kind").toString(), QStringLiteral("off"));

    w.click(w.item(QStringLiteral("lobbyJoin")));
    ASSERT_EQ(joined.size(), 1);
    EXPECT_EQ(joined[0], (QVariantList{false, true}));
    EXPECT_EQ(running(), 0);
    w.click(w.item(QStringLiteral("pill_cancel")));
    EXPECT_EQ(cancelled.size(), 1);

    view->setProperty("error", QStringLiteral("Не удалось войти в звонок"));
    EXPECT_TRUE(w.item(QStringLiteral("lobbyError"))->isVisible());
    w.expectNoWarnings();
}

} // namespace
