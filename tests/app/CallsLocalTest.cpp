// A call between two people on this machine, through the real app windows, the local service and the local
// room service: Anna calls Boris, his incoming window rings, he accepts, both call windows show each other's
// tile within 3 s, Anna hangs up, and both chats show the call-log row with its duration. The test starts
// the local room service itself and hands its address and key pair to the local service, which signs the
// room tokens; it skips with the reason when Node.js or the real room client is missing.
#include "AppPeer.h"
#include "LocalAppHarness.h"
#include "RealRoomClient.h"

#include "app/CallWindows.h"
#include "app/windows/WindowFacility.h"
#include "services/rtc/RoomClient.h"
#include "state/AppState.h"
#include "state/auth/AuthController.h"
#include "state/calls/CallSignals.h"
#include "state/chatlist/ChatListState.h"
#include "state/stores/HistoryState.h"
#include "support/LocalRoomService.h"
#include "support/QmlHarness.h"
#include "support/SpinUntil.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <poll.h>

using namespace apptest;

namespace {

bool hasCallLog(state::AppState &app, const QString &chatId)
{
    const auto *list = app.history()->list(chatId);
    if (!list)
        return false;
    for (const auto &message : *list) {
        if (message && message->call && message->call->result == QLatin1String("ended") && message->call->dur >= 0)
            return true;
    }
    return false;
}

int otherTiles(state::AppState &app)
{
    const auto &call = app.calls()->call();
    if (!call)
        return 0;
    int n = 0;
    for (const auto &p : call->participants)
        n += p.id != QLatin1String("me");
    return n;
}

constexpr auto kPeerFilter = "CallsPeer.DISABLED_Serve";
const calls::CallSounds::Options kQuiet{nullptr, QStringLiteral("null"), {}};

// Boris's app in the second process, with its call windows:
//   answer   waits up to 10 s for the ring and accepts it     -> accepted | no ring
//   tiles    waits up to 5 s for Anna's tile in his call      -> tiles | none
//   logged   waits up to 10 s for the call's end and its row  -> logged | missing
void serveCallsPeer()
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
    state::CallSignals *calls = boris.appState().calls();
    peerSay("ready");
    servePeerCommands([&](const std::string &line) {
        if (line == "answer") {
            const bool rang = spinUntil([&] { return calls->ringing(); }, 10000);
            if (rang)
                calls->acceptIncoming();
            peerSay(rang ? "accepted" : "no ring");
        } else if (line == "tiles") {
            peerSay(spinUntil([&] { return otherTiles(boris.appState()) >= 1; }, 5000) ? "tiles" : "none");
        } else if (line == "logged") {
            const bool logged
                = spinUntil([&] { return !calls->inCall() && hasCallLog(boris.appState(), kAnnaBorisChat); }, 10000);
            peerSay(logged ? "logged" : "missing");
        } else {
            peerSay("failed unknown");
        }
    });
}

} // namespace

TEST(CallsPeer, DISABLED_Serve)
{
    serveCallsPeer();
}

TEST(CallsLocal, AnnaCallsBorisAndBothChatsShowTheCallLog)
{
    if (const QString why = testsupport::LocalRoomService::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!realRoomClient())
        GTEST_SKIP() << "the room client is the stand-in that cannot connect";

    testsupport::LocalRoomService room;
    ASSERT_TRUE(room.start()) << room.error().toStdString();
    pointServiceAtRoom(room);
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    // Boris in a process of his own: the call and incoming windows talk to their main window over channels
    // named per process.
    Peer boris;
    ASSERT_TRUE(boris.start(service, kBoris, kPeerFilter));
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    app::registerCallWindows(anna.facility(), [&service] { return service.channel(); });
    app::MainCallWiring annaCalls(anna.facility(), kQuiet);
    annaCalls.attach(anna.appState(), [&anna] { return anna.auth().token(); });

    anna.appState().calls()->startCall(kAnnaBorisChat, false);
    ASSERT_EQ(boris.ask(QStringLiteral("answer"), 15000), QStringLiteral("accepted"));
    // Both sides see each other's tile within 3 s of the answer.
    EXPECT_TRUE(spinUntil([&] { return otherTiles(anna.appState()) >= 1; }, 3000));
    ASSERT_EQ(boris.ask(QStringLiteral("tiles")), QStringLiteral("tiles"));
    EXPECT_EQ(anna.appState().calls()->call()->phase, QStringLiteral("active"));

    anna.appState().calls()->endCall();
    boris.send(QStringLiteral("logged"));
    EXPECT_TRUE(spinUntil([&] { return hasCallLog(anna.appState(), kAnnaBorisChat); }, 10000));
    EXPECT_EQ(boris.answer(15000), QStringLiteral("logged"));
    // The caller's row names the call too, also after the list is read again from the service.
    const auto preview = [&] {
        QQuickItem *row = anna.find(QStringLiteral("chatRow_") + kAnnaBorisChat);
        QQuickItem *line = row ? findItem(row, QStringLiteral("rowPreview")) : nullptr;
        return line ? line->property("text").toString() : QString();
    };
    EXPECT_TRUE(spinUntil([&] { return preview() == QStringLiteral("📞 Звонок"); }, 5000)) << preview().toStdString();
    wait(anna.appState().chatList()->syncNow());
    EXPECT_TRUE(spinUntil([&] { return preview() == QStringLiteral("📞 Звонок"); }, 5000)) << preview().toStdString();
}
