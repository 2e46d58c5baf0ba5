// A group call of three through the real app windows, the local service and the local room service: Anna
// starts a call in the group chat and joins from her lobby, Boris and Vera accept the ring and join from
// theirs, and the plate in the group chat says the call runs with three people. Anna shares the screen of
// the test's own X display through the source picker: the others' call screens focus on the share and go
// back to the grid when it stops. Boris sets Vera's volume to 50 % in the participants panel; it is stored
// and comes back in his next call. Anna, the group's owner, removes Vera from the call in two steps of the
// tile menu, and Vera's app leaves the call; the invite row of her participants panel opens the people picker
// in her main window. Boris and Vera run in processes of their own. When Boris starts
// the call instead, Anna answers in her incoming window without having opened the group, and still gets the
// owner's entries in Boris's tile menu. Anna's camera and her screen share are two tracks: whatever order she
// turns them on, off and on again in, Boris's camera tile shows her camera and his "ТРАНСЛЯЦИЯ" tile her screen;
// a window she picks that closed meanwhile is refused in the picker with the reason.
#include "AppPeer.h"
#include "LocalAppHarness.h"
#include "RealRoomClient.h"
#include "SharePictures.h"

#include "app/CallWindows.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/calls/CallPalette.h"
#include "features/calls/CallScreenModel.h"
#include "features/calls/CallSharing.h"
#include "features/calls/CallWindowHost.h"
#include "features/calls/LiveKitRoom.h"
#include "localservice/Secrets.h"
#include "services/rtc/RoomClient.h"
#include "services/rtc/RtcTesting.h"
#include "state/AppState.h"
#include "state/auth/AuthController.h"
#include "state/calls/CallSignals.h"
#include "state/navigation/NavigationState.h"
#include "storage/PrefsStore.h"
#include "support/LocalRoomService.h"
#include "support/QmlHarness.h"
#include "support/Wait.h"
#include "support/XvfbDisplay.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QJSValue>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <poll.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>

using namespace apptest;

namespace {

const QString kGroup = QStringLiteral("g4");
const QString kVeraId = QStringLiteral("u3");
const QString kVolumeKey = QStringLiteral("call_vol_u3");
constexpr auto kPeerFilter = "GroupCallPeer.DISABLED_Serve";
const calls::CallSounds::Options kQuiet{nullptr, QStringLiteral("null"), {}};

// An object the view's root holds in a `var` property.
template <typename T> T *rootProperty(QQuickView *view, const char *name)
{
    if (!view || !view->rootObject())
        return nullptr;
    const QVariant value = view->rootObject()->property(name);
    QObject *object = value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toQObject()
                                                                          : value.value<QObject *>();
    return qobject_cast<T *>(object);
}

// A visible item named `objectName` whose text passes `is`.
QQuickItem *findNamedText(QQuickItem *root, const QString &objectName, const std::function<bool(const QString &)> &is)
{
    if (!root || !root->isVisible() || isPooledDelegate(root))
        return nullptr;
    if (root->objectName() == objectName && is(root->property("text").toString()))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findNamedText(child, objectName, is))
            return found;
    }
    return nullptr;
}

// The app's call window while it shows, driven with the mouse as a person would.
class CallView
{
public:
    explicit CallView(app::WindowFacility &facility)
        : m_facility(facility)
    { }

    // The shown call window whose call has not ended; waits up to timeoutMs for one.
    QQuickView *view(int timeoutMs = 0) const
    {
        QQuickView *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = current();
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }
    calls::CallWindowHost *host() const { return hostOf(current()); }
    calls::CallScreenModel *screen() const { return rootProperty<calls::CallScreenModel>(current(), "screen"); }
    calls::LiveKitRoom *room() const { return host() ? host()->room() : nullptr; }
    bool connected() const { return host() && host()->connected() && !host()->lobby(); }
    bool hasParticipant(const QString &identity) const
    {
        if (!room())
            return false;
        for (rtc::Participant *p : room()->participants()) {
            if (p->identity() == identity)
                return true;
        }
        return false;
    }

