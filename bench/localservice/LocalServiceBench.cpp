// The local service under load on loopback: SendMessage fanned out to 20 subscribed sessions
// (messages per second, p99 from send to delivery on another session), and a bounded run of
// 20 clients x 500 messages that must lose nothing.
#include "auth.grpc.pb.h"
#include "chat.grpc.pb.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock does not jump with system time. Both the sender and the receiver threads run in
// this process and read it through here, so subtracting a send time from a receive time gives a
// true interval in nanoseconds.
std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The service process on a port it picks, with an empty data folder of its own.
class Service
{
public:
    // Returns only once the service has printed its port and the certificate is loaded, so
    // channel() works as soon as the object exists. If no port is seen the constructor throws, and
    // the members already built are destroyed on the way out.
    Service()
    {
        // The service's error output goes straight to this process's own, so its failures are
        // visible; standard output stays piped because the port is read from it.
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Port 0 lets the system choose a free port, so several services can run side by side, as
        // the static ones of two benchmarks here do.
        m_process.start(QStringLiteral(TALVIK_LOCALSERVICE_BIN),
            {QStringLiteral("--data"), m_dir.path(), QStringLiteral("--port"), QStringLiteral("0"),
                QStringLiteral("--quiet")});
        static const QRegularExpression portRe(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        QString out;
        // waitForReadyRead gives false after 30 seconds of silence or when the process ends, which
        // leaves m_port at 0 and leads to the throw below.
        while (m_port == 0 && m_process.waitForReadyRead(30000)) {
            // Text is gathered across reads because one read may end before the whole phrase has
            // arrived.
            out += QString::fromUtf8(m_process.readAllStandardOutput());
            if (const auto match = portRe.match(out); match.hasMatch())
                m_port = match.captured(1).toInt();
        }
        if (m_port == 0)
            throw std::runtime_error("the local service did not start");
        QFile cert(m_dir.path() + QStringLiteral("/cert.pem"));
        cert.open(QIODevice::ReadOnly);
        // The certificate is read only after the port line has been seen. It becomes the root that
        // channel() trusts, since the service presents a certificate from its own data folder.
        m_cert = cert.readAll().toStdString();
    }
    ~Service()
    {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        // The process gets up to 10 seconds to end by itself before the members go. They are
        // destroyed in reverse order, so m_process goes before m_dir and the data folder is
        // removed last.
        m_process.waitForFinished(10000);
    }

    // A channel with a connection of its own.
    std::shared_ptr<grpc::Channel> channel() const
    {
        grpc::SslCredentialsOptions ssl;
        ssl.pem_root_certs = m_cert;
        grpc::ChannelArguments args;
        args.SetSslTargetNameOverride("localhost");
        // By default gRPC lets channels with the same target and arguments share one connection
        // through a global pool. A local pool gives this channel its own, without which the
        // clients in these benchmarks would all queue on a single connection.
        args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
        return grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(m_port), grpc::SslCredentials(ssl), args);
    }

    // Registers and verifies an account; gives its token and user id.
    std::pair<std::string, std::string> account(const std::string &name)
    {
        // Registration takes two calls: Register gives a pending token, and VerifyEmail trades it
        // with a code for the signed-in token. Either call failing throws, which stops the
        // benchmark before anything is measured.
        auto stub = talvik::AuthService::NewStub(channel());
        talvik::RegisterRequest reg;
        reg.set_name(name);
        reg.set_email(name + "@bench.local");
        reg.set_password("bench-password");
        reg.set_accepted_terms(true);
        talvik::AuthResponse pending;
        // A ClientContext serves one call only, hence a second one for VerifyEmail.
        grpc::ClientContext c1;
        if (!stub->Register(&c1, reg, &pending).ok())
            throw std::runtime_error("register failed");
        // The answer carries the pending token and the code in one string, split at the first bar:
        // "abc|123" gives the token "abc" and the code "123". No mail has to be read.
        const std::string token = pending.pending_token();
        talvik::VerifyEmailRequest verify;
        verify.set_pending_token(token.substr(0, token.find('|')));
        verify.set_code(token.substr(token.find('|') + 1));
        talvik::AuthResponse signedIn;
        grpc::ClientContext c2;
        if (!stub->VerifyEmail(&c2, verify, &signedIn).ok())
            throw std::runtime_error("verify failed");
        // The token is what authorize() sends; the user id is what other accounts use to open a
        // chat or add this one to a group.
        return {signedIn.token(), signedIn.user().id()};
    }

