/*
 * Drives the host of a separate call window through its text messages, reading the results from
 * the send callback, the window controls, the palette and the fake room. The fixture's make()
 * decodes string arguments, wires in a fake room factory, a canned token answer and a manual
 * clock, then starts the host. From there a test plays the main window: it passes in "auth",
 * "meta", "end" or "window_close" and checks what comes out. Time limits move only with
 * clock.advance(), while coroutine work is awaited with wait() or polled with spinUntil(). The
 * host's callbacks capture the fixture, so a host must be destroyed before it.
 */
#include "features/calls/CallWindowHost.h"
#include "features/calls/CallPalette.h"

#include "support/SpinUntil.h"
#include "support/Wait.h"
#include "support/rtc/FakeRoom.h"

#include <gtest/gtest.h>

using calls::CallWinArgs;
using calls::CallWindowHost;
using calls::LiveKitRoom;
using calls::LkPhase;
using calls::LkToken;

namespace {

// Writes the three calls into one list instead of three flags, so a test can check their order as
// well as their number.
struct FakeControls : calls::CallWindowControls
{
    QStringList log;
    void allowClose() override { log << QStringLiteral("allowClose"); }
    void hide() override { log << QStringLiteral("hide"); }
    void close() override { log << QStringLiteral("close"); }
};

struct HostFixture : ::testing::Test
{
    util::ManualClock clock;
    rtcfake::FakeRoomFactory rooms;
    calls::CallSession session;
    calls::CallPalette palette;
    FakeControls controls;
    // Method and payload of each message in sending order. The first entry is the "ready" that
    // start() sends, and nothing clears the list when a test builds a second host.
    QList<std::pair<QString, QString>> sent;
    QStringList tokensSeen;
    // Joining a room can stop the ring as well, so a test that is about shutdown compares this
    // with a value taken just before.
    int ringStops = 0;

    // May be called more than once in a test, but the hosts then share the session, palette, clock
    // and logs of this fixture. The host is started before it is returned, so "ready" is already
    // in the list.
    std::unique_ptr<CallWindowHost> make(const QString &args)
    {
        LiveKitRoom::Options o;
        o.roomFactory = rooms.factory();
        o.session = &session;
        o.initialize = [] { return true; };
        o.stopRing = [this] { ++ringStops; };
        // The last argument is a getter, not a token. Calling it here records the session token
        // the host holds at the moment of the request, which is how a test sees both its value and
        // how often it was asked for.
        o.tokenRequest = [this](QString, QString, QString,
                             std::function<QString()> token) -> QCoro::Task<services::Result<LkToken>> {
            tokensSeen << token();
            co_return services::Result<LkToken>::success(LkToken{QStringLiteral("wss://r"), QStringLiteral("t")});
        };
        auto host = std::make_unique<CallWindowHost>(
            CallWinArgs::decode(args), std::move(o), controls,
            [this](const QString &m, const QString &t) {
                sent.append({m, t});
                return true;
            },
            clock, &palette);
        host->start();
        return host;
    }
    QStringList methods() const
    {
        QStringList out;
        for (const auto &[m, t] : sent)
            out << m;
        return out;
    }
    // Searches from the newest message back, so a repeated method gives its latest payload. A
    // method that was not sent gives an empty string, which fails a comparison with any JSON text.
    QString lastOf(const char *method) const
    {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
            if (it->first == QLatin1String(method))
                return it->second;
        }
        return {};
    }
};

// The accent is a 32-bit ARGB value in decimal: 4294901760 is 0xFFFF0000, opaque red. There is no
// "group" key, which makes this a one-to-one call.
const QString kOneToOne = QStringLiteral(
    R"({"w":"callwin","chatId":"c1","chatName":"Boris","selfId":"u-anna","selfName":"Anna","video":false,"accent":4294901760})");

// The main window may repeat "auth". Only one connect and one token request may follow, even
// though all three messages arrive before the test has waited for the connection.
TEST_F(HostFixture, ThreeAuthsConnectOnceWithTheTokenInMemory)
{
    auto host = make(kOneToOne);
    EXPECT_EQ(methods(), QStringList{QStringLiteral("ready")});
    EXPECT_EQ(palette.brand().rgba(), 0xFFFF0000u);
    // The room name is derived from the chat id with the prefix "talvik-", so both sides of chat
    // c1 meet in the same room. The identity is selfId unchanged.
    EXPECT_EQ(host->room()->roomName(), QStringLiteral("talvik-c1"));
    EXPECT_EQ(host->room()->identity(), QStringLiteral("u-anna"));
    for (int i = 0; i < 3; ++i)
        host->handleMessage(QStringLiteral("auth"), QStringLiteral("session-token"));
    ASSERT_TRUE(spinUntil([&] { return host->connected(); }, 2000));
    EXPECT_EQ(rooms.last->connectCalls, 1);
    EXPECT_EQ(tokensSeen, QStringList{QStringLiteral("session-token")});
}

