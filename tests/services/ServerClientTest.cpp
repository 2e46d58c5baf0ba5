// The server client's core against the test service over TLS: call metadata, the permanent-ban
// hook, the live stream's connect/reconnect policy, envelope dispatch and the bounded retry.
#include "crypto/E2eeMessageCache.h"
#include "gen/Wire.h"
#include "services/AuthInterceptor.h"
#include "services/E2eeHooks.h"
#include "services/LivePipeline.h"
#include "services/LiveStream.h"
#include "services/ServerSession.h"
#include "services/ServiceCore.h"
#include "storage/DeviceInstall.h"
#include "storage/PrefsStore.h"
#include "support/TestService.h"
#include "util/Clock.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using services::ServerSession;
using testsupport::Outcome;
using testsupport::TestService;

namespace {

// Full method paths, used both to script an answer and to count the calls that arrived.
const std::string kSubscribe = "/talvik.ChatService/Subscribe";
const std::string kMe = "/talvik.AuthService/Me";

// Runs the event loop until the task ends and hands back its result, so a test body can stay an
// ordinary function.
template <typename T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// toStdString() gives UTF-8, so Cyrillic text and emoji can be compared with plain string
// literals.
std::string u8(const QString &text)
{
    return text.toStdString();
}

// Every event as one line, in arrival order.
struct Recorder : services::LiveEventSink
{
    std::vector<std::string> events;
    // Reconnects and bans are counted apart from the lines, so a test that compares the exact list
    // of events isn't disturbed by them.
    int reconnects = 0;
    int bans = 0;
    std::function<void(const services::LiveEvent &)> before; // may throw

    // The hook runs before anything is recorded. If it throws, the event leaves no line, which is
    // how a test sees that the failing event was dropped and a later one was not.
    void onEvent(const services::LiveEvent &event) override
    {
        if (before)
            before(event);
        using namespace services;
        // An event type without a branch adds no line here.
        std::visit(
            [this](const auto &e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, MessageEvent>)
                    add("message:" + u8(e.chatId) + ":" + u8(e.message.id.value_or(QString())));
                else if constexpr (std::is_same_v<E, TypingEvent>)
                    add("typing:" + u8(e.chatId) + ":" + u8(e.userName) + ":" + u8(e.userId) + ":" + u8(e.action));
                else if constexpr (std::is_same_v<E, DraftEvent>)
                    add("draft:" + u8(e.chatId) + ":" + u8(e.text));
                else if constexpr (std::is_same_v<E, CommentsEvent>)
                    add("comments:" + u8(e.chatId) + ":" + u8(e.postId) + ":" + std::to_string(e.count));
                else if constexpr (std::is_same_v<E, ReadEvent>)
                    add("read:" + u8(e.chatId) + ":" + u8(e.readerId) + ":" + std::to_string(e.upToSeq) + ":"
                        + std::to_string(e.count));
                else if constexpr (std::is_same_v<E, DeleteEvent>)
                    add("delete:" + u8(e.chatId) + ":" + u8(e.messageId));
                else if constexpr (std::is_same_v<E, ModHideEvent>)
                    add("mod_hide:" + u8(e.chatId) + ":" + u8(e.messageId));
                else if constexpr (std::is_same_v<E, EditEvent>)
                    add("edit:" + u8(e.chatId) + ":" + u8(e.messageId) + ":" + u8(e.text));
                else if constexpr (std::is_same_v<E, ReactEvent>) {
                    // Shows the number of reactions and the details of the first one, so a list of
                    // 100000 still makes a short line. One thumbs-up with count 2 that includes
                    // the user reads "1:👍2me".
                    const auto &r = e.reactions;
                    add("react:" + u8(e.chatId) + ":" + u8(e.messageId) + ":" + std::to_string(r.size()) + ":"
                        + (r.empty() ? "" : u8(r[0].e) + std::to_string(r[0].n) + (r[0].me ? "me" : "")) + ":"
                        + u8(e.roster));
                } else if constexpr (std::is_same_v<E, PollEvent>)
                    add("poll:" + u8(e.chatId) + ":" + u8(e.messageId));
                else if constexpr (std::is_same_v<E, PresenceEvent>)
                    add("presence:" + u8(e.userId) + (e.online ? ":on" : ":off"));
                else if constexpr (std::is_same_v<E, ActivityEvent>)
                    add("activity:" + u8(e.userId) + ":" + u8(e.activity.title));
                else if constexpr (std::is_same_v<E, PinEvent>)
                    add("pin:" + u8(e.chatId) + ":" + u8(e.messageId));
                else if constexpr (std::is_same_v<E, UnpinEvent>)
                    add("unpin:" + u8(e.chatId));
                else if constexpr (std::is_same_v<E, ModerationEvent>)
                    add("moderation:" + u8(e.chatId) + ":" + u8(e.targetUserId) + ":" + u8(e.action));
                else if constexpr (std::is_same_v<E, StaffReportEvent>)
                    add("staff_report");
                else if constexpr (std::is_same_v<E, StaffNoticeEvent>)
                    add("staff_notice");
                else if constexpr (std::is_same_v<E, StaffQueueEvent>)
                    add("staff_queue:" + std::to_string(e.atMs));
                else if constexpr (std::is_same_v<E, GuildEvent>)
                    add("guild:" + u8(e.guildId) + ":" + u8(e.event));
                else if constexpr (std::is_same_v<E, VoiceEvent>)
                    add("voice");
                else if constexpr (std::is_same_v<E, RingEvent>)
                    add("ring:" + u8(e.chatId) + ":" + u8(e.kind) + ":" + u8(e.mode) + ":" + u8(e.callerName) + ":"
                        + u8(e.callerId));
                else if constexpr (std::is_same_v<E, ReconnectedEvent>)
                    ++reconnects;
                else if constexpr (std::is_same_v<E, PermanentBanEvent>)
                    ++bans;
                else if constexpr (std::is_same_v<E, SlowModeEvent>)
                    add("slowmode:" + u8(e.chatId) + ":" + std::to_string(e.seconds));
                else if constexpr (std::is_same_v<E, WriteBannedEvent>)
                    add("write_banned");
                else if constexpr (std::is_same_v<E, TextsOpenableEvent>)
                    add("texts_openable");
            },
            event);
    }
    void add(std::string line) { events.push_back(std::move(line)); }