    QQuickItem *find(const QString &objectName, int timeoutMs = 5000) const
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                QQuickView *v = current();
                item = v ? findVisibleItem(v->contentItem(), objectName) : nullptr;
                return item != nullptr;
            },
            timeoutMs);
        return item;
    }
    // A menu row by its label.
    QQuickItem *findLabel(const std::function<bool(const QString &)> &is, int timeoutMs = 5000) const
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                QQuickView *v = current();
                item = v ? findNamedText(v->contentItem(), QStringLiteral("menuLabel"), is) : nullptr;
                return item != nullptr;
            },
            timeoutMs);
        return item;
    }

    // Clicks the item at `at` (its own coordinates; its centre when absent) once it stands still.
    bool click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton, std::optional<QPointF> at = {}) const
    {
        QPointer<QQuickItem> target(item);
        QQuickView *v = current();
        if (!target || !v || !settle(target))
            return false;
        const QPointF local = at.value_or(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(v, button, {}, target->mapToScene(local).toPoint());
        return true;
    }
    bool clickNamed(const QString &objectName, int timeoutMs = 5000) const
    {
        return click(find(objectName, timeoutMs));
    }

    // The control bar hides itself over live video until the pointer moves: move it.
    bool showControls() const
    {
        QQuickView *v = current();
        calls::CallScreenModel *s = screen();
        if (!v || !s)
            return false;
        int step = 0;
        return QTest::qWaitFor(
            [&] {
                if (s->chromeVisible())
                    return true;
                QTest::mouseMove(v, QPoint(v->width() / 2 + (++step % 7) * 5, v->height() / 2));
                return false;
            },
            5000);
    }
    bool clickControl(const QString &key) const { return showControls() && clickNamed(QStringLiteral("pill_") + key); }

    // Joins from the lobby and waits for the room.
    bool joinFromLobby() const
    {
        if (!view(15000) || !clickNamed(QStringLiteral("lobbyJoin"), 15000))
            return false;
        return QTest::qWaitFor([&] { return connected(); }, 20000);
    }

private:
    static calls::CallWindowHost *hostOf(QQuickView *v) { return rootProperty<calls::CallWindowHost>(v, "host"); }
    QQuickView *current() const
    {
        for (quint64 id : m_facility.windowIds()) {
            if (m_facility.routedKind(id) != app::WindowKind::CallWindow)
                continue;
            app::WindowHost *window = m_facility.window(id);
            QQuickView *v = window ? window->view() : nullptr;
            if (v && v->isVisible() && hostOf(v) && !hostOf(v)->isEnded())
                return v;
        }
        return nullptr;
    }
    // A view that just opened is laid out over the next frames: wait until the item stops moving.
    static bool settle(QPointer<QQuickItem> &target)
    {
        QRectF last;
        for (int frame = 0; frame < 60 && target; ++frame) {
            const QRectF now = target->mapRectToScene(target->boundingRect());
            if (frame > 0 && now == last)
                break;
            last = now;
            QTest::qWait(16);
        }
        return !target.isNull();
    }

    app::WindowFacility &m_facility;
};

bool signIn(LocalApp &app, const Account &account)
{
    if (account.email != kVera.email)
        return app.signInDirect(account);
    auto run = [](state::AuthController &c) -> QCoro::Task<> {
        co_await c.login(kVera.email, kVera.password);
        const std::string code = localservice::secrets::totpCode(kVeraTotpSecret, QDateTime::currentSecsSinceEpoch());
        co_await c.verifyTotp(QString::fromStdString(code));
    };
    QCoro::waitFor(run(app.auth()));
    return QTest::qWaitFor([&] { return app.find(QStringLiteral("sidebar"), 0) != nullptr; }, 15000);
}

// The plate over the open chat: "<state before the time>|<count>".
QString plateText(const LocalApp &app)
{
    QQuickItem *state = app.find(QStringLiteral("callPlateState"), 0);
    QQuickItem *count = app.find(QStringLiteral("callPlateCount"), 0);
    if (!state)
        return QStringLiteral("no plate");
    return state->property("text").toString().section(QStringLiteral(" · "), 0, 0) + u'|'
        + (count ? count->property("text").toString() : QString());
}

QString awaitPlate(const LocalApp &app, int people)
{
    const QString wanted = QStringLiteral("Идёт звонок|") + calls::CallPalette::participantsLabel(people);
    (void)QTest::qWaitFor([&] { return plateText(app) == wanted; }, 15000);
    return plateText(app);
}

// The call screen's layout: "focus <tile key>" or "grid", as shown.
QString layoutText(const CallView &call)
{
    calls::CallScreenModel *screen = call.screen();
    if (!screen)
        return QStringLiteral("no call");
    if (screen->showFocus() && call.find(QStringLiteral("callFocus"), 0))
        return QStringLiteral("focus ") + screen->spotKey();
    if (screen->layout() == calls::CallScreenModel::Layout::Grid && call.find(QStringLiteral("callGrid"), 0))
        return QStringLiteral("grid");
    return QStringLiteral("between");
}

// Opens the participants panel, opens the participant's row and clicks a quarter into the volume slider
// (half of the 0–200 % range): "stored <stored value> <percent shown>".
QString setVolumeInPanel(const CallView &call, const QString &identity)
{
    if (!call.find(QStringLiteral("callParticipantsPanel"), 0) && !call.clickControl(QStringLiteral("people")))
        return QStringLiteral("no people button");
    if (!call.clickNamed(QStringLiteral("participantRow_") + identity))
        return QStringLiteral("no row");
    QQuickItem *slider = call.find(QStringLiteral("volumeSlider"));
    if (!call.click(slider, Qt::LeftButton, QPointF(slider ? slider->width() / 4 : 0, 7)))
        return QStringLiteral("no slider");
    const auto stored
        = [&] { return storage::PrefsStore::instance().getDouble(QStringLiteral("call_vol_") + identity); };
    (void)QTest::qWaitFor([&] { return stored().has_value(); }, 5000);
    QQuickItem *percent = call.find(QStringLiteral("volumePercent"), 0);
    return QStringLiteral("stored ") + (stored() ? QString::number(*stored(), 'f', 2) : QStringLiteral("none")) + u' '
        + (percent ? percent->property("text").toString() : QString());
}

// Whether the tile of `identity` draws its speaking ring, read off a grab of the call window: the top edge of the
// tile in the call accent. None while the tile is not shown.
std::optional<bool> ringDrawn(const CallView &call, const QString &identity)
{
    QQuickView *v = call.view();
    QQuickItem *tile = call.find(QStringLiteral("tile_cam:") + identity, 0);
    if (!v || !tile)
        return std::nullopt;
    const QImage shot = v->grabWindow();
    const QPoint at = (tile->mapToScene(QPointF(tile->width() / 2, 2)) * v->devicePixelRatio()).toPoint();
    const QColor seen = shot.pixelColor(at);
    const QColor accent = tile->property("accent").value<QColor>();
    return std::abs(seen.red() - accent.red()) + std::abs(seen.green() - accent.green())
        + std::abs(seen.blue() - accent.blue())
        < 60;
}