// Three requests to end arrive one after another. The first one decides the reason: "end" gives
// "hangup", and the later "window_close", which alone would give "closed", must not replace it or
// send a second "ended".
TEST_F(HostFixture, EndThenWindowCloseSendsOneEndedWithTheLastSeconds)
{
    auto host = make(kOneToOne);
    host->handleMessage(QStringLiteral("auth"), QStringLiteral("tok"));
    ASSERT_TRUE(spinUntil([&] { return host->connected(); }, 2000));
    const int ringStopsBefore = ringStops;
    // The 42 seconds exist only in this snapshot, as the manual clock never moves here. The
    // "ended" message must therefore take its duration from the last reported state.
    host->reportState(calls::CallSnapshot{QStringLiteral("c1"), 42, false, true, {}});
    EXPECT_EQ(lastOf("state"), QStringLiteral(R"({"chatId":"c1","sec":42,"muted":false,"connected":true,"parts":[]})"));
    host->handleMessage(QStringLiteral("end"), {});
    host->handleMessage(QStringLiteral("window_close"), {});
    host->hangUp();
    ASSERT_TRUE(spinUntil([&] { return methods().count(QStringLiteral("ended")) == 1; }, 5000));
    EXPECT_EQ(lastOf("ended"), QStringLiteral(R"({"chatId":"c1","sec":42,"reason":"hangup"})"));
    // An exact comparison: closing has to be allowed before the window is hidden and closed, and
    // each step happens once although three requests came in.
    EXPECT_EQ(
        controls.log, (QStringList{QStringLiteral("allowClose"), QStringLiteral("hide"), QStringLiteral("close")}));
    EXPECT_EQ(ringStops, ringStopsBefore + 1); // the window's own shutdown stops its ring once
    // The shared session must let go of the room, or other code would still see a call in
    // progress.
    EXPECT_EQ(session.current(), nullptr);
}

// No "auth" and no state report came before, so this also covers closing a window that never
// connected: the duration falls back to 0.
TEST_F(HostFixture, AWindowCloseFromTheMainWindowEndsAsClosed)
{
    auto host = make(kOneToOne);
    host->handleMessage(QStringLiteral("window_close"), {});
    ASSERT_TRUE(spinUntil([&] { return methods().contains(QStringLiteral("ended")); }, 5000));
    EXPECT_EQ(lastOf("ended"), QStringLiteral(R"({"chatId":"c1","sec":0,"reason":"closed"})"));
}

TEST_F(HostFixture, ADisconnectedRoomEndsTheCallAfterTwoSecondsUnlessItRecovers)
{
    auto host = make(kOneToOne);
    host->handleMessage(QStringLiteral("auth"), QStringLiteral("tok"));
    ASSERT_TRUE(spinUntil([&] { return host->connected(); }, 2000));

    // Reconnecting holds the window open however long it takes.
    emit rooms.last->reconnecting();
    // Sixty seconds is far beyond the two-second limit for a dropped room, so a timer wrongly
    // started by "reconnecting" would have fired by now.
    clock.advance(60000);
    EXPECT_FALSE(methods().contains(QStringLiteral("ended")));
    emit rooms.last->reconnected();

    rooms.last->dropConnection();
    EXPECT_EQ(host->room()->phase(), LkPhase::Disconnected);
    // The limit is tested on both sides: at 1999 ms nothing has been sent, and one more
    // millisecond reaches 2000 and ends the call.
    clock.advance(1999);
    EXPECT_FALSE(methods().contains(QStringLiteral("ended")));
    clock.advance(1);
    // The clock only starts the ending. The shutdown behind it is asynchronous, so the message has
    // to be waited for.
    ASSERT_TRUE(spinUntil([&] { return methods().contains(QStringLiteral("ended")); }, 5000));
    EXPECT_EQ(lastOf("ended"), QStringLiteral(R"({"chatId":"c1","sec":0,"reason":"disconnected"})"));
}

// Text that is not JSON must leave the colour from the arguments in place. The valid message then
// changes colour and name together: 4278190335 is 0xFF0000FF, opaque blue.
TEST_F(HostFixture, MetaRecoloursRenamesAndIgnoresGarbage)
{
    auto host = make(kOneToOne);
    host->handleMessage(QStringLiteral("meta"), QStringLiteral("not json"));
    EXPECT_EQ(palette.brand().rgba(), 0xFFFF0000u);
    host->handleMessage(
        QStringLiteral("meta"), QStringLiteral(R"({"accent":4278190335,"name":"Борис","avatarUrl":""})"));
    EXPECT_EQ(palette.brand().rgba(), 0xFF0000FFu);
    EXPECT_EQ(host->chatName(), QStringLiteral("Борис"));
    EXPECT_TRUE(host->avatarUrl().isEmpty());
}