    // Hands out a pointer to this recorder, so the recorder has to outlive the session that gets
    // it.
    services::TalvikCallbacks callbacks()
    {
        services::TalvikCallbacks cb;
        cb.events = this;
        return cb;
    }
};

// Each test gets its own service, token, recorder and manual clock. The sessions are locals of the
// test bodies and so are destroyed before these members, which they use through pointers and
// references.
class ServerClient : public ::testing::Test
{
protected:
    // Up once its channel check (on the manual clock) sees the channel connected.
    bool waitUp(services::LiveStream &stream)
    {
        // Real time doesn't move the manual clock, so each poll that finds the stream down
        // advances it by one check interval. The clock may therefore have moved by several
        // intervals when this returns.
        return QTest::qWaitFor(
            [&] {
                if (!stream.online())
                    clock.advance(services::LiveStream::kReadyCheckMs);
                return stream.online();
            },
            5000);
    }

    // The install state is reached through a static call and so outlives a single test. Without
    // the reset, an id left by an earlier test could add a header that the metadata test expects
    // to be absent.
    void SetUp() override { storage::DeviceInstall::resetForTesting(); }

    // Without an argument the session talks to the fixture's service. The restart test passes its
    // own, since it has to destroy it.
    std::unique_ptr<ServerSession> makeClient(const TestService *on = nullptr)
    {
        ServerSession::Options options;
        // The provider reads the member at each call, so assigning or clearing token in a test
        // acts on an existing session, as signing in or out would.
        options.tokenProvider = [this] { return token; };
        options.callbacks = recorder.callbacks();
        options.channel = (on ? on : &service)->makeChannel();
        options.clock = &clock;
        options.prefs = &prefs;
        return std::make_unique<ServerSession>(std::move(options));
    }

    // Must be declared before prefs, whose file path is built from it: members are initialised in
    // order of declaration.
    QTemporaryDir dir;
    storage::PrefsStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    TestService service;
    QString token = QStringLiteral("tok");
    Recorder recorder;
    util::ManualClock clock;
};

} // namespace

