// The client stubs against the test service over TLS on loopback.
#include "gen/ServiceClients.h"
#include "support/TestService.h"

#include <QCoro/QCoroTask>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using testsupport::Outcome;
using testsupport::TestService;

namespace {

// Adds fixed metadata and records what it saw.
class RecordingInterceptor : public gen::ClientInterceptor
{
public:
    explicit RecordingInterceptor(std::string tag)
        : m_tag(std::move(tag))
    { }

    QCoro::Task<grpc::Status> interceptUnary(const gen::MethodInfo &method, const google::protobuf::Message &,
        gen::CallOptions options, UnaryInvoker invoker) override
    {
        // Both hooks write the method name under a header that carries this interceptor's tag, so
        // a test can tell which interceptor touched a call: tag "a" on Login sends x-test-a:
        // Login.
        options.set("x-test-" + m_tag, method.name);
        // The tag is appended to whatever an earlier interceptor left in x-order, so the header
        // spells out the running order: "a" followed by "b" arrives as "ab".
        options.set("x-order", (options.find("x-order") ? *options.find("x-order") : std::string()) + m_tag);
        // The options are complete before this point because they are moved into the invoker. The
        // coroutine resumes here only once the rest of the call has produced its status.
        const grpc::Status status = co_await invoker(std::move(options));
        // Recorded after the await, so entries stand in the order calls finish, successes
        // included.
        seen.push_back(status.error_code());
        co_return status;
    }

    // A streaming call gets no invoker and no status here: the hook can only amend the options
    // before the call starts, so streams leave no entry in seen.
    gen::CallOptions interceptStreaming(
        const gen::MethodInfo &method, const google::protobuf::Message &, gen::CallOptions options) override
    {
        options.set("x-test-" + m_tag, method.name);
        return options;
    }

    std::vector<grpc::StatusCode> seen;

private:
    std::string m_tag;
};

template <typename T> T await(QCoro::Task<T> task)
{
    // waitFor runs a Qt event loop until the task completes, so replies posted to this thread can
    // be delivered while the test body appears to block.
    return QCoro::waitFor(std::move(task));
}

class Stubs : public ::testing::Test
{
protected:
    // Declared first because the channel below is made from it. Members are destroyed in reverse
    // order, so the service also outlives the channel.
    TestService service;
    std::shared_ptr<grpc::Channel> channel = service.makeChannel();
    // Kept under its concrete type so tests can read seen. The list below shares this same object.
    std::shared_ptr<RecordingInterceptor> interceptor = std::make_shared<RecordingInterceptor>("a");
    gen::ServiceClient::Interceptors interceptors{interceptor};
};

} // namespace

TEST_F(Stubs, EveryMethodReachesTheServiceWithInterceptorMetadata)
{
    // The rows built below capture these clients by reference, so the clients must stay alive
    // until the last row has been invoked.
    gen::AuthServiceClient auth(channel, {}, interceptors);
    gen::ChatServiceClient chat(channel, {}, interceptors);
    gen::GuildServiceClient guild(channel, {}, interceptors);
    gen::CallServiceClient call(channel, {}, interceptors);

    struct Row
    {
        std::string path;
        std::function<grpc::Status()> invoke;
    };
    std::vector<Row> rows;
// Turns each unary entry of the included method lists into a row. `client` is whatever the
// enclosing block binds it to. It is a reference to one of the clients above, so the lambda still
// reaches a live object after the block has closed. With an entry for Login, the path ends in
// "/Login" and the call sends a default-constructed request.
#define TALVIK_UNARY(Method, op, Req, Resp)                                                                            \
    rows.push_back({std::string("/talvik.") + client.kService + "/" #Method,                                           \
        [&client] { return await(client.op(wire::Req())).status; }});
// Entries of this kind are exercised like plain unary ones, without passing per-call options.
#define TALVIK_UNARY_OPTS TALVIK_UNARY
// Streaming entries expand to nothing, since a stream has no single reply to await; Subscribe has
// its own tests below.
#define TALVIK_STREAM(Method, op, Req, Resp)
    {
        // Each block rebinds the same name, which lets one macro definition serve all four lists.
        auto &client = auth;
#include "auth_methods.inc"
    }
    {
        auto &client = chat;
#include "chat_methods.inc"
    }
    {
        auto &client = guild;
#include "guilds_methods.inc"
    }
    {
        auto &client = call;
#include "calls_methods.inc"
    }
#undef TALVIK_UNARY
#undef TALVIK_UNARY_OPTS
#undef TALVIK_STREAM
    // Without this count, a list that expanded to nothing would let the loop below pass unnoticed.
    // The schema test counts 132 methods, one of them streaming, which leaves 131.
    ASSERT_EQ(rows.size(), 131u);

    for (const Row &row : rows) {
        const grpc::Status status = row.invoke();
        EXPECT_TRUE(status.ok()) << row.path << ": " << status.error_message();
        const auto calls = service.callsTo(row.path);
        // Has to stop the test on a mismatch, because calls[0] is read next.
        ASSERT_EQ(calls.size(), 1u) << row.path;
        // The part after the last slash: "/talvik.AuthService/Login" gives "Login", which must
        // equal the method name the interceptor was handed.
        const std::string method = row.path.substr(row.path.rfind('/') + 1);
        EXPECT_EQ(calls[0].header("x-test-a"), method) << row.path;
        EXPECT_EQ(calls[0].request, "") << row.path; // empty requests are zero bytes
    }
    // Together with the one-call check per row, this shows that no call went to a path outside the
    // table.
    EXPECT_EQ(service.calls().size(), 131u);
}

