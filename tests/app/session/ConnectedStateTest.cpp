// The state wired to the real server client over TLS: bootstrap, the chat list, history, sending and the
// live event table, against the test service with a stateful chat stand-in.
#include "app/session/ConnectedState.h"
#include "services/activity/ActivityService.h"
#include "services/media/MediaCache.h"
#include "state/AppState.h"
#include "state/AuthFixture.h"
#include "state/FakeBackend.h"
#include "support/FakeChatService.h"
#include "support/HttpsScriptServer.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

namespace {

using authtest::path;
using testsupport::Outcome;

// Runs a ConnectedState against a gRPC test service and an HTTPS script server, and checks which
// calls each way of signing in makes and what then reaches the app's models. A typical test saves
// a token, scripts the answer to Me, adds a chat and only then calls start(), because the restore
// uses what is there at that moment. Results arrive through the event loop, so tests poll with
// spinUntil. Retries and limits follow a clock that the tests advance by hand, while waits for
// calls that must not come use real time.
const std::string kSubscribe = "/talvik.ChatService/Subscribe";
const std::string kGetChats = "/talvik.ChatService/GetChats";
const std::string kSend = "/talvik.ChatService/SendMessage";

// Runs pending events in slices of up to 10 ms until done() holds or ms have passed. The condition
// is evaluated once more at the end, so a change in the last slice still counts. A condition that
// is always false turns this into a plain wait that keeps events flowing.
template <typename F> bool spinUntil(F done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Keeps the app under test behind a pointer, so that a test can destroy it and start another one
// on the same token store, service and HTTPS server, as a restart would.
class ConnectedStateTest : public authtest::AuthTest
{
protected:
    testsupport::FakeChatService chats{service, "u1"};
    HttpsScriptServer media; // the service host's HTTPS side
    QTemporaryDir mediaDir;
    // This flag and the next are copied into the options by make(), so a test has to set them
    // before start().
    bool activity = false;
    bool updates = false; // the release check, answered by the HTTPS side above
    FakeSnapshots snapshots;
    std::unique_ptr<app::ConnectedState> connected;
    std::unique_ptr<QAbstractItemModelTester> chatTester, msgTester;

    void TearDown() override
    {
        // The testers watch models that belong to the connected state, so they go first. The state
        // goes before the base fixture, whose clock, preferences and token store it was given as
        // pointers.
        chatTester.reset();
        msgTester.reset();
        connected.reset();
        AuthTest::TearDown();
    }

    // Builds the state and returns once the restore has ended, whether or not it signed in. A
    // failed assertion leaves only this helper; the calling test carries on.
    void start()
    {
        make();
        // Attached before start() so that the end of the restore cannot be missed.
        QSignalSpy finished(connected.get(), &app::ConnectedState::restoreFinished);
        connected->start();
        ASSERT_TRUE(finished.wait(5000));
    }

    // Builds without starting, for tests that must act between construction and the end of the
    // restore.
    void make()
    {
        app::ConnectedState::Options options;
        options.httpsBase = media.baseUrl();
        options.httpsSsl = media.clientSsl();
        options.mediaDir = mediaDir.path();
        options.activity = activity;
        options.clock = &clock;
        options.prefs = &prefs;
        options.tokens = &tokens;
        options.channel = service.makeChannel();
        options.snapshots = &snapshots;
        options.desktop = false;
        options.updates = updates;
        connected = std::make_unique<app::ConnectedState>(options);
        // Fatal mode aborts at the first inconsistent row signal, so every test that changes these
        // lists also checks the model's contract.
        chatTester = std::make_unique<QAbstractItemModelTester>(
            connected->app().chatList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        msgTester = std::make_unique<QAbstractItemModelTester>(
            connected->app().history()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // The session signed in after the restore had ended: the chats are loaded once, over one stream,
    // into the account's own stores.
    void expectLoadedOnceForU1()
    {
        ASSERT_TRUE(spinUntil([&] { return app().chatList()->chatsLoaded(); }));
        EXPECT_EQ(connected->auth().status(), authtest::Status::SignedIn);
        EXPECT_EQ(app().chatList()->model()->count(), 1);
        EXPECT_EQ(app().accountPrefs().userId(), QStringLiteral("u1"));
        // Gives an unwanted second fetch 300 ms of real time to show up; the check passes when
        // that time runs out.
        EXPECT_FALSE(service.waitForCalls(kGetChats, 2, 300));
        EXPECT_EQ(service.callsTo(kSubscribe).size(), 1u);
        EXPECT_EQ(service.openStreams(), 1);
    }

    // The peer id ties the chat to u2, which lets a presence event that names only the user find
    // this chat.
    void addDirectChat(const std::string &id, const std::string &name)
    {
        wire::Chat c;
        c.set_id(id);
        c.set_name(name);
        c.set_peer_id("u2");
        chats.addChat(c);
    }

    state::AppState &app() { return connected->app(); }
};

TEST_F(ConnectedStateTest, ColdStartWithoutATokenOpensNoStream)
{
    start();
    EXPECT_EQ(connected->auth().status(), authtest::Status::SignedOut);
    // Lets whatever start() has queued run before the absence of a stream is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(service.openStreams(), 0);
    EXPECT_TRUE(service.callsTo(kGetChats).empty());
}

TEST_F(ConnectedStateTest, AStoredTokenRestoresConnectsAndLoadsTheChats)
{
    wait(tokens.save(QStringLiteral("tok")));
    // The answer to Me carries no token of its own; the session goes on with the stored one, as
    // the bearer header checked below shows.
    service.script(path("Me"), Outcome::reply(authtest::signedIn("", "u1")));
    addDirectChat("dm_u1_u2", "Борис");
    chats.addMessage("dm_u1_u2", "привет");
    start();
    EXPECT_EQ(connected->auth().status(), authtest::Status::SignedIn);
    ASSERT_TRUE(service.waitForStreams(1));
    // start() returns at the end of the restore, but the chat list comes later over the network,
    // so it is polled.
    ASSERT_TRUE(spinUntil([&] { return app().chatList()->chatsLoaded(); }));
    ASSERT_EQ(app().chatList()->model()->count(), 1);
    EXPECT_EQ(app().chatList()->chats()[0].name, QStringLiteral("Борис"));
    // The stream carries the bearer token.
    const auto subscribe = service.callsTo(kSubscribe);
    ASSERT_FALSE(subscribe.empty());
    EXPECT_EQ(subscribe.back().header("authorization"), "Bearer tok");

    // Opening the chat loads its history through the real client.
    app().nav()->openChat(QStringLiteral("dm_u1_u2"));
    ASSERT_TRUE(spinUntil([&] { return app().history()->model()->count() == 1; }));
    EXPECT_EQ(app().history()->model()->messages()[0]->text, QStringLiteral("привет"));

    // Sending: the echo takes the stored identity.
    app().composer()->setDraft(QStringLiteral("как дела?"));
    app().composer()->send();
    // The local echo is in the list before the service has confirmed it, so size 2 is not enough:
    // the last message must also have received its id.
    ASSERT_TRUE(spinUntil([&] {
        const auto *list = app().history()->list(QStringLiteral("dm_u1_u2"));
        return list && list->size() == 2 && list->back()->id && !list->back()->id->isEmpty();
    }));
    // Two on the service side as well: the message was delivered once, next to the one added at
    // the start.
    EXPECT_EQ(chats.history("dm_u1_u2").size(), 2u);
    EXPECT_GT(app().history()->list(QStringLiteral("dm_u1_u2"))->back()->seq, 0);
}

TEST_F(ConnectedStateTest, AStoredSessionSubscribesOnceAndFetchesTheChatsOnce)
{
    wait(tokens.save(QStringLiteral("tok")));
    service.script(path("Me"), Outcome::reply(authtest::signedIn("", "u1")));
    addDirectChat("dm_u1_u2", "Борис");
    start();
    ASSERT_TRUE(spinUntil([&] { return app().chatList()->chatsLoaded(); }));
    // A second stream would also bring a catch-up fetch of the list after it.
    EXPECT_FALSE(service.waitForCalls(kGetChats, 2, 300));
    EXPECT_EQ(service.callsTo(kSubscribe).size(), 1u);
    EXPECT_EQ(service.openStreams(), 1);
}

TEST_F(ConnectedStateTest, ARestoreThatSignsInOnARetryLoadsTheChats)
{
    wait(tokens.save(QStringLiteral("tok")));
    // Atomic because the handler can run on a thread other than the test's.
    std::atomic<int> meCalls{0};
    service.handle(path("Me"), [&](const testsupport::RecordedCall &) {
        // Only the first call fails; each later one signs in, so a single retry is enough.
        return ++meCalls == 1 ? Outcome::error(grpc::StatusCode::UNAVAILABLE, "down")
                              : Outcome::reply(authtest::signedIn("", "u1"));
    });
    addDirectChat("dm_u1_u2", "Борис");
    start(); // the service was not reached: the restore ends without a session and retries
    // An unreachable service says nothing about the token, so the status stays Unknown and does
    // not become SignedOut.
    EXPECT_EQ(connected->auth().status(), authtest::Status::Unknown);
    EXPECT_TRUE(service.callsTo(kSubscribe).empty());
    // The retry waits on the manual clock, so it cannot fire before this line, and the checks
    // above see the state between the two attempts.
    clock.advance(state::AuthController::kRetryFirstMs);
    expectLoadedOnceForU1();
}

TEST_F(ConnectedStateTest, AProfileAnswerAfterTheRestoreBoundLoadsTheChats)
{
    wait(tokens.save(QStringLiteral("tok")));
    Outcome slow = Outcome::reply(authtest::signedIn("", "u1"));
    // This delay is real time while the bound on Me runs on the manual clock, so the test can let
    // the bound expire with the answer still pending.
    slow.delay = std::chrono::milliseconds(300);
    service.script(path("Me"), slow);
    addDirectChat("dm_u1_u2", "Борис");
    // The start() helper would block until the restore has ended, which here happens only after
    // the clock is moved by hand.
    make();
    QSignalSpy finished(connected.get(), &app::ConnectedState::restoreFinished);
    connected->start();
    // The request must have reached the service before the clock moves; otherwise the bound could
    // expire with no answer on its way.
    ASSERT_TRUE(service.waitForCalls(path("Me"), 1));
    clock.advance(state::AuthController::kMeBoundMs); // the restore ends while the answer is on its way
    ASSERT_TRUE(finished.wait(5000));
    expectLoadedOnceForU1();
}

// The events build on one another: the edit and the delete both act on message m1, so the message
// has to come first and the delete last.
TEST_F(ConnectedStateTest, LiveEventTable)
{
    wait(tokens.save(QStringLiteral("tok")));
    service.script(path("Me"), Outcome::reply(authtest::signedIn("", "u1")));
    addDirectChat("dm_u1_u2", "Борис");
    start();
    ASSERT_TRUE(service.waitForStreams(1));
    ASSERT_TRUE(spinUntil([&] { return app().chatList()->chatsLoaded(); }));
    const QString chat = QStringLiteral("dm_u1_u2");

    // A chat message is sent without a type; the other envelopes below name theirs.
    wire::Envelope message;
    message.set_chat_id("dm_u1_u2");
    message.mutable_message()->set_id("m1");
    message.mutable_message()->set_seq(7);
    message.mutable_message()->set_text("с потока");
    message.mutable_message()->set_sender_id("u2");
    service.push(message);
    service.push(message); // the same id twice is stored once
    ASSERT_TRUE(spinUntil([&] { return app().history()->findById(chat, QStringLiteral("m1")) != nullptr; }));
    // The chat was never opened in this test, so a message from u2 counts as unread.
    EXPECT_EQ(app().chatList()->find(chat)->unread, 1);

    wire::Envelope typing;
    typing.set_type("typing");
    typing.set_chat_id("dm_u1_u2");
    typing.set_typing_user("Борис");
    typing.set_typing_user_id("u2");
    service.push(typing);
    ASSERT_TRUE(spinUntil([&] { return !app().labels()->typingLine(chat).isEmpty(); }));
    EXPECT_EQ(app().labels()->typingLine(chat), QStringLiteral("Борис печатает..."));

    wire::Envelope edit;
    edit.set_type("edit");
    edit.set_chat_id("dm_u1_u2");
    edit.set_message_id("m1");
    edit.set_edit_text("исправлено");
    service.push(edit);
    // The lookup is used without a null check because m1 was found above and its delete is pushed
    // only at the end.
    ASSERT_TRUE(spinUntil(
        [&] { return app().history()->findById(chat, QStringLiteral("m1"))->text == QStringLiteral("исправлено"); }));

    // Names a user and no chat: the app has to find the chat through its peer id u2.
    wire::Envelope presence;
    presence.set_type("presence");
    presence.set_presence_user_id("u2");
    presence.set_presence_online(true);
    service.push(presence);
    ASSERT_TRUE(spinUntil([&] { return app().chatList()->find(chat)->online; }));

    wire::Envelope ring;
    ring.set_type("ring");
    ring.set_chat_id("dm_u1_u2");
    ring.set_call_kind("ring");
    ring.set_call_mode("audio");
    ring.set_caller_id("u2");
    service.push(ring);
    ASSERT_TRUE(spinUntil([&] { return app().calls()->ringing(); }));

    wire::Envelope del;
    del.set_type("delete");
    del.set_chat_id("dm_u1_u2");
    del.set_message_id("m1");
    service.push(del);
    ASSERT_TRUE(spinUntil([&] { return app().history()->findById(chat, QStringLiteral("m1")) == nullptr; }));

    // The stream is still there for what comes next.
    EXPECT_EQ(service.openStreams(), 1);
}

TEST_F(ConnectedStateTest, SignOutClearsTheSessionAndTheStreamStaysClosed)
{
    wait(tokens.save(QStringLiteral("tok")));
    service.script(path("Me"), Outcome::reply(authtest::signedIn("", "u1")));
    addDirectChat("dm_u1_u2", "Борис");
    start();
    ASSERT_TRUE(spinUntil([&] { return app().chatList()->chatsLoaded(); }));
    // Waits for the whole logout, so the status, the empty list and the cleared token store are
    // checked without polling.
    wait(connected->auth().logout());
    EXPECT_EQ(connected->auth().status(), authtest::Status::SignedOut);
    EXPECT_EQ(app().chatList()->model()->count(), 0);
    EXPECT_FALSE(storedToken().has_value());
}

} // namespace

namespace {

// The window's media cache: a picture the service still refuses after its re-signing brings a fresh chat list
// (once per 30 s), which carries freshly signed addresses.
TEST_F(ConnectedStateTest, RefusedPictureReloadsTheChatListOnceIn30Seconds)
{
    wait(tokens.save(QStringLiteral("tok")));
    service.script(path("Me"), Outcome::reply(authtest::signedIn("", "u1")));
    addDirectChat("dm_u1_u2", "Борис");
    // The picture is refused with 403 after signing too, so a new signature cannot help and
    // reloading the chat list is the remaining way to get a working address.
    media.route("GET", "/media/gone.png", HttpsScriptServer::Answer{403, "no"});
    media.route("POST", "/media-sign", HttpsScriptServer::Answer{200, R"({"paths":["/media/gone.png?e=1&s=old"]})"});
    start();
    ASSERT_TRUE(spinUntil([&] { return app().chatList()->chatsLoaded(); }));
    // The start has already fetched the list, so the reloads below are counted from this number.
    const std::size_t loads = service.callsTo(kGetChats).size();
    services::MediaCache *cache = connected->mediaCache();
    ASSERT_TRUE(cache);

    const auto refused = wait(cache->bytes(QStringLiteral("/media/gone.png")));
    EXPECT_EQ(refused.code, 403);
    // The re-signing carried the session's token to the service host the window was given.
    ASSERT_EQ(media.count("POST", "/media-sign"), 1);
    for (const auto &request : media.requests) {
        if (request.path == "/media-sign")
            EXPECT_EQ(request.header("authorization"), QByteArray("Bearer tok"));
    }
    // The first refusal brings exactly the next fetch, loads + 1; the second one, with the clock
    // unmoved, must bring none.
    ASSERT_TRUE(service.waitForCalls(kGetChats, int(loads) + 1));

    (void)wait(cache->bytes(QStringLiteral("/media/gone.png")));
    EXPECT_FALSE(service.waitForCalls(kGetChats, int(loads) + 2, 300));
    // 31,000 ms takes the clock past the 30 s limit, so the third refusal may reload again, giving
    // loads + 2.
    clock.advance(31'000);
    (void)wait(cache->bytes(QStringLiteral("/media/gone.png")));
    EXPECT_TRUE(service.waitForCalls(kGetChats, int(loads) + 2));
}

// The release offer shows only in the signed-in window: the signed-out start asks nothing of the release
// address, and the first check goes out once the window is signed in, by a stored session or by the card.
TEST_F(ConnectedStateTest, TheReleaseCheckWaitsForTheSignedInWindow)
{
    const QByteArray manifest("/releases/latest.json");
    // A 404 offers no release, but the request is still counted, and the count is all this test
    // needs.
    media.route("GET", manifest, HttpsScriptServer::Answer{404, "none"});
    updates = true;
    start();
    ASSERT_EQ(connected->auth().status(), authtest::Status::SignedOut);
    // The update checker exists even while signed out; it just sends nothing yet.
    ASSERT_TRUE(connected->updates());
    QTest::qWait(300);
    EXPECT_EQ(media.count("GET", manifest), 0);

    // This answer does carry a token. The login stores it, which is why the later start finds a
    // session without another tokens.save.
    service.script(path("Login"), Outcome::reply(authtest::signedIn("tok", "u1")));
    wait(connected->auth().login(QStringLiteral("vera@example.com"), QStringLiteral("pw")));
    ASSERT_EQ(connected->auth().status(), authtest::Status::SignedIn);
    ASSERT_TRUE(spinUntil([&] { return media.count("GET", manifest) == 1; }));

    // A later start with the stored session checks as it signs in, once.
    connected.reset();
    chatTester.reset();
    msgTester.reset();
    service.script(path("Me"), Outcome::reply(authtest::signedIn("", "u1")));
    start();
    ASSERT_EQ(connected->auth().status(), authtest::Status::SignedIn);
    // The HTTPS server outlives the restart, so its count goes on from 1 and one new check makes
    // 2.
    ASSERT_TRUE(spinUntil([&] { return media.count("GET", manifest) == 2; }));
    // Leaves time for a surplus check to arrive, so that the equality below means once and not at
    // least once.
    QTest::qWait(300);
    EXPECT_EQ(media.count("GET", manifest), 2);
}

TEST_F(ConnectedStateTest, MainWindowRunsTheActivityEngineOnceSignedInAndSubWindowsDoNot)
{
    activity = true;
    start();
    ASSERT_TRUE(connected->activity());
    EXPECT_FALSE(connected->activity()->running()); // signed out: no player is polled for an activity
    service.script(path("Login"), Outcome::reply(authtest::signedIn("tok", "u1")));
    wait(connected->auth().login(QStringLiteral("vera@example.com"), QStringLiteral("pw")));
    ASSERT_EQ(connected->auth().status(), authtest::Status::SignedIn);
    // Checked without polling: the engine must be running by the time the login has completed.
    EXPECT_TRUE(connected->activity()->running());

    connected.reset();
    chatTester.reset();
    msgTester.reset();
    app::ConnectedState::Options options;
    options.prefs = &prefs;
    options.tokens = &tokens;
    options.channel = service.makeChannel();
    options.desktop = false;
    options.subWindow = true;
    // A local object, so it is destroyed at the end of the test body, before TearDown takes down
    // the fixture it points into.
    app::ConnectedState sub(options);
    sub.start();
    EXPECT_FALSE(sub.activity());
    EXPECT_TRUE(sub.mediaCache()); // every window shows pictures
}

} // namespace

// Shares one path, sign in, lose the stream and subscribe again, between two tests that differ
// only in the staff mask and in what they expect afterwards.
class StaffReconnectTest : public ConnectedStateTest
{
protected:
    // Signs in with this staff mask, drops the live stream and lets the client subscribe again.
    void reconnectAs(qint64 staffMask, bool &loadingSeen)
    {
        wait(tokens.save(QStringLiteral("tok")));
        auto me = authtest::signedIn("", "u1");
        // The mask travels in the user of the Me answer, so it has to be set before the answer is
        // scripted and the state started.
        me.mutable_user()->set_staff_mask(staffMask);
        service.script(path("Me"), Outcome::reply(me));
        // Scripted for both masks, so that a request from a user who should send none is answered
        // and recorded like any other.
        service.script(path("ListStaffCases"), Outcome::reply(wire::ListStaffCasesResponse()));
        start();
        ASSERT_TRUE(service.waitForStreams(1));
        ASSERT_TRUE(spinUntil([&] { return app().chatList()->chatsLoaded(); }));
        // The first connection loads no cases, so any such call seen later comes from the
        // reconnect.
        ASSERT_TRUE(service.callsTo(path("ListStaffCases")).empty());
        state::StaffDesk *staff = connected->auth().staff();
        // The loading mark could come and go between two polls, so it is latched on every changed
        // signal. The connection ends together with the connected state.
        QObject::connect(staff, &state::StaffDesk::changed, connected.get(),
            [&loadingSeen, staff] { loadingSeen = loadingSeen || staff->staffCasesLoading(); });
        service.endStreams(grpc::Status(grpc::StatusCode::UNAVAILABLE, "restart"));
        // The retry waits on the session clock: moved on until the client has subscribed again.
        ASSERT_TRUE(spinUntil(
            [&] {
                // The second Subscribe is the sign that the client is back; the first came from
                // the original sign-in.
                if (service.callsTo(kSubscribe).size() >= 2)
                    return true;
                // Each pass moves the session clock by 500 ms, so the retry delay is reached
                // without the test having to know its length. The 10,000 ms limit below is real
                // time.
                clock.advance(500);
                return false;
            },
            10000));
    }
};

TEST_F(StaffReconnectTest, QueueStaffGetTheCasesAgainQuietlyAfterAReconnect)
{
    bool loadingSeen = false;
    reconnectAs(1, loadingSeen);
    // reconnectAs returns at the second Subscribe, and the request for the cases follows it, so it
    // is polled.
    ASSERT_TRUE(spinUntil([&] { return !service.callsTo(path("ListStaffCases")).empty(); }));
    EXPECT_TRUE(spinUntil([&] { return !connected->auth().staff()->staffCasesLoading(); }));
    EXPECT_FALSE(loadingSeen) << "a quiet reload shows no loading mark";
}

TEST_F(StaffReconnectTest, OthersLoadNoCasesAfterAReconnect)
{
    bool loadingSeen = false;
    reconnectAs(0, loadingSeen);
    // The second GetChats is the catch-up after the reconnect. Waiting for it shows that the
    // client has resumed its loading, so a missing staff request is not merely one that is still
    // to come.
    ASSERT_TRUE(spinUntil([&] { return service.callsTo(kGetChats).size() >= 2; }));
    // Used as a plain 300 ms wait, in which an unwanted request could still arrive.
    spinUntil([] { return false; }, 300);
    EXPECT_TRUE(service.callsTo(path("ListStaffCases")).empty());
}