    // Another session of an account.
    std::string login(const std::string &name)
    {
        // The email and password are built exactly as in account(), so the name must have been
        // registered there first. A new token comes back while the earlier ones of the account
        // stay in use by their receivers.
        auto stub = talvik::AuthService::NewStub(channel());
        talvik::LoginRequest request;
        request.set_email(name + "@bench.local");
        request.set_password("bench-password");
        talvik::AuthResponse response;
        grpc::ClientContext context;
        if (!stub->Login(&context, request, &response).ok())
            throw std::runtime_error("login failed");
        return response.token();
    }

private:
    // Declared before the process so that it outlives it.
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    std::string m_cert;
};

// Must run before the call starts, because metadata added later is not sent. gRPC requires the key
// in lower case.
void authorize(grpc::ClientContext &context, const std::string &token)
{
    context.AddMetadata("authorization", "Bearer " + token);
}

// One subscribed session that counts what it receives and either records the latency of messages
// whose text carries their send time or keeps their ids to find losses and doubles.
class Receiver
{
public:
    // The stub gets a channel of its own, so this session's stream shares no connection with the
    // senders. The thread is started in the body, after all members are initialised, since it uses
    // those declared below m_thread too.
    Receiver(const Service &service, const std::string &token, const std::string &clientId, bool timeIt)
        : m_stub(talvik::ChatService::NewStub(service.channel()))
        , m_timeIt(timeIt)
    {
        authorize(m_context, token);
        talvik::SubscribeRequest request;
        request.set_client_id(clientId);
        // The request is captured by value because the constructor's local is gone before the
        // thread is done with it. The thread also holds `this`, so a Receiver must not move; the
        // benchmarks keep them behind unique_ptr.
        m_thread = std::thread([this, request] {
            auto reader = m_stub->Subscribe(&m_context, request);
            talvik::Envelope envelope;
            // Read blocks until an envelope arrives and gives false when the stream ends or is
            // cancelled, which is the way out of this thread.
            while (reader->Read(&envelope)) {
                // Envelopes without a message, of whatever other kind, are left out of the count,
                // so count() can be compared with the number of sends.
                if (!envelope.has_message())
                    continue;
                const std::string &text = envelope.message().text();
                // rfind with position 0 tests for the prefix only. The "probe" texts of
                // awaitStreams fail it, so they are counted but add no latency.
                if (m_timeIt && text.rfind("t:", 0) == 0) {
                    // The text after "t:" is the sender's nowNs(): "t:5000" read at 12000 gives a
                    // latency of 7000 ns.
                    const std::int64_t latency = nowNs() - std::stoll(text.substr(2));
                    const std::lock_guard lock(m_mutex);
                    m_latencies.push_back(latency);
                }
                if (!m_timeIt) {
                    const std::lock_guard lock(m_mutex);
                    // The set drops repeated ids, while m_count below rises for repeats too. The
                    // gap between the two is how the load run finds doubles.
                    m_ids.insert(envelope.message().id());
                }
                ++m_count;
            }
            reader->Finish();
        });
    }
    ~Receiver()
    {
        // Cancelling makes the blocked Read give up; without it the join would wait on a stream
        // that the service keeps open. The join must come before the members are destroyed, as the
        // thread uses them.
        m_context.TryCancel();
        m_thread.join();
    }

    // Counts from the start of the stream, probes included. Callers take a starting value and
    // compare differences.
    long count() const { return m_count; }
    std::size_t uniqueIds() const
    {
        const std::lock_guard lock(m_mutex);
        return m_ids.size();
    }
    std::vector<std::int64_t> takeLatencies()
    {
        const std::lock_guard lock(m_mutex);
        // Hands over the samples and leaves an empty list behind, so the next call gives only what
        // came later. Calling it and dropping the result clears old samples.
        return std::exchange(m_latencies, {});
    }

private:
    std::unique_ptr<talvik::ChatService::Stub> m_stub;
    grpc::ClientContext m_context;
    bool m_timeIt;
    std::thread m_thread;
    // Atomic, so count() can be polled from another thread without the mutex that guards the ids
    // and latencies.
    std::atomic<long> m_count{0};
    mutable std::mutex m_mutex;
    std::set<std::string> m_ids;
    std::vector<std::int64_t> m_latencies;
};

// Blocks for one full round trip and reports a refused or failed call as false rather than
// throwing, so that the load run can count failures and awaitStreams can simply try again.
bool send(talvik::ChatService::Stub &stub, const std::string &token, const std::string &chatId, const std::string &text)
{
    talvik::SendRequest request;
    request.set_chat_id(chatId);
    request.set_text(text);
    talvik::Message reply;
    grpc::ClientContext context;
    authorize(context, token);
    return stub.SendMessage(&context, request, &reply).ok();
}