// Waits up to 15 s for the ring on the tile of `identity`: "ring" or "no ring".
QString awaitRing(const CallView &call, const QString &identity)
{
    const bool ring = QTest::qWaitFor([&] { return ringDrawn(call, identity).value_or(false); }, 15000);
    return ring ? QStringLiteral("ring") : QStringLiteral("no ring");
}

// Watches the tile of `identity` for 3 s once its microphone shows off: "quiet" when no ring shows meanwhile.
QString watchQuiet(const CallView &call, const QString &identity)
{
    const auto micOff = [&] {
        QQuickItem *tile = call.find(QStringLiteral("tile_cam:") + identity, 0);
        return tile && findVisibleItem(tile, QStringLiteral("micOffMark"));
    };
    if (!QTest::qWaitFor(micOff, 10000))
        return QStringLiteral("mic on");
    // The service tells the end of speech at its next count.
    (void)QTest::qWaitFor([&] { return !ringDrawn(call, identity).value_or(true); }, 2000);
    const bool spoke = QTest::qWaitFor([&] { return ringDrawn(call, identity).value_or(true); }, 3000);
    return spoke ? QStringLiteral("ring") : QStringLiteral("quiet");
}

// The own microphone as the call window shows it: "<look of the bar's button>|<the notice over the call>".
QString ownMicShown(const CallView &call)
{
    (void)call.showControls();
    QQuickItem *mic = call.find(QStringLiteral("pill_mic"), 0);
    QQuickItem *notice = call.find(QStringLiteral("mediaErrorText"), 0);
    return (mic ? mic->property("kind").toString() : QStringLiteral("no button")) + u'|'
        + (notice ? notice->property("text").toString() : QString());
}

// What the tile of `key` shows ("screen", "camera" or "nothing"), in the grid, in the focus's spot or in its
// strip, waiting up to 20 s for `wanted`.
QString awaitPicture(const CallView &call, const QString &key, const QString &wanted)
{
    QString seen;
    (void)QTest::qWaitFor(
        [&] {
            QQuickItem *tile = call.find(QStringLiteral("tile_") + key, 0);
            tile = tile ? tile : call.find(QStringLiteral("spot:") + key, 0);
            tile = tile ? tile : call.find(QStringLiteral("thumb:") + key, 0);
            seen = pictureIn(tile);
            return seen == wanted;
        },
        20000);
    return seen;
}

