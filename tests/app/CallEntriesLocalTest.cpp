// The main window's controls that start a call, clicked as a user would at 1180×760 against the local service
// and the local room service: the chat header's handset and camera, the profile's "Позвонить" and "Видео", and
// the chat menu's "Позвонить", which opens the chat first. Each opens Anna's call window for that kind of call,
// and Boris's app, in a process of its own, shows the incoming call of that kind. A call also rides out the room
// service dying and coming back, and ends once it stays gone.
#include "AppPeer.h"
#include "LocalAppHarness.h"
#include "RealRoomClient.h"

#include "app/CallWindows.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "services/rtc/RoomBackend.h"
#include "services/rtc/RtcTesting.h"
#include "state/AppState.h"
#include "state/auth/AuthController.h"
#include "state/calls/CallSignals.h"
#include "state/navigation/NavigationState.h"
#include "support/LocalRoomService.h"
#include "support/QmlHarness.h"
#include "support/SpinUntil.h"
#include "widgets/Access.h"

#include <QAccessible>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace apptest;

namespace {

constexpr auto kPeerFilter = "CallEntriesPeer.DISABLED_Serve";
const calls::CallSounds::Options kQuiet{nullptr, QStringLiteral("null"), {}};

// The shown window of that kind holding a visible item of that name, or none.
QQuickView *shownWindow(app::WindowFacility &facility, app::WindowKind kind, const QString &holding)
{
    for (quint64 id : facility.windowIds()) {
        app::WindowHost *window = facility.routedKind(id) == kind ? facility.window(id) : nullptr;
        QQuickView *view = window ? window->view() : nullptr;
        if (view && view->isVisible() && (holding.isEmpty() || findVisibleItem(view->contentItem(), holding)))
            return view;
    }
    return nullptr;
}

QString textIn(QQuickView *view, const QString &objectName)
{
    QQuickItem *item = view ? findVisibleItem(view->contentItem(), objectName) : nullptr;
    return item ? item->property("text").toString() : QString();
}

// Boris's app in a second process, with its call windows:
//   ring     waits up to 15 s for the incoming-call window, declines it   -> <caller>|<kind line> | no ring
//   answer   the same, but accepts it                                      -> accepted | no ring
//   call     calls Anna                                                    -> calling
//   ended    waits up to 15 s for his call to be over                      -> ended | still
void serveCallEntriesPeer()
{
    const LocalApp::ChannelMaker channel = peerChannel();
    if (!channel) {
        peerSay("failed cert");
        return;
    }
    LocalApp boris(channel);
    if (!boris.window() || !boris.signInDirect(peerAccount())) {
        peerSay("failed sign-in");
        return;
    }
    app::registerCallWindows(boris.facility(), channel);
    app::MainCallWiring wiring(boris.facility(), kQuiet);
    wiring.attach(boris.appState(), [&boris] { return boris.auth().token(); });
    peerSay("ready");
    servePeerCommands([&](const std::string &line) {
        state::CallSignals *calls = boris.appState().calls();
        if (line == "call") {
            calls->startCall(kAnnaBorisChat, false);
            peerSay("calling");
            return;
        }
        if (line == "ended") {
            peerSay(QTest::qWaitFor([&] { return !calls->inCall(); }, 15000) ? "ended" : "still");
            return;
        }
        if (line != "ring" && line != "answer") {
            peerSay("failed unknown");
            return;
        }
        QQuickView *incoming = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                incoming = shownWindow(boris.facility(), app::WindowKind::Incoming, QStringLiteral("incoming_decline"));
                return incoming && !textIn(incoming, QStringLiteral("incomingName")).isEmpty();
            },
            15000);
        if (!shown) {
            peerSay("no ring");
            return;
        }
        const QString seen = textIn(incoming, QStringLiteral("incomingName")) + u'|'
            + textIn(incoming, QStringLiteral("incomingKind"));
        QQuickItem *button = findVisibleItem(incoming->contentItem(),
            line == "answer" ? QStringLiteral("incoming_accept") : QStringLiteral("incoming_decline"));
        if (!button) {
            peerSay("no ring");
            return;
        }
        QTest::mouseClick(incoming, Qt::LeftButton, {},
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        peerSay(line == "answer" ? std::string("accepted") : seen.toStdString());
    });
}

} // namespace

