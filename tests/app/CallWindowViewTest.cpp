// The call window's own view over a scripted group room: the lobby in place of the call until the join
// connects, the camera wish carried into the room, the participants panel whose slider's volume is stored
// under the participant's key, and the device popover opened and closed from the control bar. Its overlays by keys
// alone: each keeps Tab inside and Escape gives the keys back; the participant list and the share picker's sources
// are one Tab stop walked by arrows.
#include "features/calls/CallDevices.h"
#include "features/calls/CallMenu.h"
#include "features/calls/CallPalette.h"
#include "features/calls/CallScreenMenus.h"
#include "features/calls/CallScreenModel.h"
#include "features/calls/CallSharing.h"
#include "features/calls/CallWindowHost.h"
#include "features/calls/IncomingCall.h"
#include "support/QmlHarness.h"
#include "support/TabRound.h"
#include "support/rtc/FakeRoom.h"

#include <QPointer>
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

// The desktop's screens to share, at once.
struct ListedScreens : rtc::DesktopCapturer
{
    int screens = 4;
    QCoro::Task<services::Result<QList<rtc::CaptureSource>>> listSources(rtc::CaptureKind kind, QSize) override
    {
        QList<rtc::CaptureSource> out;
        for (int i = 0; kind == rtc::CaptureKind::Screen && i < screens; ++i)
            out.append({QStringLiteral("screen:%1").arg(i), QString(), rtc::CaptureKind::Screen, {}, i});
        co_return services::Result<QList<rtc::CaptureSource>>::success(out);
    }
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
    ListedScreens capturer;
    calls::CallSharing sharing{session, capturer, util::Clock::system()};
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
        QObject::connect(
            view.get(), &calls::CallScreenModel::sharePickerRequested, &sharing, &calls::CallSharing::openSharePicker);
        window.resize(480, 360);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/qml/CallWindow.qml")));
        root.reset(
            component.createWithInitialProperties({{QStringLiteral("host"), QVariant::fromValue<QObject *>(host.get())},
                {QStringLiteral("screen"), QVariant::fromValue<QObject *>(view.get())},
                {QStringLiteral("devices"), QVariant::fromValue<QObject *>(&devices)},
                {QStringLiteral("sharing"), QVariant::fromValue<QObject *>(&sharing)},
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
    // A running group call with Vera and Boris in a window roomy enough for the wide control bar, which has the keys.
    bool joinWithKeys()
    {
        window.resize(960, 640);
        item->setSize(QSizeF(960, 640));
        host->handleMessage(QStringLiteral("auth"), QStringLiteral("token"));
        if (!QTest::qWaitFor([&] { return view->connected() && rooms.last; }))
            return false;
        for (const char *who : {"vera", "boris"})
            rooms.last->addRemote(QString::fromLatin1(who))
                ->addPublication(rtc::TrackKind::Audio, rtc::TrackSource::Microphone);
        emit rooms.last->changed();
        window.requestActivate();
        return QTest::qWaitForWindowActive(&window) && QTest::qWaitFor([&] { return find("pill_share"); });
    }
    QQuickItem *focused() const { return window.activeFocusItem(); }
    QString focusedName() const
    {
        QQuickItem *at = focused();
        return at ? at->objectName() + u'<' + (at->parentItem() ? at->parentItem()->objectName() : QString())
                  : QStringLiteral("nothing");
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(&window, key, modifiers);
        QCoreApplication::processEvents();
    }
    // Tab until the keys are on the control bar's button of that key.
    bool tabToPill(const char *pill)
    {
        for (int i = 0; i < 40; ++i) {
            if (focused() && focused()->parentItem() && focused()->parentItem()->objectName() == QLatin1String(pill))
                return true;
            key(Qt::Key_Tab);
        }
        return false;
    }
    bool inside(QQuickItem *overlay) const
    {
        return overlay && focused() && (focused() == overlay || overlay->isAncestorOf(focused()));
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

// Each overlay of the call window opened from the control bar by keys takes them: Tab and Shift+Tab go round its own
// controls, also from an item of it that is no Tab stop, and Escape closes it with the keys back on the bar's button.
TEST(CallWindowView, OverlaysKeepTabInsideAndEscapeGivesTheKeysBack)
{
    CallWindowScene scene(QStringLiteral(R"({"chatId":"g1","chatName":"Команда","selfId":"u1","group":true})"));
    ASSERT_TRUE(scene.item);
    ASSERT_TRUE(scene.joinWithKeys());
    struct Case
    {
        const char *pill;
        const char *overlay;
        const char *filled; // an item it shows once its list is there
    };
    const Case cases[] = {
        {"pill_devices", "devicesPopover", "deviceRow_Встроенный"},
        {"pill_people", "callParticipantsPanel", "participantRow_boris"},
        {"pill_share", "shareSourcePicker", "shareCard_screen:0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.overlay);
        ASSERT_TRUE(scene.tabToPill(c.pill)) << scene.focusedName().toStdString();
        QQuickItem *button = scene.focused();
        scene.key(Qt::Key_Return);
        QPointer<QQuickItem> overlay;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (overlay = findVisibleItem(scene.item, QLatin1String(c.overlay))); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return scene.inside(overlay); })) << scene.focusedName().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return findVisibleItem(overlay, QString::fromUtf8(c.filled)); }));

        QList<QQuickItem *> stops;
        const QString round = tabGoesRoundInside(&scene.window, overlay, &stops);
        EXPECT_TRUE(round.isEmpty()) << round.toStdString();
        const QString fromNoStop = tabGoesOnFromItemsNoStop(&scene.window, overlay, stops);
        EXPECT_TRUE(fromNoStop.isEmpty()) << fromNoStop.toStdString();
        // the call's own keys still work while the overlay has them
        const bool mic = scene.view->micOn();
        scene.key(Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return scene.view->micOn() != mic; }));

        scene.key(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay || !overlay->isVisible(); })) << "Escape left it open";
        EXPECT_TRUE(QTest::qWaitFor([&] { return scene.focused() == button; })) << scene.focusedName().toStdString();
    }
}