// Makes one login for each token and then compares the headers the service received, so it sees
// the result of the interceptor and the caller's own options together.
TEST_F(ServerClient, MetadataOfEveryCall)
{
    struct Case
    {
        QString token;
        std::optional<std::string> authorization;
    };
    // A null token and an empty one both mean no authorization header at all, not a "Bearer " with
    // nothing behind it.
    const Case cases[]
        = {{{}, std::nullopt}, {QStringLiteral(""), std::nullopt}, {QStringLiteral("abc"), "Bearer abc"}};
    for (const Case &c : cases) {
        auto client = services::buildAuthClient([&] { return c.token; }, service.makeChannel());
        gen::CallOptions own;
        own.set("x-talvik-platform", "Other"); // the interceptor's value wins
        own.set("x-recaptcha-token", "cap"); // a key it never writes stays
        ASSERT_TRUE(await(client->login(wire::LoginRequest(), own)).ok());
    }
    // Calls are recorded in order of arrival and each login was awaited before the next, so call i
    // belongs to case i.
    const auto calls = service.callsTo("/talvik.AuthService/Login");
    ASSERT_EQ(calls.size(), 3u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto &call = calls[i];
        EXPECT_EQ(call.header("x-talvik-platform"), "Windows");
        // Metadata may hold the same key several times. A count of 1 shows that the caller's
        // "Other" was replaced and not sent along with the right value.
        EXPECT_EQ(call.metadata.count("x-talvik-platform"), 1u);
        EXPECT_EQ(call.header("x-talvik-version"), "0.23.57");
        EXPECT_EQ(call.header("x-talvik-login-challenge"), "1");
        EXPECT_EQ(call.header("x-talvik-install"), std::nullopt); // no install id yet
        EXPECT_EQ(call.header("x-recaptcha-token"), "cap");
        EXPECT_EQ(call.header("authorization"), cases[i].authorization);
    }
}

TEST_F(ServerClient, PermanentBanAnswerFiresTheHookOnceAndStillFailsTheCall)
{
    int fired = 0;
    // Shared between the test and the client, so the hook can be changed after the client has been
    // built.
    const auto ban = std::make_shared<services::PermanentBan>();
    ban->setOnBanned([&] { ++fired; });
    auto client = services::buildAuthClient([] { return QStringLiteral("t"); }, service.makeChannel(), ban);
    struct Case
    {
        grpc::StatusCode code;
        std::string message;
        int fires;
    };
    // The hook needs both the status and the marker. The marker may stand anywhere in the text, as
    // in the first row, but its case matters, as in the second, and with UNAUTHENTICATED it
    // doesn't count.
    const Case cases[] = {{grpc::StatusCode::PERMISSION_DENIED, "account PERMANENTLY_BANNED by staff", 1},
        {grpc::StatusCode::PERMISSION_DENIED, "permanently_banned", 0},
        {grpc::StatusCode::UNAUTHENTICATED, "PERMANENTLY_BANNED", 0},
        {grpc::StatusCode::PERMISSION_DENIED, "писать пока нельзя", 0}};
    for (const Case &c : cases) {
        // Reset for each row because one client and one hook serve all of them.
        fired = 0;
        service.script(kMe, Outcome::error(c.code, c.message));
        const auto reply = await(client->me(wire::MeRequest()));
        EXPECT_EQ(reply.status.error_code(), c.code) << c.message;
        // The caller still gets the status and text as the service sent them. The hook only
        // watches and doesn't consume the failure.
        EXPECT_EQ(reply.status.error_message(), c.message);
        EXPECT_EQ(fired, c.fires) << c.message;
    }
    // An empty function takes the hook away. The next ban answer must then simply fail the call.
    ban->setOnBanned({});
    service.script(kMe, Outcome::error(grpc::StatusCode::PERMISSION_DENIED, "PERMANENTLY_BANNED"));
    EXPECT_FALSE(await(client->me(wire::MeRequest())).ok()); // no hook: observed, nothing happens
}

TEST_F(ServerClient, ClientIdFormat)
{
    auto client = makeClient();
    // The id is two hexadecimal numbers joined by a dash.
    const QStringList parts = client->clientId().split(QLatin1Char('-'));
    ASSERT_EQ(parts.size(), 2);
    bool ok = false;
    const qint64 micros = parts[0].toLongLong(&ok, 16);
    EXPECT_TRUE(ok);
    // The first part is a time in microseconds, so dividing by 1e6 gives seconds since the epoch.
    // A minute of tolerance covers a slow run.
    EXPECT_NEAR(double(micros) / 1e6, double(QDateTime::currentSecsSinceEpoch()), 60.0);
    // The second part stays below 2147483647, the largest signed 32-bit value.
    EXPECT_LT(parts[1].toLongLong(&ok, 16), 2147483647);
    EXPECT_EQ(parts[1], parts[1].toLower());
}