TEST(CallEntriesPeer, DISABLED_Serve)
{
    serveCallEntriesPeer();
}

namespace {

const QString kVoiceRing = QStringLiteral("Анна Смирнова|Входящий звонок…");
const QString kVideoRing = QStringLiteral("Анна Смирнова|Входящий видеозвонок…");

class CallEntriesLocal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const QString why = testsupport::LocalRoomService::unavailableReason(); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (!realRoomClient())
            GTEST_SKIP() << "the room client is the stand-in that cannot connect";
        rtc::useTestSources(true);
        ASSERT_TRUE(room.start()) << room.error().toStdString();
        pointServiceAtRoom(room);
        ASSERT_TRUE(service.startSeeded());
        ASSERT_TRUE(boris.start(service, kBoris, kPeerFilter));
        anna = std::make_unique<LocalApp>(service);
        mediaAtSignInCard = libraryMapped(QStringLiteral("libservices_rtc_gst.so"))
            || libraryMapped(QStringLiteral("libgstreamer-1.0.so"));
        ASSERT_TRUE(anna->signInDirect(kAnna));
        app::registerCallWindows(anna->facility(), [this] { return service.channel(); });
        annaCalls = std::make_unique<app::MainCallWiring>(anna->facility(), kQuiet);
        annaCalls->attach(anna->appState(), [this] { return anna->auth().token(); });
    }
    void TearDown() override
    {
        if (anna) {
            EXPECT_TRUE(anna->warnings().isEmpty()) << anna->warnings().join(u'\n').toStdString();
        }
    }

    // Anna's call once its window shows: "voice <chat>" or "video <chat>"; "no call window" otherwise.
    QString annaCall() const
    {
        const bool shown = QTest::qWaitFor(
            [&] { return shownWindow(anna->facility(), app::WindowKind::CallWindow, {}) != nullptr; }, 10000);
        const auto &call = anna->appState().calls()->call();
        if (!shown || !call)
            return QStringLiteral("no call window");
        return (call->video ? QStringLiteral("video ") : QStringLiteral("voice ")) + call->chatId;
    }
    // Opens Boris's profile from the header of the chat with him.
    bool openBorisProfile() const
    {
        return anna->openChat(kAnnaBorisChat) && anna->clickNamed(QStringLiteral("headerTitle"))
            && anna->find(QStringLiteral("callButton")) != nullptr;
    }

    testsupport::LocalRoomService room;
    LocalService service;
    Peer boris;
    std::unique_ptr<LocalApp> anna;
    std::unique_ptr<app::MainCallWiring> annaCalls;
    bool mediaAtSignInCard = true;
};

} // namespace

TEST_F(CallEntriesLocal, HeaderHandsetStartsAVoiceCall)
{
    ASSERT_TRUE(anna->openChat(kAnnaBorisChat));
    ASSERT_TRUE(anna->clickNamed(QStringLiteral("headerCall")));
    EXPECT_EQ(annaCall(), QStringLiteral("voice ") + kAnnaBorisChat);
    EXPECT_EQ(boris.ask(QStringLiteral("ring"), 20000), kVoiceRing);
}

// The window starts on the sign-in card without the media library (GStreamer and what is under it), and the test
// windows do not open it after sign-in: the first call opens it and runs on it.
TEST_F(CallEntriesLocal, TheSignInCardLeavesTheMediaLibraryClosedAndTheFirstCallRunsOnIt)
{
    EXPECT_FALSE(mediaAtSignInCard);
    ASSERT_TRUE(anna->openChat(kAnnaBorisChat));
    EXPECT_FALSE(libraryMapped(QStringLiteral("libservices_rtc_gst.so"))); // this window does not preload
    ASSERT_TRUE(anna->clickNamed(QStringLiteral("headerCall")));
    EXPECT_EQ(annaCall(), QStringLiteral("voice ") + kAnnaBorisChat);
    EXPECT_EQ(boris.ask(QStringLiteral("ring"), 20000), kVoiceRing);
    EXPECT_TRUE(libraryMapped(QStringLiteral("libservices_rtc_gst.so")));
    EXPECT_TRUE(libraryMapped(QStringLiteral("libgstwebrtc-1.0.so")));
}