// Boris's or Vera's app in a second process, with its call windows. Each command answers one line:
//   join            waits for the group's ring, accepts it, joins from the lobby  -> joined | no ring | not joined
//   call            starts the group call and joins from the lobby                -> joined | not joined
//   plate <n>       opens the group chat, waits for the running plate with n people -> <state>|<count>
//   layout <which>  waits up to 20 s for "focus <key>" or "grid" on the call screen  -> what it shows
//   volume <id>     sets the participant's volume to 50 % in the panel             -> stored <value> <percent>
//   rejoin <id>     hangs up, starts the group call again, joins                   -> volume <the room's volume of id>
//   left            waits up to 20 s for the call to end                           -> left | in call
//   ring <id>       waits up to 15 s for the speaking ring on the tile of id        -> ring | no ring
//   quiet <id>      the tile of id shows the microphone off and no ring for 3 s     -> quiet | ring | mic on
//   muted           waits up to 10 s for the own microphone to show off             -> <button look>|<notice>
//   unmute          clicks "Включить" on the notice                                 -> <button look>|<notice>
//   tile <key> <what>  waits up to 20 s for the tile to show "screen", "camera" or "nothing" -> what it shows
//   answer          waits for a direct call's ring and accepts it                  -> joined | no ring | not joined
void serveGroupPeer()
{
    const LocalApp::ChannelMaker channel = peerChannel();
    if (!channel) {
        peerSay("failed cert");
        return;
    }
    rtc::useTestSources(true);
    LocalApp app(channel);
    if (!app.window() || !signIn(app, peerAccount())) {
        peerSay("failed sign-in");
        return;
    }
    // The call window keeps volumes in the process's own store, a file the three apps share.
    storage::PrefsStore::instance().remove(kVolumeKey);
    app::registerCallWindows(app.facility(), channel);
    app::MainCallWiring wiring(app.facility(), kQuiet);
    wiring.attach(app.appState(), [&app] { return app.auth().token(); });
    state::CallSignals *calls = app.appState().calls();
    const CallView call(app.facility());
    peerSay("ready");
    servePeerCommands([&](const std::string &line) {
        const QString command = QString::fromStdString(line);
        const QString verb = command.section(u' ', 0, 0);
        const QString arg = command.section(u' ', 1);
        if (verb == QLatin1String("join")) {
            if (!QTest::qWaitFor([&] { return calls->ringing(); }, 15000)) {
                peerSay("no ring");
                return;
            }
            calls->acceptIncoming();
            peerSay(call.joinFromLobby() ? "joined" : "not joined");
        } else if (verb == QLatin1String("ring")) {
            peerSay(awaitRing(call, arg).toStdString());
        } else if (verb == QLatin1String("quiet")) {
            peerSay(watchQuiet(call, arg).toStdString());
        } else if (verb == QLatin1String("muted")) {
            (void)QTest::qWaitFor([&] { return ownMicShown(call).startsWith(QStringLiteral("off|")); }, 10000);
            peerSay(ownMicShown(call).toStdString());
        } else if (verb == QLatin1String("unmute")) {
            if (!call.clickNamed(QStringLiteral("bannerEnable"))) {
                peerSay("no button");
                return;
            }
            (void)QTest::qWaitFor([&] { return ownMicShown(call).startsWith(QStringLiteral("normal|")); }, 10000);
            peerSay(ownMicShown(call).toStdString());
        } else if (verb == QLatin1String("call")) {
            calls->startCall(kGroup, false);
            peerSay(call.joinFromLobby() ? "joined" : "not joined");
        } else if (verb == QLatin1String("plate")) {
            if (app.appState().nav()->active() != kGroup && !app.openChat(kGroup)) {
                peerSay("no chat");
                return;
            }
            peerSay(awaitPlate(app, arg.toInt()).toStdString());
        } else if (verb == QLatin1String("layout")) {
            (void)QTest::qWaitFor([&] { return layoutText(call).startsWith(arg); }, 20000);
            peerSay(layoutText(call).toStdString());
        } else if (verb == QLatin1String("volume")) {
            peerSay(setVolumeInPanel(call, arg).toStdString());
        } else if (verb == QLatin1String("rejoin")) {
            const bool hungUp = call.clickControl(QStringLiteral("hangup"))
                && QTest::qWaitFor([&] { return !calls->inCall() && !call.view(); }, 15000);
            if (!hungUp) {
                peerSay("still in call");
                return;
            }
            calls->startCall(kGroup, false);
            if (!call.joinFromLobby() || !QTest::qWaitFor([&] { return call.hasParticipant(arg); }, 15000)) {
                peerSay("not joined");
                return;
            }
            // The stored volume is laid on the participant as they show up in the room.
            (void)QTest::qWaitFor([&] { return call.room() && call.room()->volumeOf(arg) != 1.0; }, 5000);
            peerSay("volume " + QString::number(call.room() ? call.room()->volumeOf(arg) : -1, 'f', 2).toStdString());
        } else if (verb == QLatin1String("tile")) {
            peerSay(awaitPicture(call, arg.section(u' ', 0, 0), arg.section(u' ', 1)).toStdString());
        } else if (verb == QLatin1String("answer")) {
            // A direct call's ring, accepted: its window has no lobby and goes straight into the room.
            if (!QTest::qWaitFor([&] { return calls->ringing(); }, 15000)) {
                peerSay("no ring");
                return;
            }
            calls->acceptIncoming();
            peerSay(
                call.view(15000) && QTest::qWaitFor([&] { return call.connected(); }, 20000) ? "joined" : "not joined");
        } else if (verb == QLatin1String("left")) {
            const bool left = QTest::qWaitFor(
                [&] { return !calls->call() || calls->call()->phase == QLatin1String("ended"); }, 20000);
            peerSay(left ? "left" : "in call");
        } else {
            peerSay("failed unknown");
        }
    });
}

} // namespace

TEST(GroupCallPeer, DISABLED_Serve)
{
    serveGroupPeer();
}