std::string directChat(const Service &service, const std::string &token, const std::string &peerId)
{
    // The connection is used for this one call and dropped on return.
    auto stub = talvik::ChatService::NewStub(service.channel());
    talvik::CreateChatRequest request;
    request.set_user_id(peerId);
    talvik::CreateChatResponse response;
    grpc::ClientContext context;
    authorize(context, token);
    if (!stub->CreateChat(&context, request, &response).ok())
        throw std::runtime_error("create chat failed");
    return response.chat().id();
}

// Sends probes until every receiver got one, so no stream is still opening when the run starts.
void awaitStreams(talvik::ChatService::Stub &stub, const std::string &token, const std::string &chatId,
    const std::vector<std::unique_ptr<Receiver>> &receivers, long before)
{
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < deadline) {
        // The result is ignored: a probe that fails is followed by another in the next round,
        // until the deadline.
        send(stub, token, chatId, "probe");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // One slow stream holds back the whole start. Streams that opened early collect several
        // probes, so the callers take their starting counts after this returns.
        if (std::all_of(receivers.begin(), receivers.end(), [&](const auto &r) { return r->count() > before; }))
            return;
    }
    throw std::runtime_error("streams did not open");
}

// Sends with up to `window` calls in flight on one stub, so a client is not held to one round trip
// per message.
class Pipeline
{
public:
    // Holds a reference to the stub, which must outlive the pipeline. With a window of 1 the
    // pipeline sends one message at a time; a window below 1 would make send() wait for ever.
    Pipeline(talvik::ChatService::Stub &stub, std::string token, int window)
        : m_stub(stub)
        , m_token(std::move(token))
        , m_window(window)
    { }
    // The callbacks use the mutex, the counters and the stub's call, so the object may not go
    // while one is pending.
    ~Pipeline() { drain(); }

    void send(const std::string &chatId, std::string text)
    {
        std::unique_lock lock(m_mutex);
        // This is where the sender is held back: with a window of 16, the 17th send waits here
        // until a callback frees a slot.
        m_wake.wait(lock, [this] { return m_inFlight < m_window; });
        // The slot is taken before the lock is released, so the window holds even if several
        // threads send, and drain() already sees this call.
        ++m_inFlight;
        // Released before the call starts, because the completion callback takes the same mutex
        // and may run on another thread at once.
        lock.unlock();
        // Freed in its own callback: gRPC keeps the callback inside the call the context owns.
        auto *call = new Call;
        authorize(call->context, m_token);
        call->request.set_chat_id(chatId);
        call->request.set_text(std::move(text));
        // Returns without waiting for the reply. The context, request and reply must stay alive
        // until the callback, which is why they live on the heap in a Call and not on this stack.
        m_stub.async()->SendMessage(&call->context, &call->request, &call->reply, [this, call](grpc::Status status) {
            delete call;
            // Held through the notify as well. Otherwise drain() could see zero, return and let
            // the pipeline be destroyed while this thread is still about to use m_wake.
            const std::lock_guard lock(m_mutex);
            if (!status.ok())
                ++m_failed;
            --m_inFlight;
            // Both send() and drain() may be waiting on this variable with different conditions,
            // so all waiters are woken to check their own.
            m_wake.notify_all();
        });
    }
    // Waits for every call in flight; gives how many failed so far.
    int drain()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_inFlight == 0; });
        // The total since construction, not since the last drain.
        return m_failed;
    }

private:
    struct Call
    {
        grpc::ClientContext context;
        talvik::SendRequest request;
        talvik::Message reply;
    };
    talvik::ChatService::Stub &m_stub;
    std::string m_token;
    int m_window;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_inFlight = 0;
    int m_failed = 0;
};