TEST_F(ServerClient, ConnectOpensOneStreamAndNeedsAToken)
{
    auto client = makeClient();
    // With no token, connect() must do nothing at all: it opens no stream and arms no retry that
    // would keep failing until someone signs in.
    token.clear();
    client->stream().connect();
    EXPECT_FALSE(client->stream().isSubscribed());
    EXPECT_FALSE(client->stream().reconnectPending());

    token = QStringLiteral("tok");
    client->stream().connect();
    // The second connect() finds a stream already open and must not start another.
    client->stream().connect();
    ASSERT_TRUE(service.waitForStreams(1));
    // Gives a wrongly opened second stream time to reach the service before the calls are counted.
    QTest::qWait(50);
    const auto subscribed = service.callsTo(kSubscribe);
    ASSERT_EQ(subscribed.size(), 1u);
    EXPECT_EQ(subscribed[0].requestAs<wire::SubscribeRequest>().client_id(), client->clientId().toStdString());
    EXPECT_EQ(subscribed[0].header("authorization"), "Bearer tok");
    // The first connection is not a reconnect, so listeners aren't told that they may have missed
    // something.
    EXPECT_EQ(recorder.reconnects, 0);
}

TEST_F(ServerClient, RenewKeepsTheStreamOfTheSameTokenAndReopensForAnother)
{
    auto client = makeClient();
    client->stream().connect();
    ASSERT_TRUE(service.waitForStreams(1));
    // Same token, so renew() has nothing to do. The next line waits 200 ms for a second
    // subscription and expects none.
    client->stream().renew();
    EXPECT_FALSE(service.waitForCalls(kSubscribe, 2, 200));
    EXPECT_EQ(recorder.reconnects, 0);

    token = QStringLiteral("tok2"); // another session signed in meanwhile
    client->stream().renew();
    // The call count is used because a count of open streams couldn't tell the new stream from the
    // old one.
    ASSERT_TRUE(service.waitForCalls(kSubscribe, 2));
    EXPECT_EQ(service.callsTo(kSubscribe).back().header("authorization"), "Bearer tok2");
    EXPECT_TRUE(client->stream().isSubscribed());
}

TEST_F(ServerClient, EndedStreamReconnectsAfterThreeSecondsOnce)
{
    auto client = makeClient();
    client->stream().connect();
    ASSERT_TRUE(service.waitForStreams(1));
    service.endStreams(grpc::Status::OK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->stream().reconnectPending(); }, 5000));
    EXPECT_FALSE(client->stream().isSubscribed());
    // The channel connects afresh a second before the retry, which subscribes 3 s after the end.
    EXPECT_EQ(clock.nextDueIn(), services::LiveStream::kReconnectDelayMs - services::LiveStream::kFreshConnectLeadMs);
    // Stops one millisecond short of the retry. The earlier step of reconnecting the channel has
    // run by now, and it must not subscribe by itself.
    clock.advance(services::LiveStream::kReconnectDelayMs - 1);
    EXPECT_EQ(service.callsTo(kSubscribe).size(), 1u);
    clock.advance(1);
    // True as soon as the timer has fired, before the service has seen the call, which is why the
    // next check on the service waits.
    EXPECT_TRUE(client->stream().isSubscribed());
    EXPECT_FALSE(client->stream().reconnectPending());
    ASSERT_TRUE(service.waitForCalls(kSubscribe, 2));
    EXPECT_EQ(recorder.reconnects, 1);
}