TEST(GroupCallLocal, ThreeJoinShareTheScreenKeepAVolumeAndAnAdminRemovesOne)
{
    if (const QString why = testsupport::LocalRoomService::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!realRoomClient())
        GTEST_SKIP() << "the room client is the stand-in that cannot connect";
    if (!testsupport::XvfbDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed";

    // Anna shares the screen of a display of the test's own; every microphone is a tone.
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
    Peer boris;
    Peer vera;
    ASSERT_TRUE(boris.start(service, kBoris, kPeerFilter));
    ASSERT_TRUE(vera.start(service, kVera, kPeerFilter));

    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    app::registerCallWindows(anna.facility(), [&service] { return service.channel(); });
    app::MainCallWiring annaCalls(anna.facility(), kQuiet);
    annaCalls.attach(anna.appState(), [&anna] { return anna.auth().token(); });
    const CallView call(anna.facility());

    // Anna starts the call in the group; its plate says it is ringing out until her room connects.
    // Opening the chat loads Anna's role in it, which the call window takes for its admin entries.
    ASSERT_TRUE(anna.openChat(kGroup));
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().calls()->amChatAdmin(kGroup); }, 10000));
    anna.appState().calls()->startCall(kGroup, false);
    QQuickView *callWindow = call.view(15000);
    ASSERT_TRUE(callWindow);
    // What the call window's views warn about from here on.
    QStringList callWarnings;
    QObject::connect(callWindow->engine(), &QQmlEngine::warnings, callWindow, [&](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors)
            callWarnings << error.toString();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return plateText(anna).startsWith(QStringLiteral("Вызов…")); }, 5000))
        << plateText(anna).toStdString();
    ASSERT_TRUE(call.joinFromLobby());
    boris.send(QStringLiteral("join"));
    vera.send(QStringLiteral("join"));
    ASSERT_EQ(boris.answer(45000), QStringLiteral("joined"));
    ASSERT_EQ(vera.answer(45000), QStringLiteral("joined"));

    // Every plate in the group chat says the call runs with three people, and Anna's grid has three tiles.
    EXPECT_EQ(awaitPlate(anna, 3), QStringLiteral("Идёт звонок|3 участника"));
    EXPECT_EQ(boris.ask(QStringLiteral("plate 3"), 30000), QStringLiteral("Идёт звонок|3 участника"));
    EXPECT_EQ(vera.ask(QStringLiteral("plate 3"), 30000), QStringLiteral("Идёт звонок|3 участника"));
    EXPECT_TRUE(call.find(QStringLiteral("tile_cam:u2"), 10000));
    EXPECT_TRUE(call.find(QStringLiteral("tile_cam:u3"), 10000));
    EXPECT_EQ(layoutText(call), QStringLiteral("grid"));

    // Anna shares her screen through the picker: the others focus on it, and go back to the grid when it stops.
    ASSERT_TRUE(call.clickControl(QStringLiteral("share")));
    QQuickItem *card = call.find(QStringLiteral("shareCard_screen:0"), 15000);
    ASSERT_TRUE(card);
    ASSERT_TRUE(call.click(card));
    EXPECT_TRUE(QTest::qWaitFor([&] { return call.screen() && call.screen()->sharing(); }, 15000));
    EXPECT_FALSE(call.find(QStringLiteral("shareSourcePicker"), 0));
    boris.send(QStringLiteral("layout focus"));
    vera.send(QStringLiteral("layout focus"));
    EXPECT_EQ(boris.answer(30000), QStringLiteral("focus screen:u1"));
    EXPECT_EQ(vera.answer(30000), QStringLiteral("focus screen:u1"));
    ASSERT_TRUE(call.clickControl(QStringLiteral("share")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return call.screen() && !call.screen()->sharing(); }, 10000));
    boris.send(QStringLiteral("layout grid"));
    vera.send(QStringLiteral("layout grid"));
    EXPECT_EQ(boris.answer(30000), QStringLiteral("grid"));
    EXPECT_EQ(vera.answer(30000), QStringLiteral("grid"));

    // Boris turns Vera down to 50 %; it is stored, and his next call in the group starts with it.
    EXPECT_EQ(boris.ask(QStringLiteral("volume u3")), QStringLiteral("stored 0.50 50%"));
    EXPECT_EQ(boris.ask(QStringLiteral("rejoin u3"), 60000), QStringLiteral("volume 0.50"));

    // Anna removes Vera: the first step only asks, the second removes her through the room service.
    ASSERT_TRUE(call.click(call.find(QStringLiteral("tile_cam:u3")), Qt::RightButton));
    ASSERT_TRUE(call.click(call.findLabel([](const QString &t) { return t == QStringLiteral("Удалить из звонка"); })));
    QQuickItem *confirm = call.findLabel([](const QString &t) {
        return t.startsWith(QStringLiteral("Удалить ")) && t != QStringLiteral("Удалить из звонка");
    });
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(call.findLabel([](const QString &t) { return t == QStringLiteral("Отмена"); }, 0));
    EXPECT_TRUE(call.hasParticipant(kVeraId));
    ASSERT_TRUE(call.click(confirm));
    EXPECT_EQ(vera.ask(QStringLiteral("left"), 30000), QStringLiteral("left"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !call.hasParticipant(kVeraId); }, 10000));
    EXPECT_TRUE(call.connected());
    EXPECT_TRUE(call.hasParticipant(QStringLiteral("u2")));

    // The participants panel's invite row opens the people picker in Anna's main window.
    if (!call.find(QStringLiteral("callParticipantsPanel"), 0))
        ASSERT_TRUE(call.clickControl(QStringLiteral("people")));
    ASSERT_TRUE(call.clickNamed(QStringLiteral("participantsInvite")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return anna.appState().calls()->callInviteOpen(); }, 5000));
    EXPECT_TRUE(anna.find(QStringLiteral("callInvitePicker")));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(callWarnings.isEmpty()) << callWarnings.join(u'\n').toStdString();
}

TEST(GroupCallLocal, AnOwnerWhoAnswersTheRingWithoutOpeningTheGroupGetsTheAdminEntries)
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
    Peer boris;
    ASSERT_TRUE(boris.start(service, kBoris, kPeerFilter));

    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    app::registerCallWindows(anna.facility(), [&service] { return service.channel(); });
    app::MainCallWiring annaCalls(anna.facility(), kQuiet);
    annaCalls.attach(anna.appState(), [&anna] { return anna.auth().token(); });
    const CallView call(anna.facility());
    // Anna owns the group but has not opened it: her role in it is not known yet.
    ASSERT_NE(anna.appState().nav()->active(), kGroup);
    ASSERT_FALSE(anna.appState().calls()->amChatAdmin(kGroup));

    ASSERT_EQ(boris.ask(QStringLiteral("call"), 45000), QStringLiteral("joined"));
    // She accepts in the incoming window and joins from her lobby.
    QQuickView *incoming = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (quint64 id : anna.facility().windowIds()) {
                app::WindowHost *window = anna.facility().routedKind(id) == app::WindowKind::Incoming
                    ? anna.facility().window(id)
                    : nullptr;
                QQuickView *v = window ? window->view() : nullptr;
                if (v && v->isVisible() && findVisibleItem(v->contentItem(), QStringLiteral("incoming_accept")))
                    incoming = v;
            }
            return incoming != nullptr;
        },
        15000));
    QQuickItem *accept = findVisibleItem(incoming->contentItem(), QStringLiteral("incoming_accept"));
    QTest::mouseClick(incoming, Qt::LeftButton, {}, accept->mapToScene(QPointF(26, 26)).toPoint());
    ASSERT_TRUE(call.joinFromLobby());
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.hasParticipant(QStringLiteral("u2")); }, 15000));

    // The role loads as the call opens and reaches the call window: Boris's tile menu has the owner's entries.
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.host() && call.host()->admin(); }, 10000));
    ASSERT_TRUE(call.click(call.find(QStringLiteral("tile_cam:u2")), Qt::RightButton));
    EXPECT_TRUE(call.findLabel([](const QString &t) { return t == QStringLiteral("Выключить микрофон"); }));
    EXPECT_TRUE(call.findLabel([](const QString &t) { return t == QStringLiteral("Удалить из звонка"); }, 0));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

