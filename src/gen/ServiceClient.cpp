/*
 * Runs unary calls and server streams over a generic gRPC stub, with messages passed as serialized
 * byte buffers. A unary call merges its options, walks the interceptor chain and suspends in an
 * awaiter; a stream asks each interceptor for options once and then leaves the work to a reactor.
 * gRPC callbacks queue their results through `postTo`, so decoding, listeners and coroutine
 * resumption happen on the event loop of the thread that started the transport. A stream's handle,
 * reactor and queued functions meet in `Shared`.
 */
#include "gen/ServiceClient.h"

#include "gen/LoopContext.h"

#include <QDebug>
#include <grpcpp/client_context.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/impl/codegen/proto_utils.h>
#include <grpcpp/support/client_callback.h>
#include <grpcpp/support/proto_buffer_reader.h>

#include <atomic>
#include <coroutine>
#include <mutex>

namespace gen {

// Held by the client and by each running unary call, so such a call can go on after its client is
// destroyed.
struct ServiceClient::Core
{
    std::shared_ptr<grpc::ChannelInterface> channel;
    std::unique_ptr<grpc::GenericStub> stub;
    CallOptions defaults;
    Interceptors interceptors;
};

namespace {

bool encode(const google::protobuf::Message &message, grpc::ByteBuffer &out)
{
    bool ownBuffer = false;
    return grpc::SerializationTraits<google::protobuf::Message>::Serialize(message, &out, &ownBuffer).ok();
}

grpc::Status decodeFailure(const MethodInfo &method, const google::protobuf::Message &type)
{
    return {grpc::StatusCode::INTERNAL, "response of " + method.path + " does not decode as " + type.GetTypeName()};
}

// Everything gRPC reads or writes during one unary call, kept on the heap so the addresses stay
// fixed while the coroutine and the callback share it.
struct UnaryCall
{
    grpc::ClientContext context;
    grpc::ByteBuffer request;
    grpc::ByteBuffer response;
    grpc::Status status;
};

// Starts the call when awaited and resumes the awaiting coroutine on its thread's event loop.
struct UnaryAwaiter
{
    std::shared_ptr<const ServiceClient::Core> core;
    const MethodInfo *method;
    std::shared_ptr<UnaryCall> call;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Taken before the call starts: inside the callback, `loopContext` would give the object
        // of whichever thread gRPC uses.
        QObject *context = loopContext();
        core->stub->UnaryCall(&call->context, method->path, grpc::StubOptions(), &call->request, &call->response,
            [call = call, handle, context](grpc::Status status) mutable {
                call->status = std::move(status);
                // The call (and its ClientContext) must never be freed while gRPC tears this callback
                // down: its last reference goes to the loop.
                postTo(context, [handle, keep = std::move(call)] { handle.resume(); });
            });
    }
    grpc::Status await_resume() { return std::move(call->status); }
};

QCoro::Task<grpc::Status> transportUnary(std::shared_ptr<const ServiceClient::Core> core, const MethodInfo &method,
    const google::protobuf::Message &request, google::protobuf::Message &response, CallOptions options)
{
    auto call = std::make_shared<UnaryCall>();
    if (!encode(request, call->request))
        co_return grpc::Status(grpc::StatusCode::INTERNAL, "request of " + method.path + " does not encode");
    options.applyTo(call->context);
    // A named awaiter: g++ 12 may end a temporary's life at the suspension point.
    UnaryAwaiter awaiter{core, &method, call};
    grpc::Status status = co_await awaiter;
    // On a failed status the response stays as the caller passed it, since decoding, which clears
    // it, comes only after OK.
    if (!status.ok())
        co_return status;
    if (!decodeInto(call->response, response))
        co_return decodeFailure(method, response);
    co_return grpc::Status::OK;
}

} // namespace

bool decodeInto(grpc::ByteBuffer &bytes, google::protobuf::Message &out)
{
    // Clearing first makes the no-bytes case leave an empty message instead of old contents.
    out.Clear();
    if (!bytes.Valid())
        return true; // no bytes at all: an empty message
    grpc::ProtoBufferReader reader(&bytes);
    return out.ParseFromZeroCopyStream(&reader);
}

