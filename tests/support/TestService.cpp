/*
 * Runs an in-process gRPC server over TLS on the loopback address that records incoming calls and
 * answers them as the test has told it. Each call gets its own reactor, which reads the first
 * message, stores a copy of the call and then either sends one answer or stays open for pushed
 * messages. Reactors, delay threads and the test thread share one Impl, guarded by its mutex;
 * where a reactor's own mutex is needed as well, it is taken second. Stopping joins the delay
 * threads first, then ends the streams, then stops the server.
 */
#include "support/TestService.h"

#include <QTest>
#include <google/protobuf/descriptor.h>
#include <grpcpp/create_channel.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/support/byte_buffer.h>

#include <grpcpp/generic/generic_stub.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace testsupport {

// Keys are compared exactly, and gRPC delivers them in lower case. When a key came more than once,
// one of its values is returned, with no promise which.
std::optional<std::string> RecordedCall::header(const std::string &key) const
{
    const auto it = metadata.find(key);
    if (it == metadata.end())
        return std::nullopt;
    return it->second;
}

Outcome Outcome::reply(const google::protobuf::Message &response)
{
    Outcome outcome;
    outcome.response = response.SerializeAsString();
    return outcome;
}

Outcome Outcome::error(grpc::StatusCode code, std::string message)
{
    Outcome outcome;
    outcome.code = code;
    outcome.message = std::move(message);
    return outcome;
}

namespace {

grpc::ByteBuffer toBuffer(const std::string &bytes)
{
    grpc::Slice slice(bytes);
    return grpc::ByteBuffer(&slice, 1);
}

std::string fromBuffer(const grpc::ByteBuffer &buffer)
{
    grpc::Slice slice;
    // Only a message spread over several slices has to be joined by a copy. If that fails too, the
    // result is empty, just as for an empty message.
    if (!buffer.TrySingleSlice(&slice).ok()) {
        if (!buffer.DumpToSingleSlice(&slice).ok())
            return {};
    }
    return std::string(reinterpret_cast<const char *>(slice.begin()), slice.size());
}

// Whether a method path names a known server-streaming method; nullopt for unknown paths.
std::optional<bool> isServerStreaming(const std::string &path)
{
    if (path.size() < 2 || path[0] != '/')
        return std::nullopt;
    // For "/pkg.Svc/Do" the second slash is at 8, so the service is the 7 characters from 1,
    // "pkg.Svc", and the method is "Do". The pool knows only descriptors whose generated code is
    // linked into the binary.
    const auto slash = path.find('/', 1);
    if (slash == std::string::npos)
        return std::nullopt;
    const auto *pool = google::protobuf::DescriptorPool::generated_pool();
    const auto *service = pool->FindServiceByName(path.substr(1, slash - 1));
    const auto *method = service ? service->FindMethodByName(path.substr(slash + 1)) : nullptr;
    if (!method)
        return std::nullopt;
    return method->server_streaming();
}

class CallReactor;

// gRPC 1.51 shares one callback completion queue between every channel and server of the process
// and shuts it down whenever the last of them goes; tests that start and stop many of them race
// with that shutdown. One channel that never goes keeps the queue alive for the whole run.
void keepCallbackQueueAlive()
{
    static const bool kept = [] {
        auto *channel = new std::shared_ptr<grpc::Channel>(
            grpc::CreateChannel("127.0.0.1:1", grpc::InsecureChannelCredentials()));
        auto *stub = new grpc::GenericStub(*channel);
        auto *context = new grpc::ClientContext;
        context->set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(1));
        auto *request = new grpc::ByteBuffer(toBuffer({}));
        auto *response = new grpc::ByteBuffer;
        std::promise<void> done;
        // The status of the ping doesn't matter, only that a callback call has run. The wait below
        // keeps `done` in scope until the callback sets it.
        stub->UnaryCall(context, "/keep.Alive/Ping", grpc::StubOptions(), request, response,
            [&done](grpc::Status) { done.set_value(); });
        done.get_future().wait();
        return true;
    }();
    (void)kept;
}

} // namespace

struct TestService::Impl
{
    TestCert cert;
    int port = 0;
    // Declared before the server, so it is destroyed after it: the server holds only a raw pointer
    // to this service.
    std::unique_ptr<grpc::CallbackGenericService> generic;
    std::unique_ptr<grpc::Server> server;