// One sender account, one receiving account with 20 open sessions: every send is delivered 20
// times. Each benchmark thread is a client of its own (stub and connection) with `range(0)` sends
// in flight.
void BM_SendFanoutTo20Sessions(benchmark::State &state)
{
    // The benchmark function is entered by every thread and again for each combination of window
    // and thread count. The statics are set up by the first thread to arrive while the others
    // wait, so all combinations share one service, one chat and one set of accounts. They are
    // destroyed in reverse order, which cancels the receivers' streams before the service is
    // stopped.
    static Service service;
    static const auto sender = service.account("sender");
    static const auto receiver = service.account("receiver");
    static const std::string chatId = directChat(service, sender.first, receiver.second);
    static std::vector<std::unique_ptr<Receiver>> receivers;
    static auto stub = talvik::ChatService::NewStub(service.channel());
    // Thread 0 opens the sessions in the first run only. The other threads may run ahead, but the
    // library holds them at the start of the timed loop until thread 0 arrives.
    if (state.thread_index() == 0 && receivers.empty()) {
        for (int i = 0; i < 20; ++i) {
            // Registration already gave the receiver one session, so 19 more logins make 20.
            const std::string token = i == 0 ? receiver.first : service.login("receiver");
            receivers.push_back(std::make_unique<Receiver>(service, token, "bench-" + std::to_string(i), true));
        }
        awaitStreams(*stub, sender.first, chatId, receivers, 0);
    }
    // Shared by all sending threads; thread 0 resets it before it enters the loop, and the others
    // add to it only inside the loop.
    static std::atomic<long> sent{0};
    static std::vector<long> startCounts;
    if (state.thread_index() == 0) {
        startCounts.clear();
        for (const auto &r : receivers) {
            // Throws away samples left from an earlier run. The counts are not reset but
            // remembered, so this run is judged by the difference.
            r->takeLatencies();
            startCounts.push_back(r->count());
        }
        sent = 0;
    }
    // Each thread has its own stub and connection, like separate clients of one account.
    auto own = talvik::ChatService::NewStub(service.channel());
    long mine = 0;
    {
        // The inner block ends the pipeline, and with it any pending call, before the results are
        // read and before its stub goes.
        Pipeline pipeline(*own, sender.first, int(state.range(0)));
        for (auto _ : state) {
            // The time is taken before send() waits for a slot, so with a full window the latency
            // includes the wait for that slot.
            pipeline.send(chatId, "t:" + std::to_string(nowNs()));
            ++mine;
            ++sent; // counted before the threads meet at the loop's end, where thread 0 reads it
        }
        if (pipeline.drain() > 0)
            state.SkipWithError("send failed");
    }
    // The library adds up the items of all threads, so each reports only its own sends. The
    // counters further down are set by thread 0 alone for the same reason.
    state.SetItemsProcessed(mine);
    if (state.thread_index() == 0) {
        // Every session must have everything of this run before the latencies are read.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        auto allIn = [&] {
            for (std::size_t i = 0; i < receivers.size(); ++i) {
                // A receiver that stood at 3 at the start and faces 100 sends must reach 103.
                if (receivers[i]->count() - startCounts[i] < sent)
                    return false;
            }
            return true;
        };
        while (!allIn() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::vector<std::int64_t> latencies;
        for (const auto &r : receivers) {
            const auto mine = r->takeLatencies();
            latencies.insert(latencies.end(), mine.begin(), mine.end());
        }
        if (!latencies.empty()) {
            std::sort(latencies.begin(), latencies.end());
            // Picks the sample at the truncated rank: with 2,000 samples p99 is index 1979, from
            // 0.99 x 1999 = 1979.01. The last index is the highest it can reach, and one sample
            // gives index 0. Dividing by 1e6 turns nanoseconds into milliseconds.
            const auto at
                = [&](double q) { return double(latencies[std::size_t(q * double(latencies.size() - 1))]) / 1e6; };
            state.counters["p50_ms"] = at(0.50);
            state.counters["p99_ms"] = at(0.99);
        }
        // Derived from the sends: 1,000 sends to 20 sessions are 20,000 deliveries, which kIsRate
        // divides by the measured time.
        state.counters["deliveries_per_s"]
            = benchmark::Counter(double(sent) * double(receivers.size()), benchmark::Counter::kIsRate);
    }
}
// Two windows by two thread counts give four runs, with up to 8 x 16 = 128 calls in flight. Real
// time is used because much of the work is done in the service process and in gRPC's threads,
// which CPU time of the benchmark threads would miss.
BENCHMARK(BM_SendFanoutTo20Sessions)->UseRealTime()->ArgName("window")->Arg(1)->Arg(16)->Threads(1)->Threads(8);