// Each row ends the open stream with a real status from the service.
TEST_F(ServerClient, StreamFailurePolicy)
{
    using C = grpc::StatusCode;
    // tokenHeld says whether the user is still signed in when the stream ends. The first two rows
    // differ in this alone: UNAUTHENTICATED after signing out is final, but with a token it is
    // retried. A permanent ban is the other end without a retry, and it is reported once.
    const struct
    {
        const char *name;
        grpc::Status status;
        bool tokenHeld;
        bool retried;
        int bans;
    } cases[] = {
        {"unauthenticated after sign-out", grpc::Status(C::UNAUTHENTICATED, "no session"), false, false, 0},
        {"unauthenticated with a token", grpc::Status(C::UNAUTHENTICATED, "expired"), true, true, 0},
        {"unavailable", grpc::Status(C::UNAVAILABLE, "down"), true, true, 0},
        {"ended", grpc::Status::OK, true, true, 0},
        {"permanent ban", grpc::Status(C::PERMISSION_DENIED, "account PERMANENTLY_BANNED"), true, false, 1},
        {"other refusal", grpc::Status(C::PERMISSION_DENIED, "not allowed"), true, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        recorder.bans = 0;
        token = QStringLiteral("tok");
        auto client = makeClient();
        client->stream().connect();
        ASSERT_TRUE(service.waitForStreams(1));
        // Cleared only after the stream is open, since connect() does nothing without a token.
        if (!c.tokenHeld)
            token.clear();
        service.endStreams(c.status);
        // Waits for the stream to end and not for a retry, because some rows expect that there is
        // none.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !client->stream().isSubscribed(); }, 5000));
        QTest::qWait(20); // a ban or timer would come with the same delivery
        EXPECT_EQ(client->stream().reconnectPending(), c.retried);
        // One timer when a retry is due and otherwise an empty clock, so nothing left over can
        // reopen the stream later.
        EXPECT_EQ(clock.pending(), c.retried ? 1 : 0);
        EXPECT_EQ(recorder.bans, c.bans);
        client.reset();
        EXPECT_EQ(clock.pending(), 0); // the timer goes with the client
        // The service must see the old stream go first. Otherwise the next row's waitForStreams(1)
        // could be satisfied by it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return service.openStreams() == 0; }, 5000));
    }
}

TEST_F(ServerClient, ReconnectPolicyKeepsOneTimerAndReconnectStartsAgain)
{
    auto client = makeClient();
    client->stream().connect();
    ASSERT_TRUE(service.waitForStreams(1));
    service.endStreams(grpc::Status(grpc::StatusCode::UNAVAILABLE, "down"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->stream().reconnectPending(); }, 5000));

    // A second failure within the delay keeps the one timer.
    client->stream().connect();
    ASSERT_TRUE(service.waitForStreams(1));
    service.endStreams(grpc::Status(grpc::StatusCode::UNAVAILABLE, "down again"));
    // A retry is already pending from the first failure, so reconnectPending() can't show the
    // second one. The end of the subscription does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client->stream().isSubscribed(); }, 5000));
    EXPECT_EQ(clock.pending(), 1);

    // reconnect() drops the pending timer and subscribes at once; its later failure arms a fresh one.
    client->stream().reconnect();
    EXPECT_FALSE(client->stream().reconnectPending());
    // What may wait is the new stream's own (its channel check or, once up, its first question).
    EXPECT_EQ(clock.pending(), 1);
    // These two checks show that the one timer left is not the cancelled retry: it is due within
    // the probe interval, and not at the moment a new retry would start with.
    EXPECT_LE(clock.nextDueIn(), services::LiveStream::kProbeEveryMs);
    EXPECT_NE(clock.nextDueIn(), services::LiveStream::kReconnectDelayMs - services::LiveStream::kFreshConnectLeadMs);
    ASSERT_TRUE(service.waitForStreams(1));
    service.endStreams(grpc::Status::OK);
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->stream().reconnectPending(); }, 5000));
    // The full delay again, so the new failure starts its own countdown and doesn't inherit what
    // was left of the old one.
    EXPECT_EQ(clock.nextDueIn(), services::LiveStream::kReconnectDelayMs - services::LiveStream::kFreshConnectLeadMs);
}