TEST_F(HostFixture, AnAdminRightInMetaReachesOnlyItsOwnGroupCall)
{
    auto group = make(QStringLiteral(R"({"w":"callwin","chatId":"g1","group":true,"selfId":"u-anna"})"));
    QList<bool> told;
    QObject::connect(group.get(), &CallWindowHost::adminChanged, [&](bool admin) { told << admin; });
    // Traced in order: true is told; the repeated true changes nothing; g2 is another chat; a
    // message without chatId is not applied; "no" is not a boolean; the last one is told as false.
    // Six messages thus give two signals.
    for (const char *meta :
        {R"({"chatId":"g1","admin":true})", R"({"chatId":"g1","admin":true})", R"({"chatId":"g2","admin":false})",
            R"({"admin":false})", R"({"chatId":"g1","admin":"no"})", R"({"chatId":"g1","admin":false})"})
        group->handleMessage(QStringLiteral("meta"), QString::fromLatin1(meta));
    EXPECT_EQ(told, (QList<bool>{true, false}));
    EXPECT_FALSE(group->admin());
    // Both hosts would use the same session, so the group's host is gone before the next is built.
    group.reset();

    auto oneToOne = make(kOneToOne);
    // The chat id matches and the value is a real boolean, so only the kind of call can be the
    // reason that the right is not taken over.
    oneToOne->handleMessage(QStringLiteral("meta"), QStringLiteral(R"({"chatId":"c1","admin":true})"));
    EXPECT_FALSE(oneToOne->admin());
}

// Three hosts in turn: no token arrives, the token arrives during the wait, and the connection
// fails. The first argument of lobbyJoin() is the microphone, the second the camera.
TEST_F(HostFixture, LobbyJoinWaitsForTheTokenThenJoinsWithTheChosenMicAndCamera)
{
    const QString group
        = QStringLiteral(R"({"w":"callwin","chatId":"g1","group":true,"lobby":true,"video":true,"selfId":"u-anna"})");
    {
        auto host = make(group);
        EXPECT_TRUE(host->lobby());
        EXPECT_FALSE(host->room()->startVideo()); // the camera follows the lobby's choice
        // "auth" while the lobby shows does not connect.
        auto join = host->lobbyJoin(true, false);
        // One "ready" came from start(). The second is sent by the join itself, to ask the main
        // window for the missing token.
        EXPECT_EQ(methods().count(QStringLiteral("ready")), 2);
        // The join is already waiting when the clock moves. After 8000 ms without a token it gives
        // up, and the window stays in the lobby with an error so the user can try again.
        clock.advance(8000);
        wait(std::move(join));
        EXPECT_EQ(host->joinError(), QStringLiteral("Войдите в аккаунт, чтобы звонить"));
        EXPECT_FALSE(host->joining());
        EXPECT_TRUE(host->lobby());
    }
    {
        auto host = make(group);
        auto join = host->lobbyJoin(false, true);
        // The token arrives while the join is waiting and lets it continue. The clock is not moved
        // here, so the time limit plays no part.
        host->handleMessage(QStringLiteral("auth"), QStringLiteral("tok"));
        wait(std::move(join));
        EXPECT_FALSE(host->lobby());
        EXPECT_TRUE(host->joinError().isEmpty());
        auto *local = rooms.last->local();
        ASSERT_TRUE(local);
        ASSERT_FALSE(local->micCalls.isEmpty());
        // The last recorded call counts, because it is the state the room was left in, whatever
        // was set before it.
        EXPECT_FALSE(local->micCalls.last().on);
        ASSERT_FALSE(local->cameraCalls.isEmpty());
        EXPECT_TRUE(local->cameraCalls.last().on);
    }
    {
        // Has to be set before make(), since the fake room is created together with the host.
        rooms.setUp = [](rtcfake::FakeRoom &r) { r.connectFailure = QStringLiteral("boom"); };
        auto host = make(group);
        // With the token already there the join does not wait for one, so it can be awaited
        // directly without moving the clock. The failure's own text, "boom", is replaced by the
        // general connection message.
        host->handleMessage(QStringLiteral("auth"), QStringLiteral("tok"));
        wait(host->lobbyJoin(true, true));
        EXPECT_TRUE(host->lobby());
        EXPECT_EQ(host->joinError(), QStringLiteral("Не удалось связаться с сервером звонков. Проверьте соединение"));
    }
}

TEST_F(HostFixture, OutgoingMessagesCarryTheirIds)
{
    auto host = make(kOneToOne);
    host->invite();
    host->openProfile(QStringLiteral("u-boris"));
    host->openChat(QStringLiteral("u-vera"));
    host->openSettings();
    // Skips the "ready" from start(). Note that openChat carries a user's id under "chatId", and
    // that openSettings, which has no id, still sends an empty JSON object. None of these messages
    // needs a connected room.
    EXPECT_EQ(sent.mid(1),
        (QList<std::pair<QString, QString>>{{QStringLiteral("invite"), QStringLiteral(R"({"chatId":"c1"})")},
            {QStringLiteral("openProfile"), QStringLiteral(R"({"userId":"u-boris"})")},
            {QStringLiteral("openChat"), QStringLiteral(R"({"chatId":"u-vera"})")},
            {QStringLiteral("openSettings"), QStringLiteral("{}")}}));
}

} // namespace
