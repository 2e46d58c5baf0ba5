// Decode speed of the largest responses, and what the stub layer adds to a unary call on loopback.
#include "gen/ServiceClients.h"
#include "support/TestService.h"

#include "chat.grpc.pb.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <benchmark/benchmark.h>

namespace {

// Times two things: parsing serialized protobuf lists, and a unary SendMessage round trip made
// twice, once on the raw generated stub and once through gen::ChatServiceClient. The decode
// benchmarks build their bytes before the timed loop, so only parsing is measured. The two call
// benchmarks share one loopback service that replies with a sampleMessage, so the gap between
// their figures is the cost of the client layer.
wire::Message sampleMessage(int i)
{
    wire::Message m;
    m.set_id("m" + std::to_string(100000 + i));
    m.set_seq(1000 + i);
    m.set_out(i % 2 == 0);
    m.set_text("Привет! Это сообщение номер " + std::to_string(i) + " с **разметкой** и ссылкой https://example.org");
    m.set_time("12:3" + std::to_string(i % 10));
    m.set_time_unix(1765700000 + i);
    m.set_sender("Анна Смирнова");
    m.set_sender_id("u_42");
    auto *react = m.add_reacts();
    react->set_e("👍");
    react->set_n(3);
    // Every fifth message carries a quoted reply, so a page of 60 has 12 of them (i = 0, 5, ...
    // 55).
    if (i % 5 == 0) {
        m.mutable_reply()->set_text("цитата");
        m.mutable_reply()->set_msg_id("m1");
    }
    return m;
}

std::string chatListBytes(int count)
{
    wire::ChatList list;
    for (int i = 0; i < count; ++i) {
        auto *c = list.add_chats();
        c->set_id("dm_u_1_u_" + std::to_string(i));
        c->set_name("Контакт " + std::to_string(i));
        c->set_av("linear-gradient(135deg,#7C5CFF,#FF5C8A)");
        c->set_txt("К");
        c->set_prev("Последнее сообщение в этом чате");
        c->set_time("12:00");
        c->set_unread(i % 7);
        c->set_kind("dm");
        c->set_peer_id("u_" + std::to_string(i));
        c->set_time_unix(1765700000 + i);
        c->set_member_count(2);
        c->set_my_perms(0x7fffffff);
    }
    return list.SerializeAsString();
}

std::string historyBytes(int count)
{
    wire::MessageList list;
    for (int i = 0; i < count; ++i)
        *list.add_messages() = sampleMessage(i);
    return list.SerializeAsString();
}

// A new T per iteration puts its allocation and destruction inside the timing and keeps a parse
// from reusing the memory of the previous one. The total of iterations times input size lets the
// library report bytes per second.
template <typename T> void decodeBench(benchmark::State &state, const std::string &bytes)
{
    for (auto _ : state) {
        T message;
        benchmark::DoNotOptimize(message.ParseFromString(bytes));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_DecodeChatList2000(benchmark::State &state)
{
    decodeBench<wire::ChatList>(state, chatListBytes(2000));
}
BENCHMARK(BM_DecodeChatList2000);

void BM_DecodeHistoryPage60(benchmark::State &state)
{
    decodeBench<wire::MessageList>(state, historyBytes(60));
}
BENCHMARK(BM_DecodeHistoryPage60);

struct Loopback
{
    testsupport::TestService service;
    // Made from service, so it must stay declared after it: members initialise in declaration
    // order and are destroyed in reverse.
    std::shared_ptr<grpc::Channel> channel = service.makeChannel();
    Loopback() { service.script("/talvik.ChatService/SendMessage", testsupport::Outcome::reply(sampleMessage(1))); }
};

Loopback &loopback()
{
    // Built on first use, by whichever call benchmark runs first, and kept until exit. Both fetch
    // it before their loop, so the start-up isn't timed.
    static Loopback instance;
    return instance;
}

// The generated stub's callback API, completed back on the event loop: the baseline.
void BM_UnaryRawGeneratedStub(benchmark::State &state)
{
    auto stub = talvik::ChatService::NewStub(loopback().channel);
    for (auto _ : state) {
        // A ClientContext serves one call only, hence a new one per iteration. It, the request and
        // the response must outlive the call, which loop.exec() ensures by blocking until the
        // callback has run.
        grpc::ClientContext context;
        wire::SendRequest request;
        wire::Message response;
        QEventLoop loop;
        // The callback runs on a gRPC thread, so quit is queued to the loop's own thread. If the
        // reply arrives before exec() starts, the queued quit still ends it, whereas a direct quit
        // would be lost.
        stub->async()->SendMessage(&context, &request, &response,
            [&loop](grpc::Status) { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        loop.exec();
        benchmark::DoNotOptimize(response.seq());
    }
}
// Wall-clock time, because this thread mostly sleeps in the event loop and its CPU time would
// leave out the wait.
BENCHMARK(BM_UnaryRawGeneratedStub)->UseRealTime();

// The same call through the stub layer with one interceptor.
void BM_UnaryThroughStubLayer(benchmark::State &state)
{
    gen::ChatServiceClient client(loopback().channel, {}, {std::make_shared<gen::ClientInterceptor>()});
    for (auto _ : state) {
        auto reply = QCoro::waitFor(client.sendMessage(wire::SendRequest()));
        benchmark::DoNotOptimize(reply.value.seq());
    }
}
BENCHMARK(BM_UnaryThroughStubLayer)->UseRealTime();

} // namespace
