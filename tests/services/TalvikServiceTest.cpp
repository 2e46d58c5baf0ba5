// The server client's core against the test service over TLS: call metadata, the permanent-ban
// hook, the live stream's connect/reconnect policy, envelope dispatch and the bounded retry.
#include "crypto/E2eeMessageCache.h"
#include "gen/Wire.h"
#include "services/AuthInterceptor.h"
#include "services/E2eeHooks.h"
#include "services/ServiceCore.h"
#include "services/TalvikServiceImpl.h"
#include "services/storage/DeviceInstall.h"
#include "support/TestService.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using services::TalvikServiceImpl;
using testsupport::Outcome;
using testsupport::TestService;

namespace {

// Full gRPC method paths, in the form /package.Service/Method. The test service uses them as keys
// for scripted answers and for the calls it has logged.
const std::string kSubscribe = "/talvik.ChatService/Subscribe";
const std::string kMe = "/talvik.AuthService/Me";

// Runs a nested Qt event loop until the coroutine ends, so timers and client callbacks can fire
// inside this call. State they touch may have changed by the time it returns.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Flattens the client's callbacks into one list of strings in order of arrival, so a test can
// compare content, order and number of events in a single check. Reconnects and bans are counted
// apart and do not disturb that list.
struct Recorder
{
    std::vector<std::string> events;
    int reconnects = 0;
    int bans = 0;

    // The callbacks hold a pointer to this recorder, so it has to outlive any client built with
    // them. `add` is copied into each lambda and so stays usable after this method returns.
    services::TalvikCallbacks callbacks()
    {
        services::TalvikCallbacks cb;
        auto add = [this](std::string e) { events.push_back(std::move(e)); };
        // The id is optional in the model. A message without one is recorded with an empty last
        // field, not skipped.
        cb.onMessage = [add](QString chat, model::Message m) {
            add("message:" + chat.toStdString() + ":" + m.id.value_or(QString()).toStdString());
        };
        cb.onTyping = [add](QString c, QString n, QString id, QString a) {
            add("typing:" + c.toStdString() + ":" + n.toStdString() + ":" + id.toStdString() + ":" + a.toStdString());
        };
        cb.onDraft = [add](QString c, QString d) { add("draft:" + c.toStdString() + ":" + d.toStdString()); };
        cb.onComments = [add](QString c, QString p, int n) {
            add("comments:" + c.toStdString() + ":" + p.toStdString() + ":" + std::to_string(n));
        };
        cb.onRead = [add](QString c, QString u, qint64 seq, int n) {
            add("read:" + c.toStdString() + ":" + u.toStdString() + ":" + std::to_string(seq) + ":"
                + std::to_string(n));
        };
        cb.onDelete = [add](QString c, QString m) { add("delete:" + c.toStdString() + ":" + m.toStdString()); };
        cb.onModHide = [add](QString c, QString m) { add("mod_hide:" + c.toStdString() + ":" + m.toStdString()); };
        cb.onEdit = [add](QString c, QString m, QString t) {
            add("edit:" + c.toStdString() + ":" + m.toStdString() + ":" + t.toStdString());
        };
        // Records the number of reactions, then emoji, count and "me" mark of the first one, then
        // the roster. One 👍 with count 2 that includes the user gives "react:c:m:1:👍2me:" followed
        // by the roster. With no reactions the middle field stays empty, which also keeps r[0]
        // from being read on an empty vector.
        cb.onReact = [add](QString c, QString m, std::vector<model::Reaction> r, QString roster) {
            add("react:" + c.toStdString() + ":" + m.toStdString() + ":" + std::to_string(r.size()) + ":"
                + (r.empty() ? "" : r[0].e.toStdString() + std::to_string(r[0].n) + (r[0].me ? "me" : "")) + ":"
                + roster.toStdString());
        };
        // Only the arrival of the poll is recorded; its data is not compared by any test here.
        cb.onPoll
            = [add](QString c, QString m, model::PollData) { add("poll:" + c.toStdString() + ":" + m.toStdString()); };
        cb.onPresence = [add](QString u, bool on) { add("presence:" + u.toStdString() + (on ? ":on" : ":off")); };
        cb.onActivity
            = [add](QString u, model::Activity a) { add("activity:" + u.toStdString() + ":" + a.title.toStdString()); };
        cb.onPinned = [add](QString c, QString m) { add("pin:" + c.toStdString() + ":" + m.toStdString()); };
        cb.onModeration = [add](QString c, QString t, QString a) {
            add("moderation:" + c.toStdString() + ":" + t.toStdString() + ":" + a.toStdString());
        };
        cb.onStaffReport = [add] { add("staff_report"); };
        cb.onStaffNotice = [add] { add("staff_notice"); };
        cb.onStaffQueue = [add](qint64 at) { add("staff_queue:" + std::to_string(at)); };
        cb.onGuildEvent = [add](QString g, QString e) { add("guild:" + g.toStdString() + ":" + e.toStdString()); };
        cb.onVoiceState = [add](model::VoiceState) { add("voice"); };
        cb.onRing = [add](QString c, QString k, QString m, QString n, QString id) {
            add("ring:" + c.toStdString() + ":" + k.toStdString() + ":" + m.toStdString() + ":" + n.toStdString() + ":"
                + id.toStdString());
        };
        cb.onReconnect = [this] { ++reconnects; };
        cb.onPermanentBan = [this] { ++bans; };
        return cb;
    }
};

// Each test gets its own TLS test service, token and recorder. Clients are locals of the test
// body, so they are destroyed before the fixture members their callbacks and token provider point
// to.
class ServerClient : public ::testing::Test
{
protected:
    // The install state is reached through a static call and not through the fixture. It is
    // cleared before each test so that the metadata test can expect no install header whatever ran
    // earlier.
    void SetUp() override { services::DeviceInstall::resetForTesting(); }