// The participant list is one Tab stop: Up and Down walk the rows with the keys, Enter opens a row's volume and
// actions, the menu key opens the participant's menu. The share picker's sources are one Tab stop too, walked by
// the arrows across and down the grid; Enter shares the card the keys are on.
TEST(CallWindowView, TheParticipantsAndTheSourcesAreWalkedByArrows)
{
    CallWindowScene scene(QStringLiteral(R"({"chatId":"g1","chatName":"Команда","selfId":"u1","group":true})"));
    ASSERT_TRUE(scene.item);
    ASSERT_TRUE(scene.joinWithKeys());
    const auto rowOf = [&](QQuickItem *at) {
        for (QQuickItem *up = at; up; up = up->parentItem())
            if (up->objectName().startsWith(QLatin1String("participantRow_")))
                return up->objectName().mid(15);
        return QString();
    };
    ASSERT_TRUE(scene.tabToPill("pill_people"));
    scene.key(Qt::Key_Return);
    QQuickItem *panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (panel = findVisibleItem(scene.item, QStringLiteral("callParticipantsPanel"))); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return findVisibleItem(panel, QStringLiteral("participantRow_boris")); }));
    // Tab reaches one row of the list, and the next Tab leaves the list
    QStringList rowsByTab;
    for (int i = 0; i < 8; ++i) {
        scene.key(Qt::Key_Tab);
        if (const QString row = rowOf(scene.focused()); !row.isEmpty())
            rowsByTab << row;
    }
    rowsByTab.removeDuplicates();
    EXPECT_EQ(rowsByTab.size(), 1) << rowsByTab.join(u',').toStdString();
    for (int i = 0; i < 8 && rowOf(scene.focused()).isEmpty(); ++i)
        scene.key(Qt::Key_Tab);
    // the list's rows in order, by Down, stopping at the last; Up goes back
    QQuickItem *list = findItem(panel, QStringLiteral("participantsList"));
    const int count = list->property("count").toInt();
    ASSERT_EQ(count, 3);
    QStringList walked{rowOf(scene.focused())};
    for (int i = 0; i < count; ++i) {
        scene.key(Qt::Key_Down);
        walked << rowOf(scene.focused());
    }
    EXPECT_EQ(walked.at(count), walked.at(count - 1)) << "Down stops at the last row";
    QStringList distinct = walked.mid(0, count);
    distinct.removeDuplicates();
    EXPECT_EQ(distinct.size(), count) << walked.join(u',').toStdString();
    scene.key(Qt::Key_Up);
    const QString other = rowOf(scene.focused());
    EXPECT_EQ(other, walked.at(count - 2));
    EXPECT_TRUE(scene.view->panelOpen());
    // Enter opens the row (its volume slider, which the arrows step), the menu key opens its menu
    QQuickItem *row = findVisibleItem(panel, QStringLiteral("participantRow_") + other);
    ASSERT_TRUE(row);
    if (!row->property("isLocal").toBool()) {
        scene.key(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return row->property("expanded").toBool(); }));
        QQuickItem *slider = findVisibleItem(row, QStringLiteral("volumeSliderArea"));
        ASSERT_TRUE(slider);
        for (int i = 0; i < 4 && scene.focused() != slider; ++i)
            scene.key(Qt::Key_Tab);
        ASSERT_EQ(scene.focused(), slider) << scene.focusedName().toStdString();
        scene.key(Qt::Key_Left);
        EXPECT_EQ(findItem(row, QStringLiteral("volumePercent"))->property("text").toString(), QStringLiteral("95%"));
        scene.key(Qt::Key_Backtab, Qt::ShiftModifier);
    }
    scene.key(Qt::Key_Menu);
    EXPECT_TRUE(QTest::qWaitFor([&] { return scene.view->menus().overlay().isOpen(); }));
    scene.key(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowOf(scene.focused()) == other; })) << scene.focusedName().toStdString();
    scene.key(Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scene.view->panelOpen(); }));

    // the sources: four screens in a grid of three
    ASSERT_TRUE(scene.tabToPill("pill_share"));
    scene.key(Qt::Key_Return);
    QQuickItem *picker = nullptr;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (picker = findVisibleItem(scene.item, QStringLiteral("shareSourcePicker"))); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return findVisibleItem(picker, QStringLiteral("shareCard_screen:3")); }));
    const auto card = [&] {
        for (QQuickItem *up = scene.focused(); up; up = up->parentItem())
            if (up->objectName().startsWith(QLatin1String("shareCard_")))
                return up->objectName().mid(10);
        return QString();
    };
    QStringList cardsByTab;
    for (int i = 0; i < 8; ++i) {
        scene.key(Qt::Key_Tab);
        if (!card().isEmpty())
            cardsByTab << card();
    }
    cardsByTab.removeDuplicates();
    EXPECT_EQ(cardsByTab, QStringList{QStringLiteral("screen:0")}) << "one Tab stop for the grid";
    for (int i = 0; i < 8 && card().isEmpty(); ++i)
        scene.key(Qt::Key_Tab);
    ASSERT_EQ(card(), QStringLiteral("screen:0"));
    const std::pair<Qt::Key, const char *> steps[] = {{Qt::Key_Right, "screen:1"}, {Qt::Key_Down, "screen:1"},
        {Qt::Key_Left, "screen:0"}, {Qt::Key_Down, "screen:3"}, {Qt::Key_Right, "screen:3"}, {Qt::Key_Up, "screen:0"},
        {Qt::Key_Right, "screen:1"}};
    for (const auto &[stepKey, want] : steps) {
        scene.key(stepKey);
        EXPECT_EQ(card(), QLatin1String(want)) << "after key " << stepKey;
    }
    scene.key(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scene.rooms.last->local()->screenPublishes.isEmpty(); }));
    EXPECT_EQ(scene.rooms.last->local()->screenPublishes.last().sourceId, QStringLiteral("screen:1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !findVisibleItem(scene.item, QStringLiteral("shareSourcePicker")); }));
}