    // Recursive because finish() locks it again when called from endStreams() or from a delayed
    // answer, which both hold it already.
    mutable std::recursive_mutex mutex;
    std::set<void *> live; // reactors not yet done
    std::map<std::string, Outcome> scripts;
    std::map<std::string, std::function<Outcome(const RecordedCall &)>> handlers;
    // Copies taken at the first message, so requestCount is 1 and halfClosed false in them; the
    // final values are in finishedStreams.
    std::vector<RecordedCall> calls;
    std::vector<RecordedCall> finishedStreams;
    std::set<CallReactor *> streams;
    std::vector<std::thread> delayed;
    // Wakes the delayed answers: a call that ended needs none, and a service shutting down waits for none.
    std::condition_variable_any delayWake;
    bool stopping = false;
    std::set<std::string> released; // paths whose delayed answers go out now

    // A handler wins over a script for the same path; with neither, the answer is OK with an empty
    // body. The handler is copied and run without the lock, so a slow one doesn't hold up other
    // calls and clearScripts() can't destroy it while it runs.
    Outcome outcomeFor(const RecordedCall &call)
    {
        std::function<Outcome(const RecordedCall &)> handler;
        {
            const std::lock_guard lock(mutex);
            if (const auto it = handlers.find(call.path); it != handlers.end())
                handler = it->second;
            else if (const auto it2 = scripts.find(call.path); it2 != scripts.end())
                return it2->second;
        }
        return handler ? handler(call) : Outcome{};
    }
};

namespace {

class CallReactor final : public grpc::ServerGenericBidiReactor
{
public:
    // gRPC holds back operations started before the reactor is attached to its call, so the
    // constructor may already read or finish. An unknown method ends here and appears neither in
    // calls nor in finishedStreams.
    CallReactor(std::shared_ptr<TestService::Impl> service, grpc::GenericCallbackServerContext *context)
        : m_service(std::move(service))
    {
        {
            const std::lock_guard lock(m_service->mutex);
            m_service->live.insert(this);
        }
        m_call.path = context->method();
        for (const auto &[key, value] : context->client_metadata())
            m_call.metadata.emplace(std::string(key.data(), key.size()), std::string(value.data(), value.size()));
        const auto streaming = isServerStreaming(m_call.path);
        if (!streaming) {
            finish(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "unknown method " + m_call.path));
            return;
        }
        m_streaming = *streaming;
        StartRead(&m_in);
    }

    void push(const std::string &bytes)
    {
        const std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        // gRPC allows one write in flight per call, so further messages wait here and
        // OnWriteDone() starts the next. While nothing is being written the queue is empty, and
        // this message goes out at once.
        m_queue.push_back(toBuffer(bytes));
        if (!m_writing)
            writeNextLocked();
    }

    void end(const grpc::Status &status) { finish(status); }

    void OnReadDone(bool ok) override
    {
        if (!ok) {
            // The client closed its sending side.
            m_call.halfClosed = true;
            // A unary call without a message would otherwise get no answer. A stream stays open,
            // because closing the sending side after the request is normal there.
            if (!m_streaming && m_call.requestCount == 0)
                finish(grpc::Status(grpc::StatusCode::INTERNAL, "no request"));
            return;
        }
        ++m_call.requestCount;
        if (m_call.requestCount > 1) { // a streaming client that sends more than one request
            StartRead(&m_in);
            return;
        }
        m_call.request = fromBuffer(m_in);
        {
            const std::lock_guard lock(m_service->mutex);
            m_service->calls.push_back(m_call);
        }
        if (m_streaming) {
            // Streams look at scripts but not at handlers. Without a script the reactor joins the
            // set that pushRaw() and endStreams() go through.
            std::optional<Outcome> scripted;
            {
                const std::lock_guard lock(m_service->mutex);
                if (const auto it = m_service->scripts.find(m_call.path); it != m_service->scripts.end())
                    scripted = it->second;
                else
                    m_service->streams.insert(this);
            }
            if (scripted && scripted->code != grpc::StatusCode::OK)
                finish(grpc::Status(scripted->code, scripted->message));
            StartRead(&m_in);
            return;
        }
        const Outcome outcome = m_service->outcomeFor(m_call);
        if (outcome.delay.count() > 0) {
            const std::lock_guard lock(m_service->mutex);
            // The thread keeps its own shared pointer to the Impl and a copy of the path, because
            // the reactor may be deleted while it waits.
            m_service->delayed.emplace_back([this, service = m_service, outcome, path = m_call.path] {
                // Under the lock: it holds off OnDone of a cancelled call.
                std::unique_lock lock(service->mutex);
                // The wait gives up the lock while it sleeps, but tests the condition first, so a
                // path released earlier is answered at once. After a time-out or a wake-up the
                // check below decides whether there is still a call to answer.
                service->delayWake.wait_for(lock, outcome.delay,
                    [&] { return service->stopping || !service->live.count(this) || service->released.count(path); });
                if (!service->stopping && service->live.count(this))
                    answer(outcome);
            });
            return;
        }
        answer(outcome);
    }