ServiceClient::ServiceClient(
    std::shared_ptr<grpc::ChannelInterface> channel, CallOptions defaults, Interceptors interceptors)
{
    auto core = std::make_shared<Core>();
    // Built before `channel` is moved from; in the other order the stub would get a null channel.
    core->stub = std::make_unique<grpc::GenericStub>(channel);
    core->channel = std::move(channel);
    core->defaults = std::move(defaults);
    core->interceptors = std::move(interceptors);
    m_core = std::move(core);
}

ServiceClient::~ServiceClient() = default;

const CallOptions &ServiceClient::defaultOptions() const
{
    return m_core->defaults;
}

const ServiceClient::Interceptors &ServiceClient::interceptors() const
{
    return m_core->interceptors;
}

// The referenced arguments must outlive the task; `unary` keeps request and reply in its own frame
// while it awaits.
QCoro::Task<grpc::Status> ServiceClient::invokeUnary(std::shared_ptr<const Core> core, const MethodInfo &method,
    const google::protobuf::Message &request, google::protobuf::Message &response, CallOptions extra)
{
    // Interceptor i hands the call on to i+1; the last one reaches the transport.
    std::function<QCoro::Task<grpc::Status>(std::size_t, CallOptions)> step;
    // With two interceptors, step 0 calls the first, whose invoker runs step 1 for the second,
    // whose invoker runs step 2; that equals the list size and goes to the transport. With none,
    // step 0 goes there at once.
    step = [&](std::size_t index, CallOptions options) -> QCoro::Task<grpc::Status> {
        if (index == core->interceptors.size())
            return transportUnary(core, method, request, response, std::move(options));
        return core->interceptors[index]->interceptUnary(method, request, std::move(options),
            [&step, index](CallOptions next) { return step(index + 1, std::move(next)); });
    };
    // Awaiting here keeps `step` alive in this frame; the lambdas hold it by reference and would
    // dangle if the task were simply returned.
    co_return co_await step(0, core->defaults.mergedWith(extra));
}

// --- server streams ---------------------------------------------------------------------------

class StreamReactor;

struct StreamCall::Shared
{
    std::mutex mutex;
    StreamReactor *reactor = nullptr; // null once the call is done
    // Set only through the handle. A cancel caused by a decode failure leaves it false, so
    // `onDone` still reports the error.
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    std::string decodeError; // set on the loop thread when a response did not decode
    QObject *context = nullptr;
    std::function<bool(grpc::ByteBuffer &)> deliver;
    std::function<void(const grpc::Status &)> onDone;

    void tryCancel();
};

// Sends the one request, half-closes, then reads until the call ends. Freed on the loop after OnDone.
class StreamReactor final : public grpc::ClientBidiReactor<grpc::ByteBuffer, grpc::ByteBuffer>
{
public:
    StreamReactor(std::shared_ptr<StreamCall::Shared> shared, const ServiceClient::Core &core, const MethodInfo &method,
        grpc::ByteBuffer request, const CallOptions &options)
        : m_shared(std::move(shared))
        , m_request(std::move(request))
    {
        options.applyTo(m_context);
        core.stub->PrepareBidiStreamingCall(&m_context, method.path, grpc::StubOptions(), this);
    }

    void start()
    {
        // Operations started before StartCall are held back until it, so the request and the first
        // read are in place when the call begins.
        StartWriteLast(&m_request, grpc::WriteOptions());
        StartRead(&m_buffer);
        StartCall();
    }

    void cancel() { m_context.TryCancel(); }