TEST_F(Stubs, ResponseArrivesOnTheCallingThread)
{
    gen::ChatServiceClient chat(channel, {}, interceptors);
    wire::ChatList list;
    for (int i = 0; i < 3; ++i) {
        auto *item = list.add_chats();
        item->set_id("dm_a_" + std::to_string(i));
        // Values this large show any detour through a double: near 2^62 doubles are 1024 apart, so
        // the offsets 0, 1 and 2 would all collapse into one value.
        item->set_time_unix((std::int64_t(1) << 62) + i);
    }
    service.script("/talvik.ChatService/GetChats", Outcome::reply(list));

    QThread *thread = nullptr;
    // The coroutine reaches its captures through the closure, so the lambda needs a name that
    // lives until await returns. A temporary closure would be gone while the coroutine was still
    // suspended.
    auto task = [&]() -> QCoro::Task<gen::Reply<wire::ChatList>> {
        auto reply = co_await chat.getChats(wire::Empty());
        // Read after co_await, so it names the thread on which the coroutine was resumed, not
        // merely the one that started it.
        thread = QThread::currentThread();
        co_return reply;
    };
    const auto reply = await(task());
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(thread, QThread::currentThread());
    ASSERT_EQ(reply.value.chats_size(), 3);
    EXPECT_EQ(reply.value.chats(2).time_unix(), (std::int64_t(1) << 62) + 2);
}

TEST_F(Stubs, ErrorsArriveUnchanged)
{
    gen::ChatServiceClient chat(channel, {}, interceptors);
    struct Case
    {
        grpc::StatusCode code;
        std::string message;
    };
    // The messages cover a plain detail string, non-ASCII text and an empty message; all must come
    // through byte for byte.
    const Case cases[] = {{grpc::StatusCode::RESOURCE_EXHAUSTED, "slowmode:30"},
        {grpc::StatusCode::PERMISSION_DENIED, "писать пока нельзя"}, {grpc::StatusCode::ALREADY_EXISTS, "taken"},
        {grpc::StatusCode::FAILED_PRECONDITION, ""}};
    for (const Case &c : cases) {
        // Scripted anew in each round, before the call that is to receive it.
        service.script("/talvik.ChatService/SendMessage", Outcome::error(c.code, c.message));
        const auto reply = await(chat.sendMessage(wire::SendRequest()));
        EXPECT_EQ(reply.status.error_code(), c.code);
        EXPECT_EQ(reply.status.error_message(), c.message);
    }
    // The interceptor saw each failure and handed it on unchanged.
    ASSERT_EQ(interceptor->seen.size(), 4u);
    EXPECT_EQ(interceptor->seen[0], grpc::StatusCode::RESOURCE_EXHAUSTED);
}