    void OnWriteDone(bool ok) override
    {
        const std::lock_guard lock(m_mutex);
        m_writing = false;
        if (!ok) {
            m_queue.clear();
            return;
        }
        // With A in flight and B queued, end() parks its status: A's completion sends B, and B's
        // completion finds the queue empty and sends the status. Messages pushed before the end
        // thus go out ahead of it.
        if (!m_queue.empty())
            writeNextLocked();
        else if (m_pendingFinish)
            Finish(*m_pendingFinish);
    }

    void OnCancel() override { finish(grpc::Status(grpc::StatusCode::CANCELLED, "cancelled")); }

    void OnDone() override
    {
        {
            // This block ends before the delete because the reactor may hold the last reference to
            // the Impl, and with it the mutex being unlocked.
            const std::lock_guard lock(m_service->mutex);
            m_service->streams.erase(this);
            m_service->live.erase(this);
            m_service->delayWake.notify_all();
            if (m_streaming)
                m_service->finishedStreams.push_back(m_call);
        }
        delete this;
    }

private:
    void answer(const Outcome &outcome)
    {
        if (outcome.code != grpc::StatusCode::OK) {
            finish(grpc::Status(outcome.code, outcome.message));
            return;
        }
        const std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_finished = true;
        m_out = toBuffer(outcome.response);
        StartWriteAndFinish(&m_out, grpc::WriteOptions(), grpc::Status::OK);
    }

    void finish(const grpc::Status &status)
    {
        {
            // Leaving the set first keeps later pushes away from this reactor. Of several endings,
            // say end() and then a cancel, the first one's status counts.
            const std::lock_guard lock(m_service->mutex);
            m_service->streams.erase(this);
        }
        const std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        m_finished = true;
        if (m_writing)
            m_pendingFinish = status; // after the write in flight
        else
            Finish(status);
    }

    void writeNextLocked()
    {
        // The caller holds m_mutex and has made sure the queue isn't empty. m_current keeps the
        // message alive until OnWriteDone().
        m_current = std::move(m_queue.front());
        m_queue.pop_front();
        m_writing = true;
        StartWrite(&m_current);
    }

    std::shared_ptr<TestService::Impl> m_service;
    RecordedCall m_call;
    bool m_streaming = false;
    grpc::ByteBuffer m_in;
    grpc::ByteBuffer m_out;
    grpc::ByteBuffer m_current;
    std::recursive_mutex m_mutex;
    std::deque<grpc::ByteBuffer> m_queue;
    bool m_writing = false;
    bool m_finished = false;
    std::optional<grpc::Status> m_pendingFinish;
};

class GenericService final : public grpc::CallbackGenericService
{
public:
    // Weak, because the Impl owns this service and a shared pointer would keep both alive for
    // good.
    explicit GenericService(std::weak_ptr<TestService::Impl> service)
        : m_service(std::move(service))
    { }
    grpc::ServerGenericBidiReactor *CreateReactor(grpc::GenericCallbackServerContext *context) override
    {
        return new CallReactor(m_service.lock(), context);
    }

private:
    std::weak_ptr<TestService::Impl> m_service;
};

} // namespace

TestService::TestService(int port, std::optional<TestCert> cert)
    : m_impl(std::make_shared<Impl>())
{
    keepCallbackQueueAlive();
    m_impl->cert = cert ? *cert : TestCert::make(kHost);
    m_impl->generic = std::make_unique<GenericService>(m_impl);
    grpc::SslServerCredentialsOptions ssl;
    ssl.pem_key_cert_pairs.push_back({m_impl->cert.keyPem, m_impl->cert.certPem});
    grpc::ServerBuilder builder;
    // BuildAndStart() stores the port actually bound in the Impl, which is how port 0 becomes the
    // number that port() and target() give. It returns null when the server can't start.
    builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::SslServerCredentials(ssl), &m_impl->port);
    builder.RegisterCallbackGenericService(m_impl->generic.get());
    m_impl->server = builder.BuildAndStart();
    if (!m_impl->server)
        throw std::runtime_error("test service did not start on port " + std::to_string(port));
}