// A stopped service keeps its connections open: the up stream asks, one question at a time, and only a
// missed answer takes it down; the stream it reconnects counts as up only once the service answers again.
TEST_F(ServerClient, AnUpStreamAsksOneQuestionAtATimeAndOnlyAMissedAnswerTakesItDown)
{
    using services::LiveStream;
    auto client = makeClient();
    LiveStream &stream = client->stream();
    std::vector<std::function<void(int)>> asked;
    std::vector<qint64> deadlines;
    // Replaces the real question with a recorder: each one leaves its deadline and its callback
    // here, and the test answers by calling the callback with a status code, whenever it likes.
    stream.setProbe([&](qint64 deadlineMs, std::function<void(int)> done) {
        deadlines.push_back(deadlineMs);
        asked.push_back(std::move(done));
    });
    stream.connect();
    ASSERT_TRUE(service.waitForStreams(1));
    // Questions begin once the stream is up, so the interval measured next must start from here.
    ASSERT_TRUE(waitUp(stream));

    // One millisecond short of the interval nothing has been asked, and the next millisecond
    // brings the first question.
    clock.advance(LiveStream::kProbeEveryMs - 1);
    EXPECT_TRUE(asked.empty());
    clock.advance(1);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(deadlines[0], LiveStream::kProbeDeadlineMs);
    // Three intervals pass without an answer. Were questions sent on a fixed beat, there would be
    // four by now.
    clock.advance(3 * LiveStream::kProbeEveryMs); // an unanswered question is never joined by another
    EXPECT_EQ(asked.size(), 1u);

    // Any answer in time is the service being there, a refusal too.
    for (const grpc::StatusCode answer : {grpc::StatusCode::OK, grpc::StatusCode::UNAUTHENTICATED,
             grpc::StatusCode::INTERNAL, grpc::StatusCode::RESOURCE_EXHAUSTED}) {
        SCOPED_TRACE(int(answer));
        const size_t before = asked.size();
        // Answers the newest open question. The answer sets the next one going, due a full
        // interval later, so each round ends with a question open for the following round.
        asked.back()(int(answer));
        EXPECT_TRUE(stream.online());
        EXPECT_FALSE(stream.reconnectPending());
        clock.advance(LiveStream::kProbeEveryMs);
        ASSERT_EQ(asked.size(), before + 1);
    }

    // The first round answers the question left open by the loop above, the second the one asked
    // when the stream was subscribed again.
    for (const grpc::StatusCode missed : {grpc::StatusCode::DEADLINE_EXCEEDED, grpc::StatusCode::UNAVAILABLE}) {
        SCOPED_TRACE(int(missed));
        // A missed answer acts at once: the stream is down, no longer subscribed and waiting for
        // its retry when the callback returns.
        asked.back()(int(missed));
        EXPECT_FALSE(stream.online());
        EXPECT_FALSE(stream.isSubscribed());
        EXPECT_TRUE(stream.reconnectPending());
        const size_t before = asked.size();
        // Stops just before the retry, which makes the question on the next millisecond belong to
        // the new subscription.
        clock.advance(LiveStream::kReconnectDelayMs - 1); // down: nothing asks until the retry subscribes
        EXPECT_EQ(asked.size(), before);
        clock.advance(1);
        ASSERT_TRUE(stream.isSubscribed());
        // The channel still says connected, which a stopped service does too: only an answer brings it up.
        ASSERT_EQ(asked.size(), before + 1);
        // Lets real channel events come in, so the check below also covers a channel that reports
        // itself connected.
        QTest::qWait(50);
        EXPECT_FALSE(stream.online());
    }
    // Code 0 is OK, and this answer is what brings the stream up.
    asked.back()(0);
    EXPECT_TRUE(stream.online());

    // Signed out with a question open: its answer changes nothing and nothing asks again.
    clock.advance(LiveStream::kProbeEveryMs);
    // Makes sure that a question really is open, or the late answer below would prove nothing.
    ASSERT_TRUE(stream.probing());
    stream.close();
    // The callback outlives close() and is called with a code that would otherwise take the stream
    // down and arm a retry.
    asked.back()(int(grpc::StatusCode::DEADLINE_EXCEEDED));
    EXPECT_FALSE(stream.reconnectPending());
    const size_t closedAt = asked.size();
    clock.advance(10 * LiveStream::kProbeEveryMs);
    EXPECT_EQ(asked.size(), closedAt);
    // Signing out leaves no timer behind, neither for a question nor for a retry.
    EXPECT_EQ(clock.pending(), 0);
}

// The real question over TLS: who am I, with the session's token and its own deadline; a slow answer within
// it keeps the stream up, one past it takes the stream down.
TEST_F(ServerClient, TheServiceIsAskedWhoAmIAndOnlyAnAnswerPastTheDeadlineCounts)
{
    using services::LiveStream;
    auto client = makeClient();
    LiveStream &stream = client->stream();
    stream.connect();
    ASSERT_TRUE(service.waitForStreams(1));
    ASSERT_TRUE(waitUp(stream));

    // The manual clock only decides when the question is asked. The answer's delay and the
    // deadline run in real time, which makes this test take several seconds.
    service.script(kMe, Outcome{grpc::StatusCode::OK, {}, {}, std::chrono::milliseconds(3000)});
    clock.advance(LiveStream::kProbeEveryMs);
    ASSERT_TRUE(service.waitForCalls(kMe, 1));
    EXPECT_EQ(service.callsTo(kMe)[0].header("authorization"), "Bearer tok");
    // Waits for the question to be settled, so the checks below see the state after the answer and
    // not while it is still open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stream.probing(); }, 8000));
    EXPECT_TRUE(stream.online());
    EXPECT_FALSE(stream.reconnectPending());

    // The deadline has to lie between the 3 s above and the 7 s here. If kProbeDeadlineMs is moved
    // outside that range, the two delays must move with it.
    service.script(kMe, Outcome{grpc::StatusCode::OK, {}, {}, std::chrono::milliseconds(7000)});
    clock.advance(LiveStream::kProbeEveryMs);
    ASSERT_TRUE(service.waitForCalls(kMe, 2));
    QElapsedTimer asked;
    asked.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stream.online(); }, 8000));
    // The stopwatch starts after the call has reached the service and so a little later than the
    // deadline, which the 500 ms allow for.
    EXPECT_GE(asked.elapsed(), LiveStream::kProbeDeadlineMs - 500);
    EXPECT_TRUE(stream.reconnectPending());
}