namespace {

// The loudest sample of each remote track this process played, over a stretch of time.
class Loudness
{
public:
    Loudness()
    {
        rtc::setAudioTap([this](const QString &sid, const int16_t *samples, int count) {
            std::lock_guard lock(m_mutex);
            int &peak = m_peak[sid];
            for (int i = 0; i < count; ++i)
                peak = std::max(peak, std::abs(int(samples[i])));
        });
    }
    ~Loudness() { rtc::setAudioTap({}); }
    int peakOver(const QString &sid, int ms)
    {
        {
            std::lock_guard lock(m_mutex);
            m_peak[sid] = 0;
        }
        QTest::qWait(ms);
        std::lock_guard lock(m_mutex);
        return m_peak[sid];
    }

private:
    std::mutex m_mutex;
    std::map<QString, int> m_peak;
};

// Anna (the group's owner, in this process), Boris and Vera in the group's call; every microphone is a tone.
class GroupCallOfThree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = testsupport::LocalRoomService::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (!realRoomClient())
            GTEST_SKIP() << "the room client is the stand-in that cannot connect";
        rtc::useTestSources(true);
        ASSERT_TRUE(m_room.start()) << m_room.error().toStdString();
        pointServiceAtRoom(m_room);
        ASSERT_TRUE(m_service.startSeeded());
        ASSERT_TRUE(m_boris.start(m_service, kBoris, kPeerFilter));
        ASSERT_TRUE(m_vera.start(m_service, kVera, kPeerFilter));
        m_anna = std::make_unique<LocalApp>(m_service);
        ASSERT_TRUE(m_anna->signInDirect(kAnna));
        app::registerCallWindows(m_anna->facility(), [this] { return m_service.channel(); });
        m_wiring = std::make_unique<app::MainCallWiring>(m_anna->facility(), kQuiet);
        m_wiring->attach(m_anna->appState(), [this] { return m_anna->auth().token(); });
        m_call = std::make_unique<CallView>(m_anna->facility());
        ASSERT_TRUE(m_anna->openChat(kGroup));
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_anna->appState().calls()->amChatAdmin(kGroup); }, 10000));
        m_anna->appState().calls()->startCall(kGroup, false);
        ASSERT_TRUE(m_call->joinFromLobby());
        m_boris.send(QStringLiteral("join"));
        m_vera.send(QStringLiteral("join"));
        ASSERT_EQ(m_boris.answer(45000), QStringLiteral("joined"));
        ASSERT_EQ(m_vera.answer(45000), QStringLiteral("joined"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_call->hasParticipant(QStringLiteral("u2")) && m_call->hasParticipant(kVeraId); }, 15000));
    }

    // The publication of someone's microphone in Anna's room.
    rtc::TrackPublication *micOf(const QString &identity) const
    {
        calls::LiveKitRoom *room = m_call->room();
        for (rtc::Participant *p : room ? room->participants() : QList<rtc::Participant *>()) {
            if (p->identity() == identity && !p->audioPublications().isEmpty())
                return p->audioPublications().first();
        }
        return nullptr;
    }

    testsupport::LocalRoomService m_room;
    LocalService m_service;
    Peer m_boris;
    Peer m_vera;
    std::unique_ptr<LocalApp> m_anna;
    std::unique_ptr<app::MainCallWiring> m_wiring;
    std::unique_ptr<CallView> m_call;
};

} // namespace

TEST_F(GroupCallOfThree, AnAdminTurnsOffAMicrophoneAndNoneOfItsSoundReachesTheOthers)
{
    Loudness heard;
    // Vera's tone shows her ring at Anna and Boris, and Anna hears it.
    EXPECT_EQ(awaitRing(*m_call, kVeraId).toStdString(), "ring");
    EXPECT_EQ(m_boris.ask(QStringLiteral("ring u3"), 30000).toStdString(), "ring");
    ASSERT_TRUE(QTest::qWaitFor([&] { return micOf(kVeraId) != nullptr; }, 10000));
    const QString sid = micOf(kVeraId)->sid();
    EXPECT_GT(heard.peakOver(sid, 1000), 3000);

    // Anna turns Vera's microphone off from the menu of her tile.
    ASSERT_TRUE(m_call->click(m_call->find(QStringLiteral("tile_cam:u3")), Qt::RightButton));
    ASSERT_TRUE(
        m_call->click(m_call->findLabel([](const QString &t) { return t == QStringLiteral("Выключить микрофон"); })));
    EXPECT_TRUE(m_service.waitForLines(QStringLiteral("CallService/MuteParticipant user=u1 status=0"), 1));

    // Vera's window shows her microphone off and tells her who turned it off.
    EXPECT_EQ(m_vera.ask(QStringLiteral("muted"), 20000).toStdString(), "off|Администратор выключил ваш микрофон.");
    // Anna and Boris see her microphone off and no ring; her track is muted and nothing of it plays.
    EXPECT_EQ(watchQuiet(*m_call, kVeraId).toStdString(), "quiet");
    EXPECT_EQ(m_boris.ask(QStringLiteral("quiet u3"), 30000).toStdString(), "quiet");
    ASSERT_TRUE(micOf(kVeraId));
    EXPECT_TRUE(micOf(kVeraId)->muted());
    EXPECT_LT(heard.peakOver(sid, 1000), 300);

    // She turns it on again from the notice, and is heard again.
    EXPECT_EQ(m_vera.ask(QStringLiteral("unmute"), 20000).toStdString(), "normal|");
    EXPECT_EQ(awaitRing(*m_call, kVeraId).toStdString(), "ring");
    EXPECT_GT(heard.peakOver(sid, 1000), 3000);
    EXPECT_TRUE(m_anna->warnings().isEmpty()) << m_anna->warnings().join(u'\n').toStdString();
}