    // The token provider reads the fixture's `token` when the client asks for it, not when the
    // client is built. Tests rely on this to sign a living client out and in by changing the
    // member.
    std::unique_ptr<TalvikServiceImpl> makeClient()
    {
        return std::make_unique<TalvikServiceImpl>(
            [this] { return token; }, recorder.callbacks(), service.makeChannel());
    }

    TestService service;
    QString token = QStringLiteral("tok");
    Recorder recorder;
};

} // namespace

TEST_F(ServerClient, MetadataOfEveryCall)
{
    struct Case
    {
        QString token;
        std::optional<std::string> authorization;
    };
    // With no token the authorization header has to be absent altogether, not sent as "Bearer "
    // with nothing behind it.
    const Case cases[]
        = {{{}, std::nullopt}, {QStringLiteral(""), std::nullopt}, {QStringLiteral("abc"), "Bearer abc"}};
    for (const Case &c : cases) {
        auto client = services::buildAuthClient([&] { return c.token; }, service.makeChannel());
        gen::CallOptions own;
        own.set("x-talvik-platform", "Other"); // the interceptor's value wins
        own.set("x-recaptcha-token", "cap"); // a key it never writes stays
        ASSERT_TRUE(await(client->login(wire::LoginRequest(), own)).ok());
    }
    const auto calls = service.callsTo("/talvik.AuthService/Login");
    // The calls are logged in the order they were made, so calls[i] belongs to cases[i]. A wrong
    // count has to stop the test here, before the loop indexes both by the same number.
    ASSERT_EQ(calls.size(), 3u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto &call = calls[i];
        EXPECT_EQ(call.header("x-talvik-platform"), "Windows");
        // gRPC metadata may repeat a key, so reading one value would not reveal a second one. The
        // count shows that the caller's "Other" was replaced and not merely joined by the
        // interceptor's value.
        EXPECT_EQ(call.metadata.count("x-talvik-platform"), 1u);
        EXPECT_EQ(call.header("x-talvik-version"), "0.23.57");
        EXPECT_EQ(call.header("x-talvik-login-challenge"), "1");
        EXPECT_EQ(call.header("x-talvik-install"), std::nullopt); // no install id yet
        EXPECT_EQ(call.header("x-recaptcha-token"), "cap");
        EXPECT_EQ(call.header("authorization"), cases[i].authorization);
    }
}