TEST_F(Stubs, UndecodableResponseFailsTheCall)
{
    gen::ChatServiceClient chat(channel, {}, interceptors);
    Outcome garbage;
    garbage.response = std::string("\x0a\xff\xff\xff\xff\x0f", 6);
    service.script("/talvik.ChatService/GetChats", garbage);
    const auto reply = await(chat.getChats(wire::Empty()));
    // The failure arises while decoding on the client, and its message must name the type that
    // could not be parsed.
    EXPECT_EQ(reply.status.error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_NE(reply.status.error_message().find("talvik.ChatList"), std::string::npos);

    // A response that lacks fields decodes; unknown tags are skipped.
    Outcome sparse;
    sparse.response = std::string("\xf8\x07\x01", 3); // tag 127, varint 1
    service.script("/talvik.ChatService/SendMessage", sparse);
    const auto message = await(chat.sendMessage(wire::SendRequest()));
    EXPECT_TRUE(message.ok());
    // A missing field is reported through its presence flag and does not fail the call.
    EXPECT_FALSE(message.value.has_text());
}

TEST_F(Stubs, CallOptionsMergeOverDefaultsForOneCall)
{
    gen::CallOptions defaults;
    defaults.set("x-default", "d");
    defaults.set("x-recaptcha-token", "default");
    gen::AuthServiceClient auth(channel, defaults, interceptors);

    gen::CallOptions extra;
    // Uses the same key as one of the defaults on purpose: this entry must win, while x-default is
    // left untouched.
    extra.set("x-recaptcha-token", "tok");
    // The order of these two calls matters: calls[0] below is the one with extra options, calls[1]
    // the one without.
    ASSERT_TRUE(await(auth.login(wire::LoginRequest(), extra)).ok());
    ASSERT_TRUE(await(auth.login(wire::LoginRequest())).ok());

    const auto calls = service.callsTo("/talvik.AuthService/Login");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].header("x-recaptcha-token"), "tok");
    EXPECT_EQ(calls[0].header("x-default"), "d");
    // The second call sees the default again, so the override did not leak into the client's
    // stored options.
    EXPECT_EQ(calls[1].header("x-recaptcha-token"), "default");
    // Exactly one entry must arrive: the override takes the default's place and is not sent beside
    // it.
    EXPECT_EQ(calls[0].metadata.count("x-recaptcha-token"), 1u);
}

TEST_F(Stubs, InterceptorsRunInListOrder)
{
    auto second = std::make_shared<RecordingInterceptor>("b");
    // List order is what is under test: swapping the two would produce "ba" in x-order.
    gen::GuildServiceClient guild(channel, {}, {interceptor, second});
    ASSERT_TRUE(await(guild.getGuilds(wire::Empty())).ok());
    const auto calls = service.callsTo("/talvik.GuildService/GetGuilds");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].header("x-order"), "ab");
    EXPECT_EQ(calls[0].header("x-test-b"), "GetGuilds");
}

TEST_F(Stubs, DelayedResponseStillCompletes)
{
    // Built with an empty interceptor list, which the last check confirms by the absence of
    // x-test-a.
    gen::CallServiceClient call(channel, {}, {});
    wire::TokenResponse token;
    token.set_token("t");
    Outcome outcome = Outcome::reply(token);
    // Keeps the reply from being ready at once, so the await has to suspend and be woken later.
    outcome.delay = std::chrono::milliseconds(100);
    service.script("/talvik.CallService/GetToken", outcome);
    const auto reply = await(call.getToken(wire::TokenRequest()));
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(reply.value.token(), "t");
    EXPECT_TRUE(service.callsTo("/talvik.CallService/GetToken")[0].metadata.count("x-test-a") == 0);
}

