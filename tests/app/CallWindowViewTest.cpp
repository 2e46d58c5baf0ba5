// The call window's own view over a scripted group room: the lobby in place of the call until the join
// connects, the camera wish carried into the room, the participants panel whose slider's volume is stored
// under the participant's key, and the device popover opened and closed from the control bar.
#include "features/calls/CallDevices.h"
#include "features/calls/CallPalette.h"
#include "features/calls/CallScreenModel.h"
#include "features/calls/CallWindowHost.h"
#include "features/calls/IncomingCall.h"
#include "support/QmlHarness.h"
#include "support/rtc/FakeRoom.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QRegularExpression>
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

// The call window's view over a host of the given arguments and a scripted room, at the window's minimum size.
struct CallWindowScene
{
    rtcfake::FakeRoomFactory rooms;
    calls::CallSession session;
    rtcfake::FakeDevices registry;
    calls::CallDevices devices{
        session, registry, [](rtc::VideoCaptureOptions) -> QCoro::Task<std::unique_ptr<rtc::Track>> {
            co_return std::make_unique<rtcfake::FakeTrack>(rtc::TrackKind::Video, rtc::TrackSource::Camera);
        }};
    calls::CallPalette palette;
    NoControls controls;
    std::unique_ptr<calls::CallWindowHost> host;
    std::unique_ptr<calls::CallScreenModel> view;
    QHash<QString, double> stored;
    QQmlEngine engine;
    QmlWarnings warnings{engine};
    QQuickWindow window;
    std::unique_ptr<QObject> root;
    QQuickItem *item = nullptr;

    explicit CallWindowScene(const QString &args)
    {
        registry.all = {{QStringLiteral("mic-1"), QStringLiteral("Встроенный"), rtc::DeviceKind::AudioInput}};
        calls::LiveKitRoom::Options o;
        o.roomFactory = rooms.factory();
        o.session = &session;
        o.initialize = [] { return true; };
        o.tokenFetcher = []() -> QCoro::Task<services::Result<calls::LkToken>> {
            co_return services::Result<calls::LkToken>::success(calls::LkToken{QStringLiteral("wss://r"), {}});
        };
        host = std::make_unique<calls::CallWindowHost>(
            calls::CallWinArgs::decode(args), std::move(o), controls,
            [](const QString &, const QString &) { return true; }, util::Clock::system(), &palette);
        host->setVolumeStore([this](const QString &key, double v) { stored.insert(key, v); });
        calls::CallChrome chrome;
        chrome.chatName = host->args().chatName;
        chrome.group = host->args().group;
        view = std::make_unique<calls::CallScreenModel>(
            *host->room(), std::move(chrome), util::Clock::system(), nullptr);
        window.resize(480, 360);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/qml/CallWindow.qml")));
        root.reset(
            component.createWithInitialProperties({{QStringLiteral("host"), QVariant::fromValue<QObject *>(host.get())},
                {QStringLiteral("screen"), QVariant::fromValue<QObject *>(view.get())},
                {QStringLiteral("devices"), QVariant::fromValue<QObject *>(&devices)},
                {QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&palette)}}));
        item = qobject_cast<QQuickItem *>(root.get());
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (!item)
            return;
        item->setParentItem(window.contentItem());
        item->setSize(QSizeF(480, 360));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(200); // the control bars settle
    }
    ~CallWindowScene()
    {
        root.reset();
        EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
    }
    QQuickItem *find(const char *name) const { return findItem(item, QString::fromUtf8(name)); }
    void click(QQuickItem *target, QPointF local = {-1, -1})
    {
        ASSERT_TRUE(target);
        if (local.x() < 0)
            local = QPointF(target->width() / 2, target->height() / 2);
        QTest::mouseClick(&window, Qt::LeftButton, {}, target->mapToScene(local).toPoint());
    }
};