// The hook needs both the PERMISSION_DENIED code and the upper-case marker, which may sit anywhere
// in the message. The caller still receives the original status and text in every case, so the
// hook adds to normal error handling and does not replace it.
TEST_F(ServerClient, PermanentBanAnswerFiresTheHookOnceAndStillFailsTheCall)
{
    int fired = 0;
    const auto ban = std::make_shared<services::PermanentBan>();
    ban->setOnBanned([&] { ++fired; });
    auto client = services::buildAuthClient([] { return QStringLiteral("t"); }, service.makeChannel(), ban);
    struct Case
    {
        grpc::StatusCode code;
        std::string message;
        int fires;
    };
    // One row matches, with the marker in the middle of a longer sentence. The others each break
    // one condition: the marker in lower case, the marker under another code, and an ordinary
    // refusal without it.
    const Case cases[] = {{grpc::StatusCode::PERMISSION_DENIED, "account PERMANENTLY_BANNED by staff", 1},
        {grpc::StatusCode::PERMISSION_DENIED, "permanently_banned", 0},
        {grpc::StatusCode::UNAUTHENTICATED, "PERMANENTLY_BANNED", 0},
        {grpc::StatusCode::PERMISSION_DENIED, "писать пока нельзя", 0}};
    for (const Case &c : cases) {
        fired = 0;
        service.script(kMe, Outcome::error(c.code, c.message));
        const auto reply = await(client->me(wire::MeRequest()));
        EXPECT_EQ(reply.status.error_code(), c.code) << c.message;
        EXPECT_EQ(reply.status.error_message(), c.message);
        // Checked right after the reply with no further wait, so the hook must have run by the
        // time the call's result reaches the caller.
        EXPECT_EQ(fired, c.fires) << c.message;
    }
    ban->setOnBanned({});
    service.script(kMe, Outcome::error(grpc::StatusCode::PERMISSION_DENIED, "PERMANENTLY_BANNED"));
    EXPECT_FALSE(await(client->me(wire::MeRequest())).ok()); // no hook: observed, nothing happens
}

TEST_F(ServerClient, ClientIdFormat)
{
    auto client = makeClient();
    const QStringList parts = client->clientId().split(QLatin1Char('-'));
    ASSERT_EQ(parts.size(), 2);
    bool ok = false;
    // The first part is the creation time in microseconds since the epoch, written in hex. Divided
    // by 1e6 it gives seconds, which must lie within a minute of the current time.
    const qint64 micros = parts[0].toLongLong(&ok, 16);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(double(micros) / 1e6, double(QDateTime::currentSecsSinceEpoch()), 60.0);
    // The second part is hex as well and stays below 2^31 - 1.
    EXPECT_LT(parts[1].toLongLong(&ok, 16), 2147483647);
    // Hex parsing accepts both cases, so the parse above would not notice capitals; lower case
    // needs its own check.
    EXPECT_EQ(parts[1], parts[1].toLower());
}

TEST_F(ServerClient, ConnectOpensOneStreamAndNeedsAToken)
{
    auto client = makeClient();
    // Without a token connect() opens nothing and arms no timer either, so a signed-out client
    // does not keep retrying by itself.
    token.clear();
    client->connect();
    EXPECT_FALSE(client->isSubscribed());
    EXPECT_FALSE(client->reconnectPending());

    token = QStringLiteral("tok");
    client->connect();
    // The second call comes while the first stream is still being opened or is already open, and
    // must not start another.
    client->connect();
    ASSERT_TRUE(service.waitForStreams(1));
    // Gives a surplus Subscribe time to reach the service; counting at once could miss it.
    QTest::qWait(50);
    const auto subscribed = service.callsTo(kSubscribe);
    ASSERT_EQ(subscribed.size(), 1u);
    EXPECT_EQ(subscribed[0].requestAs<wire::SubscribeRequest>().client_id(), client->clientId().toStdString());
    EXPECT_EQ(subscribed[0].header("authorization"), "Bearer tok");
    // The first connection is not a reconnect, so onReconnect stays silent.
    EXPECT_EQ(recorder.reconnects, 0);
}

TEST_F(ServerClient, EndedStreamReconnectsAfterThreeSecondsOnce)
{
    auto client = makeClient();
    client->connect();
    ASSERT_TRUE(service.waitForStreams(1));
    // Even an end with status OK counts as a lost stream and leads to a reconnect.
    service.endStreams(grpc::Status::OK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->reconnectPending(); }, 5000));
    // Timing starts only once the pending reconnect has been noticed, when part of the three
    // seconds may already be gone. That is why the lower bound below is 2500 ms and not 3000.
    QElapsedTimer clock;
    clock.start();
    // The count includes the first Subscribe, so 2 means one reconnect.
    ASSERT_TRUE(service.waitForCalls(kSubscribe, 2, 8000));
    EXPECT_GE(clock.elapsed(), 2500);
    // The service sees the new call before the client reports it, so the callback has to be waited
    // for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.reconnects == 1; }, 2000));
    EXPECT_TRUE(client->isSubscribed());
    EXPECT_FALSE(client->reconnectPending());
}