    void OnReadDone(bool ok) override
    {
        if (!ok)
            return; // the stream ended; OnDone follows
        // The swap frees `m_buffer` for the next read while the queued function keeps its own
        // bytes. The loop runs queued functions in order, so messages are delivered in the order
        // they were read.
        auto bytes = std::make_shared<grpc::ByteBuffer>();
        bytes->Swap(&m_buffer);
        postTo(m_shared->context, [shared = m_shared, bytes] {
            // Drops what was queued earlier: if message 3 does not decode, messages 4 and 5
            // already waiting are not delivered.
            if (shared->cancelled || !shared->decodeError.empty())
                return;
            bool decoded = false;
            try {
                decoded = shared->deliver(*bytes);
            } catch (const std::exception &e) {
                qWarning().noquote().nospace() << "[Stream] listener failed: " << e.what();
                // A throwing listener counts as a successful decode, so the stream goes on and the
                // exception does not escape into the event loop.
                decoded = true;
            } catch (...) {
                qWarning().noquote().nospace() << "[Stream] listener failed";
                decoded = true;
            }
            if (!decoded) {
                // Recorded before cancelling, because the cancelled call ends with gRPC's own
                // status and the end handler must report INTERNAL instead.
                shared->decodeError = "a streamed response does not decode";
                shared->tryCancel();
            }
        });
        StartRead(&m_buffer);
    }

    void OnDone(const grpc::Status &status) override
    {
        {
            // A cancel in progress holds the same lock, and later ones find null, so none can
            // touch the reactor once its delete is queued.
            const std::lock_guard lock(m_shared->mutex);
            m_shared->reactor = nullptr;
        }
        postTo(m_shared->context, [shared = m_shared, status] {
            shared->finished = true;
            // After a cancel through the handle the listener hears nothing more, not even the
            // final status.
            if (shared->cancelled)
                return;
            const grpc::Status final
                = shared->decodeError.empty() ? status : grpc::Status(grpc::StatusCode::INTERNAL, shared->decodeError);
            if (shared->onDone)
                shared->onDone(final);
        });
        // Freed on the loop, once gRPC is done with this call for good.
        postTo(m_shared->context, [reactor = this] { delete reactor; });
    }

private:
    std::shared_ptr<StreamCall::Shared> m_shared;
    grpc::ClientContext m_context;
    grpc::ByteBuffer m_request;
    grpc::ByteBuffer m_buffer;
};

void StreamCall::Shared::tryCancel()
{
    const std::lock_guard lock(mutex);
    if (reactor)
        reactor->cancel();
}

StreamCall::StreamCall(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared))
{ }

// Dropping the handle cancels the stream, so the caller must keep it for as long as it wants
// messages.
StreamCall::~StreamCall()
{
    cancel();
}

void StreamCall::cancel()
{
    // The flag also silences messages already queued when the call has just ended and there is no
    // reactor left to cancel.
    m_shared->cancelled = true;
    m_shared->tryCancel();
}

// Turns true when the queued end runs on the loop, not when gRPC finishes; a request that does not
// encode sets it at once.
bool StreamCall::finished() const
{
    return m_shared->finished;
}

std::unique_ptr<StreamCall> ServiceClient::startServerStream(std::shared_ptr<const Core> core, const MethodInfo &method,
    const google::protobuf::Message &request, std::function<bool(grpc::ByteBuffer &)> deliver,
    std::function<void(const grpc::Status &)> onDone)
{
    auto shared = std::make_shared<StreamCall::Shared>();
    shared->context = loopContext();
    shared->deliver = std::move(deliver);
    shared->onDone = std::move(onDone);

    CallOptions options = core->defaults;
    // Each interceptor gets the options returned by the one before it, in list order.
    for (const auto &interceptor : core->interceptors)
        options = interceptor->interceptStreaming(method, request, std::move(options));

    grpc::ByteBuffer bytes;
    if (!encode(request, bytes)) {
        shared->finished = true;
        // Queued like the other endings, so `onDone` cannot run before this function has returned
        // the handle.
        postTo(shared->context, [shared] {
            if (!shared->cancelled && shared->onDone)
                shared->onDone(grpc::Status(grpc::StatusCode::INTERNAL, "request does not encode"));
        });
        return std::make_unique<StreamCall>(shared);
    }
    auto *reactor = new StreamReactor(shared, *core, method, std::move(bytes), options);
    {
        // Must come before `start`: OnDone may run on another thread as soon as the call begins,
        // and a pointer stored after it would outlive the reactor.
        const std::lock_guard lock(shared->mutex);
        shared->reactor = reactor;
    }
    reactor->start();
    return std::make_unique<StreamCall>(shared);
}

} // namespace gen