TEST_F(GroupCallOfThree, AfterTheRoomServiceRestartsEveryWindowShowsTheOthersSpeaking)
{
    EXPECT_EQ(awaitRing(*m_call, QStringLiteral("u2")).toStdString(), "ring");
    EXPECT_EQ(awaitRing(*m_call, kVeraId).toStdString(), "ring");

    // Vera's app comes back a moment after the others, who already speak in the new room by then.
    m_vera.pause();
    m_room.kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_call->room() && m_call->room()->reconnecting(); }, 20000));
    ASSERT_TRUE(m_room.start()) << m_room.error().toStdString();
    const bool borisBack = QTest::qWaitFor(
        [&] {
            return m_call->room() && !m_call->room()->reconnecting() && m_call->hasParticipant(QStringLiteral("u2"));
        },
        20000);
    const QString borisRing = awaitRing(*m_call, QStringLiteral("u2"));
    m_vera.resume();
    ASSERT_TRUE(borisBack);
    EXPECT_EQ(borisRing.toStdString(), "ring");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_call->hasParticipant(kVeraId); }, 20000));

    // Each window shows both others speaking in the new room, whoever came back first.
    EXPECT_EQ(awaitRing(*m_call, QStringLiteral("u2")).toStdString(), "ring");
    EXPECT_EQ(awaitRing(*m_call, kVeraId).toStdString(), "ring");
    EXPECT_EQ(m_boris.ask(QStringLiteral("ring u1"), 30000).toStdString(), "ring");
    EXPECT_EQ(m_boris.ask(QStringLiteral("ring u3"), 30000).toStdString(), "ring");
    EXPECT_EQ(m_vera.ask(QStringLiteral("ring u1"), 30000).toStdString(), "ring");
    EXPECT_EQ(m_vera.ask(QStringLiteral("ring u2"), 30000).toStdString(), "ring");
    EXPECT_TRUE(m_anna->warnings().isEmpty()) << m_anna->warnings().join(u'\n').toStdString();
}

