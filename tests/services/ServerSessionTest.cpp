// One session against the test service over TLS: the Result of every family, the bounded retry on the
// session's clock, the channel's maximum age, and ending the session with calls of every family in flight.
#include "services/ServerSession.h"
#include "services/LiveStream.h"
#include "services/OperationCall.h"
#include "services/ServiceCore.h"
#include "storage/PrefsStore.h"
#include "support/FakeConsole.h"
#include "support/FakeServiceCore.h"
#include "support/TestService.h"
#include "support/Wait.h"
#include "util/Clock.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace services;
using storage::PrefsStore;
using testsupport::Outcome;
using testsupport::TestService;

namespace {

// Keeps what a task gives, so a test can go on while it runs.
template <typename T> QCoro::Task<> store(QCoro::Task<T> task, std::optional<T> *out)
{
    // The pointer is written only when the task completes normally; if it throws, the optional
    // stays empty and the exception stays with the returned task. The target has to outlive the
    // coroutine, which is why tests declare their optionals before the tasks that fill them.
    out->emplace(co_await std::move(task));
}

class Session : public ::testing::Test
{
protected:
    // The session gets plain pointers to the fixture's clock and prefs, so it must be destroyed
    // before the fixture. A session held in a local of the test body is.
    std::unique_ptr<ServerSession> makeSession(TalvikCallbacks callbacks = {})
    {
        ServerSession::Options options;
        options.tokenProvider = [] { return QStringLiteral("tok"); };
        options.callbacks = std::move(callbacks);
        options.channel = service.makeChannel();
        options.clock = &clock;
        options.prefs = &prefs;
        return std::make_unique<ServerSession>(std::move(options));
    }

    // Declared before prefs, whose initializer asks it for a path; members are built in this order
    // and destroyed in reverse, so the directory also outlasts the store.
    QTemporaryDir dir;
    PrefsStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    TestService service;
    util::ManualClock clock;
    testsupport::FakeConsole console;
};

const std::string kGetChats = "/talvik.ChatService/GetChats";

} // namespace

// Time moves only through clock.advance(), so each wait is checked to the millisecond without real
// sleeping; the 5000 ms limits are real time and only bound a failing run.
TEST_F(Session, RetryWaitsOnTheSessionClockBeforeEachAttempt)
{
    using C = grpc::StatusCode;
    struct Case
    {
        std::vector<C> answers; // the last one repeats
        // One entry for each expected retry, in milliseconds, so the expected number of attempts
        // is this size plus one.
        std::vector<qint64> waits;
        Status status;
        int code;
    };
    // The third row shows the limit: three waits allow four attempts, so the fifth answer, OK, is
    // never asked for and the fourth failure (UNAVAILABLE, code 14) is the result. The second and
    // fourth rows show that NOT_FOUND and PERMISSION_DENIED end the call at once, even after an
    // earlier retry.
    const Case cases[] = {
        {{C::UNAVAILABLE, C::UNAVAILABLE, C::UNAVAILABLE, C::OK}, {400, 800, 1600}, Status::Ok, 0},
        {{C::NOT_FOUND}, {}, Status::NotFound, 5},
        {{C::UNKNOWN, C::DEADLINE_EXCEEDED, C::UNAVAILABLE, C::UNAVAILABLE, C::OK}, {400, 800, 1600}, Status::Offline,
            14},
        {{C::UNAVAILABLE, C::PERMISSION_DENIED}, {400}, Status::PermissionDenied, 7},
    };
    // Shared by all rows, so the waits must start again from 400 for each call and not carry on
    // from the previous one.
    auto session = makeSession();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.waits.size());
        // Atomic because the service's handler increments it while the test body reads it, with no
        // lock between them.
        std::atomic<int> attempts{0};
        service.handle(kGetChats, [&](const testsupport::RecordedCall &) {
            // The post-increment gives the index of this attempt, and the clamp repeats the last
            // answer. With the single answer NOT_FOUND, an unexpected second attempt would read
            // index min(1, 0) = 0 and not run past the end.
            const C code = c.answers[std::min<std::size_t>(std::size_t(attempts++), c.answers.size() - 1)];
            return code == C::OK ? Outcome::reply(wire::ChatList()) : Outcome::error(code, "x");
        });
        std::optional<Result<QList<model::Chat>>> result;
        auto running = store(session->chats().fetchChats(), &result);
        for (std::size_t i = 0; i < c.waits.size(); ++i) {
            // A pending sleep means the failed attempt has come back and the retry is waiting.
            // Advancing before that would move time with nothing to wake, and the later sleep
            // would then never come due.
            ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pending() == 1; }, 5000));
            EXPECT_EQ(clock.nextDueIn(), c.waits[i]) << "wait " << i;
            // For a wait of 400 this moves 399 ms: the sleep must still be pending and no new
            // attempt made. The single millisecond after the checks releases it.
            clock.advance(c.waits[i] - 1);
            EXPECT_EQ(clock.pending(), 1); // not a millisecond early
            EXPECT_EQ(attempts.load(), int(i) + 1);
            clock.advance(1);
        }
        // The clock isn't moved here, so one retry more than the row lists would leave the call
        // asleep and this wait would time out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
        EXPECT_EQ(attempts.load(), int(c.waits.size()) + 1);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->code, c.code);
        EXPECT_EQ(clock.pending(), 0);
    }
}