TEST_F(ServerClient, StreamFailurePolicy)
{
    auto client = makeClient();
    // Unauthenticated after sign-out: stays closed.
    token.clear();
    // 16 is gRPC's UNAUTHENTICATED. The policy is driven directly here, with no stream open, so
    // the outcome depends only on the status and on whether a token is held at that moment.
    client->scheduleReconnect(QStringLiteral("x"), 16, QStringLiteral("no session"));
    EXPECT_FALSE(client->reconnectPending());
    // Unauthenticated while a token is held: retried.
    token = QStringLiteral("tok");
    client->scheduleReconnect(QStringLiteral("x"), 16, QStringLiteral("expired"));
    EXPECT_TRUE(client->reconnectPending());
    // A second failure within the delay keeps the one timer.
    client->scheduleReconnect(QStringLiteral("y"));
    EXPECT_TRUE(client->reconnectPending());
    // reconnect() drops the pending timer and subscribes at once.
    client->reconnect();
    EXPECT_FALSE(client->reconnectPending());
    ASSERT_TRUE(service.waitForStreams(1));
    // A ban on the stream: the ban callback, and nothing scheduled.
    service.endStreams(grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "PERMANENTLY_BANNED"));
    // The ban callback is awaited first, because the two checks below would prove nothing while
    // the stream's end was still on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.bans == 1; }, 5000));
    EXPECT_FALSE(client->reconnectPending());
    EXPECT_FALSE(client->isSubscribed());
}