// Each row fills an envelope and names the lines it must produce, where an empty list means that
// the envelope is dropped. The type picks the event, and some types also need their own part of
// the envelope to be present.
TEST_F(ServerClient, DispatchByType)
{
    struct Row
    {
        std::function<void(wire::Envelope &)> fill;
        std::vector<std::string> expected;
    };
    auto withMessage = [](wire::Envelope &e) { e.mutable_message()->set_id("m9"); };
    const std::vector<Row> rows = {
        {[](wire::Envelope &e) {
             e.set_type("typing");
             e.set_chat_id("c");
             e.set_typing_user("Аня");
             e.set_typing_user_id("u1");
             e.set_typing_action("voice");
             // A message is present too, but the type decides: the result is one typing event and
             // no message.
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
             // 1 << 40 is 1099511627776, which a 32-bit field on the way would cut off.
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
             // For a reaction, the typing_user field carries the roster. It must arrive whole,
             // with its separator character.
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
             // No poll is attached, so there is nothing to show and the envelope gives no event.
             e.set_type("poll");
             e.set_chat_id("c");
             e.set_message_id("m");
         },
            {}},
        {[](wire::Envelope &e) {
             e.set_type("poll");
             e.set_chat_id("c");
             e.set_message_id("m");
             // Touching the field is enough to mark it present, even though the poll is empty.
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
             // The message id is sent but the event has no use for it: an unpin names just the
             // chat.
             e.set_message_id("m");
         },
            {"unpin:c"}},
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
             // This type reuses read_seq for a time in milliseconds, which ends up in atMs.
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
             // As with polls, an empty state counts and a missing one drops the event, as the row
             // above shows.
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
             // "msg" comes out just like the empty type in the next row: with a message attached,
             // both give a message event.
             e.set_type("msg");
             e.set_chat_id("c");
             withMessage(e);
         },
            {"message:c:m9"}},
        {[withMessage](wire::Envelope &e) {
             e.set_chat_id("c");
             withMessage(e);
         },
            {"message:c:m9"}},
        {[](wire::Envelope &e) {
             // An unknown type without a message is ignored, so a newer service can send kinds
             // that this client doesn't know.
             e.set_type("whatever");
             e.set_chat_id("c");
         },
            {}},
    };
    // Without an opener nothing has to wait, so each event arrives inside push() and can be
    // checked right after it.
    services::LivePipeline pipeline(recorder);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        recorder.events.clear();
        wire::Envelope envelope;
        rows[i].fill(envelope);
        pipeline.push(envelope);
        EXPECT_EQ(recorder.events, rows[i].expected) << "row " << i << " type " << envelope.type();
    }
}

TEST_F(ServerClient, ThrowingSinkKeepsTheStreamAlive)
{
    // Throws for one particular user name, before the recorder writes its line.
    recorder.before = [](const services::LiveEvent &event) {
        if (const auto *typing = std::get_if<services::TypingEvent>(&event); typing && typing->userName == "boom")
            throw std::runtime_error("bad typing");
    };
    auto client = makeClient();
    client->stream().connect();
    ASSERT_TRUE(service.waitForStreams(1));
    // "boom" goes first, so a line for "ok" can only appear if the stream outlived the exception.
    for (const char *name : {"boom", "ok"}) {
        wire::Envelope e;
        e.set_type("typing");
        e.set_typing_user(name);
        service.push(e);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.events.empty(); }, 5000));
    // The chat, user id and action were never set, which leaves their places in the line empty.
    EXPECT_EQ(recorder.events, std::vector<std::string>{"typing::ok::"});
    EXPECT_TRUE(client->stream().isSubscribed());
}