TEST_F(Session, ResultsClassifyFailuresInOnePlace)
{
    int bans = 0;
    auto session = makeSession();
    session->permanentBan()->setOnBanned([&] { ++bans; });
    struct Case
    {
        grpc::StatusCode code;
        std::string message;
        Status status;
        bool banned;
        bool unreached;
    };
    // The first two rows share a gRPC code and a status; only the message text tells a ban from an
    // ordinary refusal.
    const Case cases[] = {
        {grpc::StatusCode::PERMISSION_DENIED, "nope", Status::PermissionDenied, false, false},
        {grpc::StatusCode::PERMISSION_DENIED, "account PERMANENTLY_BANNED", Status::PermissionDenied, true, false},
        {grpc::StatusCode::UNAVAILABLE, "failed to connect to all addresses", Status::Offline, false, true},
        {grpc::StatusCode::RESOURCE_EXHAUSTED, "slowmode:5", Status::RateLimited, false, false},
        {grpc::StatusCode::ALREADY_EXISTS, "taken", Status::Refused, false, false},
        {grpc::StatusCode::INVALID_ARGUMENT, "bad", Status::InvalidInput, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        bans = 0;
        // The clock stands still throughout this test, so the UNAVAILABLE row also shows that an
        // edit, unlike the chat list read, ends on its first failure and doesn't sleep for a
        // retry.
        service.script("/talvik.ChatService/EditMessage", Outcome::error(c.code, c.message));
        const VoidResult result = wait(session->chats().editMessage(QStringLiteral("c"), QStringLiteral("m"), {}));
        EXPECT_EQ(result.status, c.status);
        // The raw gRPC code is kept beside the coarser status: ALREADY_EXISTS becomes Refused but
        // still reports 6.
        EXPECT_EQ(result.code, int(c.code));
        EXPECT_EQ(result.message, QString::fromStdString(c.message));
        EXPECT_EQ(result.banned, c.banned);
        EXPECT_EQ(result.unreached(), c.unreached);
        EXPECT_EQ(bans, c.banned ? 1 : 0); // the session's own hook, no process-wide one
    }
    // The Result API never logs: showing a failure is the caller's choice.
    EXPECT_TRUE(console.linesStartingWith(QStringLiteral("[TalvikService]")).isEmpty());
}

TEST_F(Session, FavouriteGifGoesOutWithEveryField)
{
    auto session = makeSession();
    model::GifData gif;
    gif.id = QStringLiteral("g1");
    gif.url = QStringLiteral("https://g/1.gif");
    gif.width = 320;
    gif.title = QStringLiteral("кот");
    // Outside the Basic Multilingual Plane: a surrogate pair in the QString, four bytes in the
    // UTF-8 of the request. A conversion that worked on single UTF-16 units would break it.
    gif.e = QStringLiteral("🐱");
    gif.label = QStringLiteral("cats");
    gif.bg = QStringLiteral("#112233");
    // Waiting for the call to end makes sure the request has been recorded before back() reads it.
    wait(session->chats().toggleFavoriteGif(gif));
    const auto request
        = service.callsTo("/talvik.ChatService/ToggleFavoriteGif").back().requestAs<wire::ToggleFavoriteGifRequest>();
    EXPECT_EQ(request.gif().id(), "g1");
    EXPECT_EQ(request.gif().width(), 320);
    EXPECT_EQ(request.gif().e(), "🐱");
    EXPECT_EQ(request.gif().label(), "cats");
    EXPECT_EQ(request.gif().bg(), "#112233");
}

// The first call opens the channel (a session that calls nothing opens none), and new calls go on a new one
// once it is old.
TEST_F(Session, NewCallsGoOnANewChannelOnceItIsOld)
{
    int made = 0;
    ServerSession::Options options;
    // A factory in place of makeSession()'s ready channel, so the test can count how often the
    // session asks for one.
    options.makeChannel = [&] {
        ++made;
        return std::shared_ptr<grpc::ChannelInterface>(service.makeChannel());
    };
    options.clock = &clock;
    ServerSession session(std::move(options));
    session.stream().connect(); // without a token: nothing goes out
    EXPECT_EQ(made, 0);
    // If age counted from the session's construction, the channel would already be too old at the
    // second call below, and made would be 2 there.
    clock.advance(ServiceCore::kMaxConnectionAgeMs); // its age counts from its first call
    const auto call = [&] { return wait(session.chats().markRead(QStringLiteral("c"), 1, 1)).ok(); };
    EXPECT_TRUE(call());
    EXPECT_EQ(made, 1);
    clock.advance(ServiceCore::kMaxConnectionAgeMs - 1);
    EXPECT_TRUE(call());
    EXPECT_EQ(made, 1);
    // Reaches the limit exactly, which already counts as old. The call made 1 ms earlier must not
    // have renewed the age, or the channel would be kept here.
    clock.advance(1);
    EXPECT_TRUE(call());
    EXPECT_EQ(made, 2); // 3,000 s after it was opened
    EXPECT_TRUE(call());
    EXPECT_EQ(made, 2);
}

// Ending a session while calls of every family wait for their answer, or a read waits to retry: each
// call ends as closed, nothing of the session is touched and no callback or line follows.
TEST_F(Session, EndingTheSessionWithCallsOfEveryFamilyInFlight)
{
    // Counts every hook set below, and must still be 0 at the end. It is declared before the
    // session because the hooks hold it by reference.
    int callbacks = 0;
    TalvikCallbacks cb;
    cb.onSlowmode = [&](QString, int) { ++callbacks; };
    cb.onWriteBanned = [&] { ++callbacks; };
    auto session = makeSession(cb);
    session->core().decryptList = [&](std::vector<model::Message> *) -> QCoro::Task<void> {
        ++callbacks;
        co_return;
    };
    session->permanentBan()->setOnBanned([&] { ++callbacks; });

    Outcome slow = Outcome::error(grpc::StatusCode::RESOURCE_EXHAUSTED, "slowmode:30");
    // The delay keeps the answer back until the session is gone. Arriving earlier, it would end
    // the call as RateLimited and not as closed.
    slow.delay = std::chrono::milliseconds(300);
    service.script("/talvik.ChatService/SendMessage", slow);
    Outcome banned = Outcome::error(grpc::StatusCode::PERMISSION_DENIED, "PERMANENTLY_BANNED");
    banned.delay = std::chrono::milliseconds(300);
    service.script("/talvik.ChatService/EditMessage", banned);
    Outcome page = Outcome::reply(wire::MessageList());
    page.delay = std::chrono::milliseconds(300);
    service.script("/talvik.ChatService/GetHistory", page);
    service.script("/talvik.ChatService/SetChatInfo", banned);
    service.script("/talvik.GuildService/GetGuild", banned);
    // No delay here: this read has to fail at once so that it is already asleep before its retry
    // when the session ends.
    service.script(kGetChats, Outcome::error(grpc::StatusCode::UNAVAILABLE, "blip"));

    std::optional<Result<model::Message>> sent;
    std::optional<VoidResult> edited, renamed;
    std::optional<Result<HistoryPage>> history;
    std::optional<Result<model::GuildSnapshot>> guild;
    std::optional<Result<QList<model::Chat>>> chats;
    std::vector<QCoro::Task<>> running;
    running.push_back(store(session->chats().sendText(QStringLiteral("c"), QStringLiteral("hi")), &sent));
    running.push_back(store(session->chats().editMessage(QStringLiteral("c"), QStringLiteral("m"), {}), &edited));
    running.push_back(store(session->chats().fetchHistory(QStringLiteral("c")), &history));
    running.push_back(store(session->admin().setChatInfo(QStringLiteral("c"), QStringLiteral("n"), {}), &renamed));
    running.push_back(store(session->guilds().getGuild(QStringLiteral("g")), &guild));
    running.push_back(store(session->chats().fetchChats(), &chats));
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.pending() == 1; }, 5000)); // the read waits to retry
    // Together with the pending sleep, this shows that calls have really reached the service
    // before the session is destroyed.
    ASSERT_TRUE(service.waitForCalls("/talvik.GuildService/GetGuild", 1));

    session.reset();
    // 400 ms is the first retry wait, so a sleep that outlived the session would come due now and
    // send a second GetChats.
    clock.advance(400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent && edited && history && renamed && guild && chats; }, 5000));
    EXPECT_TRUE(sent->isClosed());
    EXPECT_TRUE(edited->isClosed());
    EXPECT_TRUE(history->isClosed());
    EXPECT_TRUE(renamed->isClosed());
    EXPECT_TRUE(guild->isClosed());
    EXPECT_TRUE(chats->isClosed());
    EXPECT_EQ(service.callsTo(kGetChats).size(), 1u); // no attempt after the session ended
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(console.linesStartingWith(QStringLiteral("[TalvikService]")).isEmpty());
}