// Feeds envelopes straight into onEnvelope, without a stream, and compares the events left when it
// returns. An empty expectation means that the envelope is dropped without a callback.
TEST_F(ServerClient, DispatchByType)
{
    auto client = makeClient();
    struct Row
    {
        std::function<void(wire::Envelope &)> fill;
        std::vector<std::string> expected;
    };
    // Sets nothing but the id, which is enough to mark the message field as present.
    auto withMessage = [](wire::Envelope &e) { e.mutable_message()->set_id("m9"); };
    const std::vector<Row> rows = {
        {[](wire::Envelope &e) {
             e.set_type("typing");
             e.set_chat_id("c");
             e.set_typing_user("Аня");
             e.set_typing_user_id("u1");
             e.set_typing_action("voice");
             // A message is attached on purpose: the type decides, so only the typing event may
             // appear and no message event beside it.
             e.mutable_message()->set_id("x");
         },
            {"typing:c:Аня:u1:voice"}},
        {[](wire::Envelope &e) {
             e.set_type("draft");
             e.set_chat_id("c");
             e.set_draft("черновик");
         },
            {"draft:c:черновик"}},
        {[](wire::Envelope &e) {
             e.set_type("comments");
             e.set_chat_id("c");
             e.set_comment_post_id("p");
             e.set_comment_count(4);
         },
            {"comments:c:p:4"}},
        {[](wire::Envelope &e) {
             e.set_type("read");
             e.set_chat_id("c");
             e.set_read_user_id("u");
             // 2^40 is 1099511627776, which does not fit in 32 bits, so a narrowing anywhere on
             // the way to the callback would show.
             e.set_read_seq(std::int64_t(1) << 40);
             e.set_read_count(2);
         },
            {"read:c:u:1099511627776:2"}},
        {[](wire::Envelope &e) {
             e.set_type("delete");
             e.set_chat_id("c");
             e.set_message_id("m");
         },
            {"delete:c:m"}},
        {[](wire::Envelope &e) {
             e.set_type("mod_hide");
             e.set_chat_id("c");
             e.set_message_id("m");
         },
            {"mod_hide:c:m"}},
        {[](wire::Envelope &e) {
             e.set_type("edit");
             e.set_chat_id("c");
             e.set_message_id("m");
             e.set_edit_text("new");
         },
            {"edit:c:m:new"}},
        {[](wire::Envelope &e) {
             e.set_type("react");
             e.set_chat_id("c");
             e.set_message_id("m");
             // For reactions this field carries the roster and not a typing name; it must reach
             // the callback unchanged, separator included.
             e.set_typing_user("👍\x1f"
                               "Аня");
             auto *r = e.add_reacts();
             r->set_e("👍");
             r->set_n(2);
             r->set_me(true);
         },
            {"react:c:m:1:👍2me:👍\x1f"
             "Аня"}},
        {[](wire::Envelope &e) {
             e.set_type("poll");
             e.set_chat_id("c");
             // No poll is attached, so there is nothing to hand on and the envelope is dropped.
             // The next row differs only in having one.
             e.set_message_id("m");
         },
            {}},
        {[](wire::Envelope &e) {
             e.set_type("poll");
             e.set_chat_id("c");
             e.set_message_id("m");
             // Calling the mutable accessor marks the field as present even though the poll stays
             // empty; presence, not content, decides.
             e.mutable_poll();
         },
            {"poll:c:m"}},
        {[](wire::Envelope &e) {
             e.set_type("presence");
             e.set_presence_user_id("u");
             e.set_presence_online(true);
         },
            {"presence:u:on"}},
        {[](wire::Envelope &e) {
             e.set_type("activity");
             e.set_activity_user_id("u");
             e.mutable_activity()->set_title("Song");
         },
            {"activity:u:Song"}},
        {[](wire::Envelope &e) {
             e.set_type("pin");
             e.set_chat_id("c");
             e.set_message_id("m");
         },
            {"pin:c:m"}},
        {[](wire::Envelope &e) {
             e.set_type("unpin");
             e.set_chat_id("c");
             // The id is filled in but must not be passed on: unpinning goes through the same
             // callback as pinning, told apart by an empty message id.
             e.set_message_id("m");
         },
            {"pin:c:"}},
        {[](wire::Envelope &e) {
             e.set_type("moderation");
             e.set_chat_id("c");
             e.set_target_user_id("u");
             e.set_mod_action("mute");
         },
            {"moderation:c:u:mute"}},
        {[](wire::Envelope &e) { e.set_type("staff_report"); }, {"staff_report"}},
        {[](wire::Envelope &e) { e.set_type("staff_notice"); }, {"staff_notice"}},
        {[](wire::Envelope &e) {
             e.set_type("staff_queue");
             // The queue event carries its value in the read_seq field. It is larger than 32 bits,
             // so it also guards against narrowing.
             e.set_read_seq(1765700000123);
         },
            {"staff_queue:1765700000123"}},
        {[](wire::Envelope &e) {
             e.set_type("guild");
             e.set_guild_id("g");
             e.set_guild_event("roles");
         },
            {"guild:g:roles"}},
        {[](wire::Envelope &e) { e.set_type("voice"); }, {}},
        {[](wire::Envelope &e) {
             e.set_type("voice");
             e.mutable_voice_state();
         },
            {"voice"}},
        {[](wire::Envelope &e) {
             e.set_type("ring");
             e.set_chat_id("c");
             e.set_call_kind("video");
             e.set_call_mode("group");
             e.set_caller_name("Аня");
             e.set_caller_id("u");
         },
            {"ring:c:video:group:Аня:u"}},
        {[withMessage](wire::Envelope &e) {
             e.set_type("msg");
             e.set_chat_id("c");
             withMessage(e);
         },
            {"message:c:m9"}},
        {[withMessage](wire::Envelope &e) {
             // No type is set here. An envelope that carries a message is still delivered as one.
             e.set_chat_id("c");
             withMessage(e);
         },
            {"message:c:m9"}},
        {[](wire::Envelope &e) {
             e.set_type("whatever");
             // An unknown type with no message produces no event and no error.
             e.set_chat_id("c");
         },
            {}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The recorder is shared by the rows, so leftovers of the previous one would spoil the
        // comparison.
        recorder.events.clear();
        wire::Envelope envelope;
        rows[i].fill(envelope);
        client->onEnvelope(envelope);
        EXPECT_EQ(recorder.events, rows[i].expected) << "row " << i << " type " << envelope.type();
    }
}

TEST_F(ServerClient, ThrowingCallbackKeepsTheStreamAlive)
{
    services::TalvikCallbacks callbacks = recorder.callbacks();
    auto typing = callbacks.onTyping;
    // Throws before the recorder is reached, so the failing event leaves no trace in the list.
    callbacks.onTyping = [typing](QString c, QString n, QString id, QString a) {
        if (n == QStringLiteral("boom"))
            throw std::runtime_error("bad typing");
        typing(c, n, id, a);
    };
    TalvikServiceImpl client([] { return QStringLiteral("tok"); }, callbacks, service.makeChannel());
    client.connect();
    ASSERT_TRUE(service.waitForStreams(1));
    // Both envelopes travel on the same stream in this order. The second one arriving shows that
    // the exception of the first ended neither the stream nor the dispatching.
    for (const char *name : {"boom", "ok"}) {
        wire::Envelope e;
        e.set_type("typing");
        e.set_typing_user(name);
        service.push(e);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.events.empty(); }, 5000));
    // Chat, user id and action were not set and arrive as empty strings, which leaves the bare
    // colons.
    EXPECT_EQ(recorder.events, std::vector<std::string>{"typing::ok::"});
    EXPECT_TRUE(client.isSubscribed());
}