TEST(CallWindowView, LobbyJoinsThenPanelStoresVolumesAndDevicesOpen)
{
    CallWindowScene scene(
        QStringLiteral(R"({"chatId":"g1","chatName":"Команда","selfId":"u1","group":true,"lobby":true})"));
    ASSERT_TRUE(scene.item);
    const auto find = [&](const char *name) { return scene.find(name); };
    const auto click = [&](QQuickItem *target, QPointF local = {-1, -1}) { scene.click(target, local); };
    calls::CallWindowHost &host = *scene.host;
    QQuickWindow &window = scene.window;
    QQuickItem *item = scene.item;
    const QHash<QString, double> &stored = scene.stored;
    auto &rooms = scene.rooms;
    ASSERT_TRUE(find("callLobby"));
    EXPECT_NEAR(find("lobbyPreviewBox")->height(), 151.2, 1e-9);
    host.handleMessage(QStringLiteral("auth"), QStringLiteral("token"));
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
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return slider->mapToScene(QPointF(0, slider->height())).y()
            < panel->mapToScene(QPointF(0, panel->height() - 48)).y();
    }));
    click(slider, {slider->width() / 4, 7});
    EXPECT_EQ(stored, (QHash<QString, double>{{QStringLiteral("call_vol_vera"), 0.5}}));

    click(find("pill_devices"));
    ASSERT_TRUE(find("devicesPopover"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return find("deviceRow_Встроенный"); }));
    click(find("devicesClose"));
    EXPECT_FALSE(find("devicesPopover"));
}

TEST(CallWindowView, AOneToOneCallHasNoParticipantsButton)
{
    CallWindowScene scene(QStringLiteral(R"({"chatId":"c1","chatName":"Борис","selfId":"u1","lobby":true})"));
    ASSERT_TRUE(scene.item);
    EXPECT_FALSE(scene.find("callLobby")) << "only a group call waits in the lobby";
    EXPECT_FALSE(scene.find("pill_people"));
    // 480 px wide: the compact bar, whose more menu holds the devices
    EXPECT_FALSE(scene.find("pill_devices"));
    EXPECT_TRUE(scene.find("pill_more"));
}

TEST(CallWindowView, TheTitleCountsTimeOnlyOnceTheCalleeIsThere)
{
    CallWindowScene scene(QStringLiteral(R"({"chatId":"c1","chatName":"Борис","selfId":"u1"})"));
    ASSERT_TRUE(scene.item);
    const auto title = [&] { return scene.find("callTitle")->property("text").toString(); };
    EXPECT_EQ(title(), QStringLiteral("Борис · Соединение…"));
    scene.host->handleMessage(QStringLiteral("auth"), QStringLiteral("token"));
    // connected, still ringing: the room is there, the call is not yet
    ASSERT_TRUE(QTest::qWaitFor([&] { return scene.view->connected(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return title() == QStringLiteral("Борис · Вызов…"); })) << title().toStdString();
    scene.rooms.last->addRemote(QStringLiteral("boris"));
    emit scene.rooms.last->changed();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QRegularExpression(QStringLiteral("^Борис · \\d\\d:\\d\\d$")).match(title()).hasMatch();
    })) << title().toStdString();
}

// The incoming-call window at its own size: the pulsing avatar, the name (cut when long), the kind line and the
// three buttons with their labels all sit inside the card.
TEST(CallWindowView, TheIncomingCardFitsItsWindow)
{
    QQmlEngine engine;
    QmlWarnings warnings{engine};
    calls::CallPalette palette;
    calls::IncomingCard card(
        calls::IncomingArgs::decode(
            QStringLiteral(R"({"chatId":"c1","mode":"video","callerName":"Константин Константинопольский-Щедрин",)"
                           R"("initials":"КК"})")),
        {}, {});
    QQuickWindow window;
    window.resize(320, 292);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/qml/IncomingCallWindow.qml")));
    std::unique_ptr<QObject> root(
        component.createWithInitialProperties({{QStringLiteral("card"), QVariant::fromValue<QObject *>(&card)},
            {QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&palette)}}));
    auto *item = qobject_cast<QQuickItem *>(root.get());
    ASSERT_TRUE(item) << component.errorString().toStdString();
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(320, 292));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRectF cardRect(0, 0, 320, 292);
    const auto rectOf = [&](const char *name) {
        QQuickItem *i = findItem(item, QString::fromUtf8(name));
        return i ? QRectF(i->mapToScene(QPointF(0, 0)), i->size()) : QRectF();
    };
    for (const char *name : {"incomingName", "incomingKind", "incoming_decline", "incoming_video", "incoming_accept",
             "incomingLabel_decline", "incomingLabel_video", "incomingLabel_accept"}) {
        const QRectF r = rectOf(name);
        EXPECT_FALSE(r.isEmpty()) << name;
        EXPECT_TRUE(cardRect.contains(r))
            << name << " at " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    }
    EXPECT_EQ(rectOf("incoming_accept").size(), QSizeF(50, 50));
    EXPECT_TRUE(findItem(item, QStringLiteral("incomingName"))->property("truncated").toBool());
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

} // namespace