// The same read through the failure styles: a session destroyed mid-call gives what each style gives for a
// failure, and prints no line.
TEST_F(Session, DestroyingTheSessionWithStyledCallsInFlight)
{
    auto session = makeSession();
    // The service's own answer carries code 7, so a result of "failed:7" would mean it had got
    // through; the expected -1 can only come from the closed session.
    Outcome late = Outcome::error(grpc::StatusCode::PERMISSION_DENIED, "nope");
    late.delay = std::chrono::milliseconds(300);
    for (const char *path : {"/talvik.ChatService/SetDraft", "/talvik.ChatService/DeleteMessage",
             "/talvik.ChatService/AddMembers", "/talvik.GuildService/LeaveGuild"})
        service.script(path, late);
    std::optional<std::string> draft, deleted, added, left;
    std::vector<QCoro::Task<>> running;
    running.push_back(
        store(testsupport::outcomeOf("setDraft", session->chats().setDraft(QStringLiteral("c"), QStringLiteral("d"))),
            &draft));
    running.push_back(store(testsupport::outcomeOf("deleteMessage",
                                session->chats().deleteMessage(QStringLiteral("c"), QStringLiteral("m"))),
        &deleted));
    running.push_back(
        store(testsupport::outcomeOf("addMembers", session->admin().addMembers(QStringLiteral("c"), {})), &added));
    running.push_back(
        store(testsupport::outcomeOf("leaveGuild", session->guilds().leaveGuild(QStringLiteral("g"))), &left));
    ASSERT_TRUE(service.waitForCalls("/talvik.GuildService/LeaveGuild", 1));
    session.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return draft && deleted && added && left; }, 5000));
    EXPECT_EQ(*draft, "nothing");
    EXPECT_EQ(*deleted, "failed:-1"); // a passing style still passes it on, with the closed session's text
    EXPECT_EQ(*added, "failed:-1");
    EXPECT_EQ(*left, "nothing");
    EXPECT_TRUE(console.linesStartingWith(QStringLiteral("[TalvikService]")).isEmpty());
}

namespace {

QCoro::Task<int> afterClock(util::Clock &clock, qint64 ms)
{
    // A named local lives in the coroutine frame for the whole suspension. The clock is held by
    // reference and has to outlive the task.
    services::ClockSleep sleep(clock, ms);
    co_await sleep;
    co_return 7;
}

QCoro::Task<int> throwing()
{
    throw std::runtime_error("boom");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself, before wait() had a task to take it from.
    co_return 0;
}

} // namespace

TEST(WaitHelper, FailsWithATimeOutOrTheTasksOwnError)
{
    util::ManualClock clock;
    // The 50 ms are real time, while the 1000 ms are on a manual clock that nobody advances, so
    // the task can't finish first.
    EXPECT_THROW(wait(afterClock(clock, 1000), std::chrono::milliseconds(50)), WaitTimeout);
    clock.advance(1000); // the abandoned task ends on its own and frees itself
    EXPECT_THROW(wait(throwing()), std::runtime_error);
    QCoro::Task<int> quick = afterClock(clock, 0);
    // Moves no time, but lets a sleep that is already due finish, so wait() gets a task that needs
    // no further advance.
    clock.advance(0);
    EXPECT_EQ(wait(std::move(quick)), 7);
}
