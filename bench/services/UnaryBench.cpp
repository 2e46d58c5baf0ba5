// What a session's operation (the generic call path with its Result and mapping, and the styled
// façade over it) adds to a unary call on loopback, against the generated stub's own callback API.
#include "services/ServerSession.h"
#include "services/TalvikServiceImpl.h"
#include "support/TestService.h"

#include "chat.grpc.pb.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <benchmark/benchmark.h>

namespace {

// Times one SendMessage over loopback in three ways: the generated stub, a session and the styled
// client. The calls share one in-process service with a fixed scripted reply and one channel, so
// the gaps between the figures come from the client layers, not from connecting or from server
// work. The service is declared before the channel because members are initialised in that order
// and the channel is made from it.
struct Loopback
{
    testsupport::TestService service;
    std::shared_ptr<grpc::Channel> channel = service.makeChannel();
    Loopback()
    {
        wire::Message echo;
        echo.set_id("m1");
        echo.set_seq(1001);
        echo.set_text("Привет! Это сообщение с **разметкой**");
        service.script("/talvik.ChatService/SendMessage", testsupport::Outcome::reply(echo));
    }
};

Loopback &loopback()
{
    // Built on the first call and then shared, so later benchmarks reuse the same channel.
    static Loopback instance;
    return instance;
}

void BM_SendRawGeneratedStub(benchmark::State &state)
{
    auto stub = talvik::ChatService::NewStub(loopback().channel);
    for (auto _ : state) {
        // A ClientContext serves a single call, so each round needs a new one.
        grpc::ClientContext context;
        wire::SendRequest request;
        request.set_chat_id("c1");
        request.set_text("hi");
        wire::Message response;
        QEventLoop loop;
        // The callback runs on a gRPC thread. The queued quit is delivered on the loop's own
        // thread, and if the reply arrives before exec() it waits in the queue instead of being
        // lost.
        stub->async()->SendMessage(&context, &request, &response,
            [&loop](grpc::Status) { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
        loop.exec();
        benchmark::DoNotOptimize(response.seq());
    }
}
// Wall time is what counts here, since the thread mostly waits for work done on other threads.
BENCHMARK(BM_SendRawGeneratedStub)->UseRealTime();

void BM_SendThroughSession(benchmark::State &state)
{
    services::ServerSession::Options options;
    options.tokenProvider = [] { return QStringLiteral("tok"); };
    options.channel = loopback().channel;
    services::ServerSession session(std::move(options));
    for (auto _ : state) {
        auto result = QCoro::waitFor(session.chats().sendText(QStringLiteral("c1"), QStringLiteral("hi")));
        benchmark::DoNotOptimize(result.value->seq);
    }
}
BENCHMARK(BM_SendThroughSession)->UseRealTime();

void BM_SendThroughStyledClient(benchmark::State &state)
{
    services::TalvikServiceImpl client([] { return QStringLiteral("tok"); }, {}, loopback().channel);
    for (auto _ : state) {
        auto message = QCoro::waitFor(client.sendText(QStringLiteral("c1"), QStringLiteral("hi")));
        benchmark::DoNotOptimize(message->seq);
    }
}
BENCHMARK(BM_SendThroughStyledClient)->UseRealTime();

} // namespace