TEST_F(ServerClient, ReconnectsAfterTheServiceRestartsAndMissesNothingAfter)
{
    auto service2 = std::make_unique<TestService>();
    // The client keeps the channel it was given, so the second service has to listen on the same
    // port and present the same certificate for that channel to reach and accept it.
    const int port = service2->port();
    const testsupport::TestCert cert = service2->cert();
    TalvikServiceImpl client([] { return QStringLiteral("tok"); }, recorder.callbacks(), service2->makeChannel());
    client.connect();
    ASSERT_TRUE(service2->waitForStreams(1));
    service2.reset(); // the service dies mid-stream
    service2 = std::make_unique<TestService>(port, cert);
    // The long limit leaves room for the client's reconnect delay as well as gRPC's own connection
    // backoff.
    ASSERT_TRUE(service2->waitForStreams(1, 20000));
    // Pushed only once the new stream is up, so all five must arrive, in order and once each.
    for (int i = 0; i < 5; ++i) {
        wire::Envelope e;
        e.set_chat_id("c");
        e.mutable_message()->set_id("m" + std::to_string(i));
        service2->push(e);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.size() >= 5; }, 5000));
    // A short pause lets a duplicate show up before the exact comparison.
    QTest::qWait(100);
    EXPECT_EQ(recorder.events,
        (std::vector<std::string>{"message:c:m0", "message:c:m1", "message:c:m2", "message:c:m3", "message:c:m4"}));
    EXPECT_EQ(recorder.reconnects, 1);
}

TEST_F(ServerClient, BadStreamInputIsDroppedWithoutCrashing)
{
    auto client = makeClient();
    client->connect();
    ASSERT_TRUE(service.waitForStreams(1));
    // A huge but valid envelope is delivered.
    wire::Envelope big;
    big.set_type("react");
    big.set_chat_id("c");
    // A hundred thousand small entries come to less than a megabyte, below gRPC's default receive
    // limit of 4 MB, so the size alone does not end the stream.
    for (int i = 0; i < 100000; ++i)
        big.add_reacts()->set_n(i);
    service.push(big);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.size() == 1; }, 5000));
    // Tests for a prefix: rfind from position 0 can only match at the start. The message id is
    // empty, hence the double colon, and 100000 is the number of reactions.
    EXPECT_EQ(recorder.events[0].rfind("react:c::100000:", 0), 0u);
    // Bytes that are no envelope end the stream; the client schedules its reconnect.
    service.pushRaw(std::string("\x12\xff\xff\xff\xff\x0f", 6));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->reconnectPending(); }, 5000));
    EXPECT_FALSE(client->isSubscribed());
    // Still only the large envelope: the broken one reached no callback.
    EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(ServerClient, EncryptedSearchHitsComeFromTheOpenedTextCache)
{
    auto client = makeClient();
    // Both hits below carry this same text, so only their ids can lead to different results.
    const QString cipher = QStringLiteral("\u0001TLKE1:eyJ2IjoyfQ==");
    // The opened text is stored under the message id. The write has to finish before the search,
    // or the lookup for m1 could come too early.
    QCoro::waitFor(client->e2eeHooks().messageCache().put(QStringLiteral("m1"), QStringLiteral("открытый текст")));
    wire::SearchMessagesResponse response;
    // Only m1 is in the cache; m2 stands for an encrypted message whose text was not kept.
    for (const char *id : {"m1", "m2"}) {
        auto *hit = response.add_hits();
        hit->set_chat_id("dm_a_b");
        hit->mutable_message()->set_id(id);
        hit->mutable_message()->set_text(cipher.toStdString());
    }
    service.script("/talvik.ChatService/SearchMessages", Outcome::reply(response));
    const auto hits = await(client->searchMessages(QStringLiteral("текст")));
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].message.text, QStringLiteral("открытый текст"));
    // A hit with no cached text is kept in the results and shows the placeholder, so the
    // ciphertext does not reach the user.
    EXPECT_EQ(hits[1].message.text, QStringLiteral("Старое зашифрованное сообщение"));
}