TestService::~TestService()
{
    shutdown();
}

int TestService::port() const
{
    return m_impl->port;
}

std::string TestService::target() const
{
    return "127.0.0.1:" + std::to_string(m_impl->port);
}

const TestCert &TestService::cert() const
{
    return m_impl->cert;
}

std::shared_ptr<grpc::Channel> TestService::makeChannel() const
{
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = m_impl->cert.certPem;
    grpc::ChannelArguments args;
    // The target is an IP address, so the certificate is checked against kHost, the name it is
    // made for by default.
    args.SetSslTargetNameOverride(kHost);
    return grpc::CreateCustomChannel(target(), grpc::SslCredentials(ssl), args);
}

void TestService::script(const std::string &path, Outcome outcome)
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->scripts[path] = std::move(outcome);
}

void TestService::release(const std::string &path)
{
    const std::lock_guard lock(m_impl->mutex);
    // The path stays in the set, even through clearScripts().
    m_impl->released.insert(path);
    m_impl->delayWake.notify_all();
}

void TestService::handle(const std::string &path, std::function<Outcome(const RecordedCall &)> handler)
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->handlers[path] = std::move(handler);
}

void TestService::clearScripts()
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->scripts.clear();
    m_impl->handlers.clear();
}

std::vector<RecordedCall> TestService::calls() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->calls;
}

std::vector<RecordedCall> TestService::callsTo(const std::string &path) const
{
    std::vector<RecordedCall> out;
    const std::lock_guard lock(m_impl->mutex);
    for (const auto &call : m_impl->calls) {
        if (call.path == path)
            out.push_back(call);
    }
    return out;
}

bool TestService::waitForCalls(const std::string &path, int count, int timeoutMs) const
{
    // Counts from the start of the service: with 2 calls already recorded, waiting for one more
    // needs `count` 3. The lock is taken anew for each look, so reactors can record in between.
    return QTest::qWaitFor([&] { return int(callsTo(path).size()) >= count; }, timeoutMs);
}

int TestService::openStreams() const
{
    const std::lock_guard lock(m_impl->mutex);
    return int(m_impl->streams.size());
}

bool TestService::waitForStreams(int count, int timeoutMs) const
{
    // A stream counts only once its first message has been read. Wait for that before a push,
    // which reaches just the streams open at that moment.
    return QTest::qWaitFor([&] { return openStreams() >= count; }, timeoutMs);
}

std::vector<RecordedCall> TestService::finishedStreams() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->finishedStreams;
}

void TestService::push(const google::protobuf::Message &envelope)
{
    pushRaw(envelope.SerializeAsString());
}

void TestService::pushRaw(std::string bytes)
{
    const std::lock_guard lock(m_impl->mutex);
    for (auto *stream : m_impl->streams)
        static_cast<CallReactor *>(stream)->push(bytes);
}

void TestService::endStreams(const grpc::Status &status)
{
    // Under the lock: a reactor leaves the set before it can be deleted, so every one seen is alive.
    const std::lock_guard lock(m_impl->mutex);
    // A copy, because finish() erases the reactor from the original set during the loop.
    const std::set<CallReactor *> streams = m_impl->streams;
    for (auto *stream : streams)
        stream->end(status);
}

void TestService::shutdown()
{
    if (!m_impl->server)
        return;
    std::vector<std::thread> delayed;
    {
        const std::lock_guard lock(m_impl->mutex);
        // The threads are moved out and joined without the lock, as each needs it to wake up and
        // leave.
        delayed.swap(m_impl->delayed);
        m_impl->stopping = true;
        m_impl->delayWake.notify_all();
    }
    for (auto &thread : delayed)
        thread.join();
    endStreams(grpc::Status(grpc::StatusCode::UNAVAILABLE, "service shut down"));
    // Calls still open after 200 ms, such as unary ones whose delayed answer was dropped, are
    // cancelled. The port number and certificate stay in the Impl, so they can be read for a
    // restart.
    m_impl->server->Shutdown(std::chrono::system_clock::now() + std::chrono::milliseconds(200));
    m_impl->server->Wait();
    m_impl->server.reset();
}

} // namespace testsupport