// The signed-in window's preload: it returns at once, the library opens on a thread of the pool, and the call finds
// the stack ready.
TEST_F(CallEntriesLocal, APreloadOpensTheMediaLibraryOffTheLoopAndTheCallRunsOnIt)
{
    rtc::preloadBackend();
    EXPECT_FALSE(rtc::backendLoaded()); // some 25 ms of mapping, not done by the time it returns
    EXPECT_TRUE(spinUntil([] { return rtc::backendLoaded(); }, 10000));
    EXPECT_TRUE(libraryMapped(QStringLiteral("libgstwebrtc-1.0.so")));
    ASSERT_TRUE(anna->openChat(kAnnaBorisChat));
    ASSERT_TRUE(anna->clickNamed(QStringLiteral("headerCall")));
    EXPECT_EQ(annaCall(), QStringLiteral("voice ") + kAnnaBorisChat);
    EXPECT_EQ(boris.ask(QStringLiteral("ring"), 20000), kVoiceRing);
}

TEST_F(CallEntriesLocal, HeaderCameraStartsAVideoCall)
{
    ASSERT_TRUE(anna->openChat(kAnnaBorisChat));
    ASSERT_TRUE(anna->clickNamed(QStringLiteral("headerVideo")));
    EXPECT_EQ(annaCall(), QStringLiteral("video ") + kAnnaBorisChat);
    EXPECT_EQ(boris.ask(QStringLiteral("ring"), 20000), kVideoRing);
}

TEST_F(CallEntriesLocal, ProfileCallClosesTheProfileAndStartsAVoiceCall)
{
    ASSERT_TRUE(openBorisProfile());
    ASSERT_TRUE(anna->clickNamed(QStringLiteral("callButton")));
    EXPECT_EQ(annaCall(), QStringLiteral("voice ") + kAnnaBorisChat);
    EXPECT_TRUE(anna->appState().nav()->modal().isEmpty());
    EXPECT_FALSE(anna->find(QStringLiteral("callButton"), 0));
    EXPECT_EQ(boris.ask(QStringLiteral("ring"), 20000), kVoiceRing);
}

TEST_F(CallEntriesLocal, ProfileVideoStartsAVideoCall)
{
    ASSERT_TRUE(openBorisProfile());
    ASSERT_TRUE(anna->clickNamed(QStringLiteral("videoButton")));
    EXPECT_EQ(annaCall(), QStringLiteral("video ") + kAnnaBorisChat);
    EXPECT_EQ(boris.ask(QStringLiteral("ring"), 20000), kVideoRing);
}

// From the list, with no chat open: the chat opens in the window, then the voice call starts.
TEST_F(CallEntriesLocal, ChatMenuCallOpensTheChatAndStartsAVoiceCall)
{
    QQuickItem *row = anna->find(QStringLiteral("chatRow_") + kAnnaBorisChat);
    ASSERT_TRUE(row);
    ASSERT_TRUE(anna->appState().nav()->active().isEmpty());
    QTest::mouseClick(anna->window(), Qt::RightButton, {}, anna->centreOf(row));
    ASSERT_TRUE(anna->clickNamed(QStringLiteral("ctx_call")));
    EXPECT_EQ(annaCall(), QStringLiteral("voice ") + kAnnaBorisChat);
    EXPECT_EQ(anna->appState().nav()->active(), kAnnaBorisChat);
    QQuickItem *name = anna->find(QStringLiteral("headerName"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Борис Ковалёв"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna->find(QStringLiteral("contextMenu"), 0); }, 3000));
    EXPECT_EQ(boris.ask(QStringLiteral("ring"), 20000), kVoiceRing);
}

// The room service dies mid-call: Anna's call window says it is reconnecting, the call goes on once the service is
// back, and when it stays gone the room client's tries run out and the call ends.
TEST_F(CallEntriesLocal, ACallRidesOutTheRoomServiceDroppingAndEndsWhenItStaysGone)
{
    ASSERT_TRUE(anna->openChat(kAnnaBorisChat));
    ASSERT_TRUE(anna->clickNamed(QStringLiteral("headerCall")));
    ASSERT_EQ(annaCall(), QStringLiteral("voice ") + kAnnaBorisChat);
    ASSERT_EQ(boris.ask(QStringLiteral("answer"), 20000), QStringLiteral("accepted"));
    state::CallSignals *calls = anna->appState().calls();
    const auto borisThere = [&] {
        const auto &call = calls->call();
        return call && std::any_of(call->participants.begin(), call->participants.end(), [](const auto &p) {
            return p.id != QLatin1String("me");
        });
    };
    ASSERT_TRUE(QTest::qWaitFor(borisThere, 15000));
    const auto reconnecting = [&] {
        return shownWindow(anna->facility(), app::WindowKind::CallWindow, QStringLiteral("reconnectOverlay"))
            != nullptr;
    };
    EXPECT_FALSE(reconnecting());

    room.kill();
    EXPECT_TRUE(QTest::qWaitFor(reconnecting, 20000)) << "the room service is gone";
    ASSERT_TRUE(room.start()) << room.error().toStdString();
    const auto live = [&] {
        return shownWindow(anna->facility(), app::WindowKind::CallWindow, {}) && calls->call()
            && calls->call()->phase == QLatin1String("active") && borisThere();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reconnecting() && live(); }, 30000)) << "the room service is back";
    QTest::qWait(3000);
    EXPECT_TRUE(live()) << "the call goes on";

    room.kill();
    EXPECT_TRUE(QTest::qWaitFor(reconnecting, 20000)) << "gone again";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !calls->inCall(); }, 90000)) << "the tries ran out";
}

