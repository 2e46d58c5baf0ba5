// The call window's own view over a scripted group room: the lobby in place of the call until the join
// connects, the camera wish carried into the room, the participants panel whose slider's volume is stored
// under the participant's key, and the device popover opened and closed from the control bar.
#include "features/calls/CallDevices.h"
#include "features/calls/CallPalette.h"
#include "features/calls/CallViewModel.h"
#include "features/calls/CallWindowHost.h"
#include "support/QmlHarness.h"
#include "support/rtc/FakeRoom.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct NoControls : calls::CallWindowControls
{
    void allowClose() override { }
    void hide() override { }
    void close() override { }
};

TEST(CallWindowView, LobbyJoinsThenPanelStoresVolumesAndDevicesOpen)
{
    rtcfake::FakeRoomFactory rooms;
    calls::CallSession session;
    rtcfake::FakeDevices registry;
    registry.all = {{QStringLiteral("mic-1"), QStringLiteral("Встроенный"), rtc::DeviceKind::AudioInput}};
    calls::CallDevices devices(session, registry, [](rtc::VideoCaptureOptions) -> QCoro::Task<std::unique_ptr<rtc::Track>> {
        co_return std::make_unique<rtcfake::FakeTrack>(rtc::TrackKind::Video, rtc::TrackSource::Camera);
    });
    calls::CallPalette palette;
    NoControls controls;
    calls::LiveKitRoom::Options o;
    o.roomFactory = rooms.factory();
    o.session = &session;
    o.initialize = [] { return true; };
    o.tokenFetcher = []() -> QCoro::Task<services::Result<calls::LkToken>> {
        co_return services::Result<calls::LkToken>::success(calls::LkToken{QStringLiteral("wss://r"), {}});
    };
    calls::CallWindowHost host(calls::CallWinArgs::decode(QStringLiteral(
                                   R"({"chatId":"g1","chatName":"Команда","selfId":"u1","group":true,"lobby":true})")),
        std::move(o), controls, [](const QString &, const QString &) { return true; }, util::Clock::system(), &palette);
    QHash<QString, double> stored;
    host.setVolumeStore([&](const QString &key, double v) { stored.insert(key, v); });
    calls::CallViewModel view(host);

    QQmlEngine engine;
    QmlWarnings warnings(engine);
    QQuickWindow window;
    window.resize(480, 360); // the call window's minimum
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/qml/CallWindow.qml")));
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{QStringLiteral("host"), QVariant::fromValue<QObject *>(&host)},
            {QStringLiteral("view"), QVariant::fromValue<QObject *>(&view)},
            {QStringLiteral("devices"), QVariant::fromValue<QObject *>(&devices)},
            {QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&palette)}}));
    auto *item = qobject_cast<QQuickItem *>(root.get());
    ASSERT_TRUE(item) << component.errorString().toStdString();
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(480, 360));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto find = [&](const char *name) { return findItem(item, QString::fromUtf8(name)); };
    const auto click = [&](QQuickItem *target, QPointF local = {-1, -1}) {
        ASSERT_TRUE(target);
        if (local.x() < 0)
            local = QPointF(target->width() / 2, target->height() / 2);
        QTest::mouseClick(&window, Qt::LeftButton, {}, target->mapToScene(local).toPoint());
    };

    ASSERT_TRUE(find("callLobby"));
    EXPECT_NEAR(find("lobbyPreviewBox")->height(), 151.2, 1e-9);
    host.handleMessage(QStringLiteral("auth"), QStringLiteral("token"));
    QTest::qWait(200); // the control bar settles
    // The camera of the lobby's own bar; the call's bar under the lobby takes no click.
    click(findItem(find("callLobby"), QStringLiteral("pill_camera")));
    QTest::qWait(200);
    click(find("lobbyJoin"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.lobby(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !find("callLobby"); }));
    rtcfake::FakeRoom &fake = *rooms.last;
    ASSERT_FALSE(fake.local()->cameraCalls.isEmpty());
    EXPECT_TRUE(fake.local()->cameraCalls.last().on) << "the lobby's camera wish reaches the room";

    // The call itself in a roomier window, so the opened row fits the panel.
    window.resize(960, 640);
    item->setSize(QSizeF(960, 640));
    auto *vera = fake.addRemote(QStringLiteral("vera"));
    vera->addPublication(rtc::TrackKind::Audio, rtc::TrackSource::Microphone);
    QTest::qWait(200);
    click(find("pill_people"));
    QQuickItem *row = find("participantRow_vera");
    ASSERT_TRUE(row && row->isVisible());
    click(row, {row->width() / 2, 24});
    QQuickItem *slider = findItem(row, QStringLiteral("volumeSlider"));
    ASSERT_TRUE(slider);
    QQuickItem *panel = find("callParticipantsPanel");
    ASSERT_TRUE(QTest::qWaitFor([&] { return slider->mapToScene(QPointF(0, slider->height())).y() < panel->mapToScene(QPointF(0, panel->height() - 48)).y(); }));
    click(slider, {slider->width() / 4, 7});
    EXPECT_EQ(stored, (QHash<QString, double>{{QStringLiteral("call_vol_vera"), 0.5}}));

    click(find("pill_devices"));
    ASSERT_TRUE(find("devicesPopover"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("deviceRow_Встроенный"); }));
    click(find("devicesClose"));
    EXPECT_FALSE(find("devicesPopover"));
    root.reset();
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

} // namespace