TEST_F(ServerClient, ReconnectsAfterTheServiceRestartsAndMissesNothingAfter)
{
    auto service2 = std::make_unique<TestService>();
    // The port and certificate are kept so that the second service can take the first one's place.
    // The session keeps its channel and must find the same address and the same identity there.
    const int port = service2->port();
    const testsupport::TestCert cert = service2->cert();
    auto client = makeClient(service2.get());
    client->stream().connect();
    ASSERT_TRUE(service2->waitForStreams(1));
    service2.reset(); // the service dies mid-stream
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->stream().reconnectPending(); }, 5000));
    service2 = std::make_unique<TestService>(port, cert);
    // The channel may need a few attempts before the new service answers; each one subscribes again.
    int attempts = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Time moves only when a retry is waiting, so each pass through this branch stands for
            // one attempt and attempts can be compared with the reconnect count at the end.
            if (client->stream().reconnectPending()) {
                ++attempts;
                clock.advance(services::LiveStream::kReconnectDelayMs);
            }
            // One open stream on the new service ends the wait, and the pushes below then have a
            // receiver.
            return service2->openStreams() == 1;
        },
        20000));
    for (int i = 0; i < 5; ++i) {
        wire::Envelope e;
        e.set_chat_id("c");
        e.mutable_message()->set_id("m" + std::to_string(i));
        service2->push(e);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.size() >= 5; }, 5000));
    // Leaves time for duplicates, which the exact comparison below would show.
    QTest::qWait(100);
    EXPECT_EQ(recorder.events,
        (std::vector<std::string>{"message:c:m0", "message:c:m1", "message:c:m2", "message:c:m3", "message:c:m4"}));
    // Each retry announces one reconnect, including those that found no service yet.
    EXPECT_EQ(recorder.reconnects, attempts);
}

TEST_F(ServerClient, BadStreamInputIsDroppedWithoutCrashing)
{
    auto client = makeClient();
    client->stream().connect();
    ASSERT_TRUE(service.waitForStreams(1));
    // A huge but valid envelope is delivered.
    wire::Envelope big;
    big.set_type("react");
    big.set_chat_id("c");
    // 100000 entries make the envelope large while it remains valid, so size alone must not end
    // the stream.
    for (int i = 0; i < 100000; ++i)
        big.add_reacts()->set_n(i);
    service.push(big);
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.events.size() == 1; }, 5000));
    // rfind() with position 0 tests for a prefix. The double colon is the message id, which was
    // not set.
    EXPECT_EQ(recorder.events[0].rfind("react:c::100000:", 0), 0u);
    // Bytes that are no envelope end the stream; the client schedules its reconnect.
    service.pushRaw(std::string("\x12\xff\xff\xff\xff\x0f", 6));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client->stream().reconnectPending(); }, 5000));
    EXPECT_FALSE(client->stream().isSubscribed());
    // The broken bytes added no event of their own: the large one is still the only one.
    EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(ServerClient, EncryptedSearchHitsComeFromTheOpenedTextCache)
{
    auto client = makeClient();
    // The same encrypted text is used for both hits, so whatever differs in the results comes from
    // the cache.
    const QString cipher = QStringLiteral("\u0001TLKE1:eyJ2IjoyfQ==");
    // Only m1 gets an opened text, stored under its message id. m2 stays unknown to the cache.
    QCoro::waitFor(client->opener().messageCache().put(QStringLiteral("m1"), QStringLiteral("открытый текст")));
    wire::SearchMessagesResponse response;
    for (const char *id : {"m1", "m2"}) {
        auto *hit = response.add_hits();
        hit->set_chat_id("dm_a_b");
        hit->mutable_message()->set_id(id);
        hit->mutable_message()->set_text(cipher.toStdString());
    }
    service.script("/talvik.ChatService/SearchMessages", Outcome::reply(response));
    const QList<model::MessageHit> hits = *await(client->chats().searchMessages(QStringLiteral("текст"))).value;
    ASSERT_EQ(hits.size(), 2);
    // The cached text replaces the encrypted one from the answer.
    EXPECT_EQ(hits[0].message.text, QStringLiteral("открытый текст"));
    // With no cached text the hit stays in the list and shows a fixed notice, so the user never
    // sees the encrypted form.
    EXPECT_EQ(hits[1].message.text, QStringLiteral("Старое зашифрованное сообщение"));
}