// Boris calls: Anna's incoming window opens with the keys on "Принять" (arrows go along its answers), Enter
// answers; in her call window Tab reaches "Завершить звонок" and Enter ends the call, for Boris too.
TEST_F(CallEntriesLocal, ARingIsAnsweredAndTheCallEndedWithKeysAlone)
{
    widgets::Access::activate();
    ASSERT_EQ(boris.ask(QStringLiteral("call")), QStringLiteral("calling"));
    QQuickView *incoming = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (
                incoming = shownWindow(anna->facility(), app::WindowKind::Incoming, QStringLiteral("incoming_accept")));
        },
        20000));
    incoming->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(incoming));
    const auto focusIn = [](QQuickView *view) {
        QQuickItem *item = view->activeFocusItem();
        return item ? item->objectName() : QString();
    };
    const auto nameIn = [](QQuickView *view) {
        QAccessibleInterface *node
            = view->activeFocusItem() ? QAccessible::queryAccessibleInterface(view->activeFocusItem()) : nullptr;
        return node ? node->text(QAccessible::Name) : QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return focusIn(incoming) == QLatin1String("incomingKey_accept"); }, 3000))
        << focusIn(incoming).toStdString();
    EXPECT_EQ(nameIn(incoming), QStringLiteral("Принять"));
    QTest::keyClick(incoming, Qt::Key_Left);
    EXPECT_EQ(focusIn(incoming), QStringLiteral("incomingKey_video"));
    EXPECT_EQ(nameIn(incoming), QStringLiteral("С видео"));
    QTest::keyClick(incoming, Qt::Key_Right);
    ASSERT_EQ(focusIn(incoming), QStringLiteral("incomingKey_accept"));
    QTest::keyClick(incoming, Qt::Key_Return);

    QQuickView *call = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return (call = shownWindow(anna->facility(), app::WindowKind::CallWindow, QStringLiteral("pill_hangup")));
        },
        15000));
    EXPECT_FALSE(anna->appState().calls()->call()->video);
    call->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(call));
    const auto onHangUp = [&] {
        QQuickItem *item = call->activeFocusItem();
        return item && item->parentItem() && item->parentItem()->objectName() == QLatin1String("pill_hangup");
    };
    for (int i = 0; i < 30 && !onHangUp(); ++i) {
        QTest::keyClick(call, Qt::Key_Tab);
        ASSERT_TRUE(call->activeFocusItem() && call->activeFocusItem()->isVisible())
            << "the focus went to nothing shown";
    }
    ASSERT_TRUE(onHangUp()) << focusIn(call).toStdString();
    EXPECT_EQ(nameIn(call), QStringLiteral("Завершить звонок"));
    QTest::keyClick(call, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna->appState().calls()->inCall(); }, 10000));
    EXPECT_EQ(boris.ask(QStringLiteral("ended"), 20000), QStringLiteral("ended"));
}