TEST_F(Stubs, SubscribeSendsOneRequestAndDeliversEnvelopesInOrder)
{
    gen::ChatServiceClient chat(channel, {}, interceptors);
    wire::SubscribeRequest request;
    request.set_client_id("18c-1f");
    // The callbacks write to these locals by reference. They are declared before the stream, so
    // the stream is destroyed first.
    std::vector<std::string> types;
    std::vector<QThread *> threads;
    std::optional<grpc::Status> done;
    auto stream = chat.subscribe(
        request,
        [&](const wire::Envelope &envelope) {
            types.push_back(envelope.type());
            threads.push_back(QThread::currentThread());
        },
        [&](const grpc::Status &status) { done = status; });

    // The stream must be open at the service before its request is inspected and envelopes are
    // pushed.
    ASSERT_TRUE(service.waitForStreams(1));
    const auto subscribed = service.callsTo("/talvik.ChatService/Subscribe");
    ASSERT_EQ(subscribed.size(), 1u);
    EXPECT_EQ(subscribed[0].requestAs<wire::SubscribeRequest>().client_id(), "18c-1f");
    EXPECT_EQ(subscribed[0].header("x-test-a"), "Subscribe");

    for (const char *type : {"typing", "read", "edit"}) {
        wire::Envelope envelope;
        envelope.set_type(type);
        service.push(envelope);
    }
    // qWaitFor processes events while it polls, which lets the callbacks run on this thread. It
    // returns false after five seconds instead of hanging.
    ASSERT_TRUE(QTest::qWaitFor([&] { return types.size() == 3; }, 5000));
    EXPECT_EQ(types, (std::vector<std::string>{"typing", "read", "edit"}));
    // Safe to index because the wait above asserted three deliveries, and each delivery adds to
    // both vectors.
    EXPECT_EQ(threads[0], QThread::currentThread());

    // The status given here must reach the completion callback with both code and message intact.
    service.endStreams(grpc::Status(grpc::StatusCode::UNAVAILABLE, "bye"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
    EXPECT_EQ(done->error_code(), grpc::StatusCode::UNAVAILABLE);
    EXPECT_EQ(done->error_message(), "bye");
    EXPECT_TRUE(stream->finished());

    // The service records the stream when its own side is done, which may come after the client's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.finishedStreams().size() == 1; }, 5000));
    const auto finished = service.finishedStreams();
    // The client sends its one request and then closes its sending side, while continuing to
    // receive.
    EXPECT_EQ(finished[0].requestCount, 1);
    EXPECT_TRUE(finished[0].halfClosed);
}

TEST_F(Stubs, CancellingSubscribeEndsTheCallSilently)
{
    gen::ChatServiceClient chat(channel, {}, interceptors);
    int envelopes = 0;
    bool done = false;
    auto stream = chat.subscribe(
        wire::SubscribeRequest(), [&](const wire::Envelope &) { ++envelopes; },
        [&](const grpc::Status &) { done = true; });
    ASSERT_TRUE(service.waitForStreams(1));
    stream->cancel();
    // Waiting for the service to see the end comes before the push, so the envelope below is sent
    // when the call is already over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.finishedStreams().size() == 1; }, 5000));
    service.push(wire::Envelope());
    // An absence has no condition to wait for, so events are processed for 50 ms to give a stray
    // callback the chance to show itself.
    QTest::qWait(50);
    EXPECT_EQ(envelopes, 0);
    // After cancel() the completion callback stays silent too; the caller gets no final status.
    EXPECT_FALSE(done);
}

TEST_F(Stubs, UndecodableEnvelopeFailsTheStream)
{
    gen::ChatServiceClient chat(channel, {}, interceptors);
    std::vector<std::string> types;
    std::optional<grpc::Status> done;
    auto stream = chat.subscribe(
        wire::SubscribeRequest(), [&](const wire::Envelope &envelope) { types.push_back(envelope.type()); },
        [&](const grpc::Status &status) { done = status; });
    ASSERT_TRUE(service.waitForStreams(1));
    wire::Envelope good;
    good.set_type("typing");
    // Valid, broken, valid: the first shows that the stream worked, and the last must not be
    // delivered, because decoding failure ends the stream.
    service.push(good);
    service.pushRaw(std::string("\x0a\xff\xff\xff\xff\x0f", 6));
    service.push(good);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.has_value(); }, 5000));
    EXPECT_EQ(done->error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(types, std::vector<std::string>{"typing"});
}

TEST_F(Stubs, ServiceGoneFailsWithUnavailable)
{
    gen::ChatServiceClient chat(channel, {}, interceptors);
    // The channel already exists at this point, so the call starts normally and must fail with a
    // status, not wait forever.
    service.shutdown();
    const auto reply = await(chat.getChats(wire::Empty()));
    EXPECT_EQ(reply.status.error_code(), grpc::StatusCode::UNAVAILABLE);
}