// The floor under the numbers above: one authenticated call that does nothing (an empty list).
void BM_EmptyCallBaseline(benchmark::State &state)
{
    // A service separate from the fan-out one, so no open streams or stored messages weigh on the
    // baseline.
    static Service service;
    static const auto user = service.account("baseline");
    // Not static, so each thread calls over its own connection, as in the fan-out run.
    auto stub = talvik::ChatService::NewStub(service.channel());
    for (auto _ : state) {
        talvik::FavoriteGifList reply;
        grpc::ClientContext context;
        authorize(context, user.first);
        if (!stub->ListFavoriteGifs(&context, talvik::Empty(), &reply).ok())
            state.SkipWithError("call failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyCallBaseline)->UseRealTime()->Threads(1)->Threads(8);

// 20 clients in one group each send 500 messages at once; every client's stream must get all
// 10,000 exactly once.
void BM_LoadRun20ClientsX500(benchmark::State &state)
{
    constexpr int kClients = 20;
    constexpr int kEach = 500;
    for (auto _ : state) {
        // Starting the service, registering 20 accounts and opening the streams stay out of the
        // measured time.
        state.PauseTiming();
        Service service;
        std::vector<std::pair<std::string, std::string>> clients;
        for (int i = 0; i < kClients; ++i)
            clients.push_back(service.account("client" + std::to_string(i)));
        auto stub = talvik::ChatService::NewStub(service.channel());
        talvik::CreateGroupRequest create;
        create.set_name("Нагрузка");
        // Starts at 1 because client 0 creates the group and is not listed among the added
        // members.
        for (int i = 1; i < kClients; ++i)
            create.add_member_ids(clients[std::size_t(i)].second);
        talvik::CreateGroupResponse group;
        {
            grpc::ClientContext context;
            authorize(context, clients[0].first);
            if (!stub->CreateGroup(&context, create, &group).ok()) {
                state.SkipWithError("create group failed");
                return;
            }
        }
        std::vector<std::unique_ptr<Receiver>> receivers;
        // With timing off the receivers keep message ids. All of them use the client id "load",
        // each under a different account.
        for (int i = 0; i < kClients; ++i)
            receivers.push_back(std::make_unique<Receiver>(service, clients[std::size_t(i)].first, "load", false));
        awaitStreams(*stub, clients[0].first, group.chat().id(), receivers, 0);
        // The probes have ids as well, so they are taken off as a starting value for each
        // receiver.
        std::vector<long> before;
        for (const auto &r : receivers)
            before.push_back(long(r->uniqueIds()));
        state.ResumeTiming();

        std::atomic<int> failed{0};
        std::vector<std::thread> senders;
        for (int i = 0; i < kClients; ++i) {
            // The index is captured by value, as the loop changes it while the threads run; the
            // rest is captured by reference and outlives them because of the joins below.
            senders.emplace_back([&, i] {
                auto own = talvik::ChatService::NewStub(service.channel());
                for (int n = 0; n < kEach; ++n) {
                    // Blocking sends: a client starts its next message only after the last one was
                    // answered, so at most 20 are in flight. Texts such as "c3-17" differ between
                    // all sends.
                    if (!send(*own, clients[std::size_t(i)].first, group.chat().id(),
                            "c" + std::to_string(i) + "-" + std::to_string(n)))
                        ++failed;
                }
            });
        }
        for (auto &t : senders)
            t.join();
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        auto allIn = [&] {
            for (std::size_t i = 0; i < receivers.size(); ++i) {
                // The target is 20 x 500 = 10,000 new ids per receiver, the client's own messages
                // included.
                if (long(receivers[i]->uniqueIds()) - before[i] < kClients * kEach)
                    return false;
            }
            return true;
        };
        while (!allIn() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.PauseTiming();
        long lost = 0;
        long doubled = 0;
        for (std::size_t i = 0; i < receivers.size(); ++i) {
            const long unique = long(receivers[i]->uniqueIds()) - before[i];
            // Counted per receiver: one message that reaches nobody adds 20. The max keeps a
            // surplus at one receiver from hiding a loss at another.
            lost += std::max(0L, long(kClients * kEach) - unique);
            // Arrivals less distinct ids: 10,003 arrivals with 10,001 ids are 2 doubles. Probes
            // are in both numbers and cancel out.
            doubled += receivers[i]->count() - long(receivers[i]->uniqueIds());
        }
        state.counters["failed_sends"] = double(failed.load());
        state.counters["lost"] = double(lost);
        state.counters["doubled"] = double(doubled);
        if (failed || lost || doubled)
            state.SkipWithError("messages were refused, lost or doubled");
        // Cancels the streams and joins their threads while the clock is stopped and the service
        // is still running.
        receivers.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kClients * kEach);
}
// Fixed at one iteration, since the library would otherwise choose the number of repeats for a run
// that is meant to be bounded.
BENCHMARK(BM_LoadRun20ClientsX500)->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