// Anna's camera and screen share in every order: each reaches Boris on its own tile and goes on its own.
TEST(GroupCallLocal, CameraAndScreenShareReachTheOtherEachOnItsOwnTileInAnyOrder)
{
    if (const QString why = testsupport::LocalRoomService::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!realRoomClient())
        GTEST_SKIP() << "the room client is the stand-in that cannot connect";
    if (!testsupport::XvfbDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed";

    // The shared display is one colour; the camera is the test pattern on a field of another.
    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.start({QStringLiteral("1280x720x24")}));
    ASSERT_TRUE(display.window(QStringLiteral("Desk"), QRect(0, 0, 1280, 720), kScreenColour));
    const xcb_window_t notes = display.window(QStringLiteral("Notes"), QRect(200, 200, 300, 200), 0x00FF00);
    ASSERT_TRUE(notes);
    qputenv("DISPLAY", display.name().toLatin1());
    rtc::useTestSources(true);
    testsupport::LocalRoomService room;
    ASSERT_TRUE(room.start()) << room.error().toStdString();
    pointServiceAtRoom(room);
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    Peer boris;
    ASSERT_TRUE(boris.start(service, kBoris, kPeerFilter));

    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    app::registerCallWindows(anna.facility(), [&service] { return service.channel(); });
    app::MainCallWiring annaCalls(anna.facility(), kQuiet);
    annaCalls.attach(anna.appState(), [&anna] { return anna.auth().token(); });
    const CallView call(anna.facility());
    anna.appState().calls()->startCall(kGroup, false);
    ASSERT_TRUE(call.joinFromLobby());
    boris.send(QStringLiteral("join"));
    ASSERT_EQ(boris.answer(45000), QStringLiteral("joined"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.hasParticipant(QStringLiteral("u2")); }, 15000));

    const auto share = [&] {
        if (!call.clickControl(QStringLiteral("share")))
            return false;
        QQuickItem *card = call.find(QStringLiteral("shareCard_screen:0"), 15000);
        return card && call.click(card)
            && QTest::qWaitFor([&] { return call.screen() && call.screen()->sharing(); }, 15000);
    };
    const auto camera = [&](bool on) {
        return call.clickControl(QStringLiteral("camera"))
            && QTest::qWaitFor([&] { return call.screen() && call.screen()->camOn() == on; }, 15000);
    };
    const auto seen = [&](const char *tile, const char *what) {
        return boris.ask(QStringLiteral("tile %1 %2").arg(QLatin1String(tile), QLatin1String(what)), 30000)
            .toStdString();
    };

    // Camera first, then the share: the camera stays on its tile and the share shows the screen.
    ASSERT_TRUE(camera(true));
    EXPECT_EQ(seen("cam:u1", "camera"), "camera");
    ASSERT_TRUE(share());
    EXPECT_EQ(seen("screen:u1", "screen"), "screen");
    EXPECT_EQ(seen("cam:u1", "camera"), "camera");
    // The camera off while sharing: the share goes on.
    ASSERT_TRUE(camera(false));
    EXPECT_EQ(seen("cam:u1", "nothing"), "nothing");
    EXPECT_EQ(seen("screen:u1", "screen"), "screen");
    // The share stopped and started again reaches him again; the camera back on joins it.
    ASSERT_TRUE(call.clickControl(QStringLiteral("share")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.screen() && !call.screen()->sharing(); }, 10000));
    ASSERT_TRUE(share());
    EXPECT_EQ(seen("screen:u1", "screen"), "screen");
    ASSERT_TRUE(camera(true));
    EXPECT_EQ(seen("cam:u1", "camera"), "camera");
    EXPECT_EQ(seen("screen:u1", "screen"), "screen");
    EXPECT_FALSE(call.find(QStringLiteral("mediaErrorBanner"), 0));

    // A window that closes before it is picked: the picker stays open and says why.
    ASSERT_TRUE(call.clickControl(QStringLiteral("share")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.screen() && !call.screen()->sharing(); }, 10000));
    ASSERT_TRUE(call.clickControl(QStringLiteral("share")));
    ASSERT_TRUE(call.clickNamed(QStringLiteral("shareTab_apps"), 15000));
    QQuickItem *notesCard = call.find(QStringLiteral("shareCard_window:%1").arg(notes), 15000);
    ASSERT_TRUE(notesCard);
    display.destroy(notes);
    ASSERT_TRUE(call.click(notesCard));
    QQuickItem *why = call.find(QStringLiteral("shareErrorText"), 15000);
    ASSERT_TRUE(why);
    EXPECT_EQ(
        why->property("text").toString().toStdString(), "Не удалось начать демонстрацию: источник больше недоступен");
    EXPECT_TRUE(call.find(QStringLiteral("shareSourcePicker"), 0));
    EXPECT_FALSE(call.screen()->sharing());
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// A direct call with Anna's camera and screen share both on: the room service dies and comes back, and both
// windows show both pictures again, Boris her camera and her screen, Anna her own previews of each, with her
// bar still showing both on and nothing said to be lost.
TEST(GroupCallLocal, InADirectCallCameraAndShareBothComeBackAfterTheRoomServiceRestarts)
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
    qputenv("DISPLAY", display.name().toLatin1());
    rtc::useTestSources(true);
    testsupport::LocalRoomService room;
    ASSERT_TRUE(room.start()) << room.error().toStdString();
    pointServiceAtRoom(room);
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    Peer boris;
    ASSERT_TRUE(boris.start(service, kBoris, kPeerFilter));

    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    app::registerCallWindows(anna.facility(), [&service] { return service.channel(); });
    app::MainCallWiring annaCalls(anna.facility(), kQuiet);
    annaCalls.attach(anna.appState(), [&anna] { return anna.auth().token(); });
    const CallView call(anna.facility());
    anna.appState().calls()->startCall(kAnnaBorisChat, false);
    boris.send(QStringLiteral("answer"));
    ASSERT_EQ(boris.answer(45000), QStringLiteral("joined"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.connected() && call.hasParticipant(QStringLiteral("u2")); }, 20000));

    ASSERT_TRUE(call.clickControl(QStringLiteral("camera")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.screen() && call.screen()->camOn(); }, 15000));
    ASSERT_TRUE(call.clickControl(QStringLiteral("share")));
    QQuickItem *card = call.find(QStringLiteral("shareCard_screen:0"), 15000);
    ASSERT_TRUE(card && call.click(card));
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.screen() && call.screen()->sharing(); }, 15000));
    const auto borisSees = [&](const char *tile, const char *what) {
        return boris.ask(QStringLiteral("tile %1 %2").arg(QLatin1String(tile), QLatin1String(what)), 30000)
            .toStdString();
    };
    const auto expectBothPictures = [&] {
        EXPECT_EQ(borisSees("cam:u1", "camera"), "camera");
        EXPECT_EQ(borisSees("screen:u1", "screen"), "screen");
        EXPECT_EQ(awaitPicture(call, QStringLiteral("cam:u1"), QStringLiteral("camera")).toStdString(), "camera");
        EXPECT_EQ(awaitPicture(call, QStringLiteral("screen:u1"), QStringLiteral("screen")).toStdString(), "screen");
    };
    expectBothPictures();

    room.kill();
    ASSERT_TRUE(QTest::qWaitFor([&] { return call.room() && call.room()->reconnecting(); }, 20000));
    ASSERT_TRUE(room.start()) << room.error().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return call.room() && !call.room()->reconnecting() && call.hasParticipant(QStringLiteral("u2")); },
        30000));
    {
        SCOPED_TRACE("after the restart");
        expectBothPictures();
    }
    EXPECT_TRUE(call.screen()->camOn());
    EXPECT_TRUE(call.screen()->sharing());
    EXPECT_FALSE(call.find(QStringLiteral("mediaErrorBanner"), 0));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
