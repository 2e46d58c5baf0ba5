// A call between two people on this machine, through the real app windows, the local service and the local
// room service: Anna calls Boris, his incoming window rings, he accepts, both call windows show each other's
// tile within 3 s, Anna hangs up, and both chats show the call-log row with its duration. The test starts
// the local room service itself and hands its address and key pair to the local service, which signs the
// room tokens; it skips with the reason when Node.js or the real room client is missing.
#include "LocalAppHarness.h"

#include "app/CallWindows.h"
#include "app/windows/WindowFacility.h"
#include "services/rtc/RoomClient.h"
#include "state/AppState.h"
#include "state/CallSignals.h"
#include "state/HistoryState.h"
#include "state/auth/AuthController.h"
#include "support/LocalRoomService.h"
#include "support/SpinUntil.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace apptest;

namespace {

// The stand-in room client refuses every connect with this text.
bool realRoomClient()
{
    std::unique_ptr<rtc::Room> room = rtc::createRoom(rtc::RoomOptions{});
    const rtc::Outcome outcome = wait(
        room->connect(QStringLiteral("ws://127.0.0.1:9"), QStringLiteral("x")), std::chrono::milliseconds(10000));
    return !outcome.message.contains(QLatin1String("room client unavailable"));
}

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

TEST(CallsLocal, AnnaCallsBorisAndBothChatsShowTheCallLog)
{
    if (const QString why = testsupport::LocalRoomService::unavailableReason(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!realRoomClient())
        GTEST_SKIP() << "the room client is the stand-in that cannot connect";

    testsupport::LocalRoomService room;
    ASSERT_TRUE(room.start()) << room.error().toStdString();
    // The local service process reads these when it starts.
    qputenv("TALVIK_ROOM_URL", room.url().toUtf8());
    qputenv("TALVIK_ROOM_API_KEY", room.apiKey().toUtf8());
    qputenv("TALVIK_ROOM_API_SECRET", room.apiSecret().toUtf8());
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    LocalApp boris(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(boris.signInDirect(kBoris));
    const calls::CallSounds::Options quiet{nullptr, QStringLiteral("null"), {}};
    app::registerCallWindows(anna.facility());
    app::registerCallWindows(boris.facility());
    app::MainCallWiring annaCalls(anna.facility(), quiet);
    app::MainCallWiring borisCalls(boris.facility(), quiet);
    annaCalls.attach(anna.appState(), [&anna] { return anna.auth().token(); });
    borisCalls.attach(boris.appState(), [&boris] { return boris.auth().token(); });

    anna.appState().calls()->startCall(kAnnaBorisChat, false);
    ASSERT_TRUE(spinUntil([&] { return boris.appState().calls()->ringing(); }, 10000));
    boris.appState().calls()->acceptIncoming();
    ASSERT_TRUE(spinUntil([&] { return otherTiles(anna.appState()) >= 1 && otherTiles(boris.appState()) >= 1; }, 3000));
    EXPECT_EQ(anna.appState().calls()->call()->phase, QStringLiteral("active"));

    anna.appState().calls()->endCall();
    EXPECT_TRUE(spinUntil([&] { return !boris.appState().calls()->inCall(); }, 10000));
    EXPECT_TRUE(spinUntil(
        [&] { return hasCallLog(anna.appState(), kAnnaBorisChat) && hasCallLog(boris.appState(), kAnnaBorisChat); },
        10000));
}

} // namespace
