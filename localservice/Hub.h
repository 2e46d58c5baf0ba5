#pragma once

#include "chat.grpc.pb.h"

#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/server_callback.h>
#include <grpcpp/support/status.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace localservice {

class Hub;

// One open Subscribe stream: envelopes are queued and written one at a time, as bytes serialised once for
// every stream they go to. gRPC owns it; it leaves the hub and frees itself after its last callback.
class SubscribeStream final : public grpc::ServerWriteReactor<grpc::ByteBuffer>
{
public:
    // A client that falls this far behind is dropped; it reconnects and reloads.
    static constexpr std::size_t kMaxQueue = 20000;
    // Answers to senders wait while a stream they wrote to has more than kHighWater envelopes waiting, until
    // it is down to kLowWater: a sender faster than the stream's writes fills its queue for the whole run.
    static constexpr std::size_t kHighWater = 64;
    static constexpr std::size_t kLowWater = 32;

    SubscribeStream(Hub &hub, std::string userId, std::string sessionId, std::string clientId);

    // The sender thread of the hub that writes to this stream (set when the hub takes it).
    std::size_t shard = 0;

    // Queues a serialised envelope, shared with the other streams it goes to (written, never changed).
    void push(std::shared_ptr<const grpc::ByteBuffer> envelope);
    void end(const grpc::Status &status);

    const std::string &userId() const { return m_userId; }
    const std::string &sessionId() const { return m_sessionId; }
    const std::string &clientId() const { return m_clientId; }
    // Over its high-water mark and not yet back to the low one, and not excused.
    bool behind() const { return m_behind.load() && !m_excused.load(); }
    // A stream still behind when a sender's hold ran out holds no one more until it has caught up: a client
    // that stopped reading would otherwise cost every send to its chats the whole hold.
    void excuse()
    {
        if (m_behind.load())
            m_excused.store(true);
    }

    void OnWriteDone(bool ok) override;
    void OnCancel() override;
    void OnDone() override;

private:
    void writeNextLocked();
    void finishLocked(const grpc::Status &status);

    Hub &m_hub;
    std::string m_userId;
    std::string m_sessionId;
    std::string m_clientId;
    std::mutex m_mutex;
    std::deque<std::shared_ptr<const grpc::ByteBuffer>> m_queue;
    std::shared_ptr<const grpc::ByteBuffer> m_current;
    bool m_writing = false;
    bool m_finished = false;
    std::atomic<bool> m_behind = false;
    std::atomic<bool> m_excused = false;
    std::optional<grpc::Status> m_pendingFinish;
};

// The open streams by user and client id: every change is pushed through here. `post` queues the
// envelopes of one change for the sender threads of the hub, so a call answers without waiting for
// its fan-out. Each stream belongs to one sender thread and every thread takes the changes in the
// order posted (under the store lock), so each stream gets them in that order while the writes to
// different streams run in parallel.
class Hub
{
public:
    Hub();
    ~Hub();
    Hub(const Hub &) = delete;
    Hub &operator=(const Hub &) = delete;

    struct Delivery
    {
        std::string userId;
        talvik::Envelope envelope;
        std::string exceptClientId;
    };
    void post(std::vector<Delivery> deliveries);
    // Waits until everything posted so far has been handed to the streams.
    void flush();

    static constexpr std::size_t kMaxStreamsPerUser = 64;

    // Registers a stream; an older stream of the same client id is ended. False (and nothing
    // registered) when the user already holds the most streams allowed.
    bool add(SubscribeStream *stream);
    void remove(SubscribeStream *stream);

    // Called (on the thread that added or removed it, no lock held) after a stream was registered
    // (`opened`) or left; set before any stream comes. It must not wait on anything a stream's end may hold.
    using StreamsChanged = std::function<void(const std::string &userId, const std::string &sessionId, bool opened)>;
    void setOnStreamsChanged(StreamsChanged onChange) { m_onStreamsChanged = std::move(onChange); }
    bool hasStreamOf(const std::string &userId) const;
    bool hasSessionStream(const std::string &sessionId) const;

    // Sends to every stream of `userId` except the one of `exceptClientId`.
    void push(const std::string &userId, const talvik::Envelope &envelope, const std::string &exceptClientId = {});
    int streamCount() const;

    void endSession(const std::string &sessionId, const grpc::Status &status);
    void endAll(const grpc::Status &status);

    // Runs `ready` once no stream of `userIds` is behind (at once when none is), or after kMaxHold: a
    // client that stopped reading holds its senders only that long. Never blocks; `ready` runs on the
    // thread that saw the streams catch up.
    static constexpr std::chrono::milliseconds kMaxHold{1000};
    void whenCaughtUp(std::vector<std::string> userIds, std::function<void()> ready);
    // Runs everything held now, and from now on at once (the service stops).
    void releaseHeld();
    // A stream caught up or left: the held answers that waited for it may go.
    void caughtUp();

private:
    // A delivery and its envelope's bytes, made by the first sender thread with a stream for it and shared by
    // the rest: a message to a user with 20 sessions is serialised once, and the envelopes of a big group
    // are serialised side by side on the threads that write them.
    struct Outgoing
    {
        explicit Outgoing(Delivery d)
            : delivery(std::move(d))
        { }
        Delivery delivery;
        std::once_flag serialise;
        std::optional<grpc::ByteBuffer> bytes;
    };
    using Batch = std::shared_ptr<std::deque<Outgoing>>;
    struct Sender
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::condition_variable empty;
        std::deque<Batch> queue;
        bool sending = false;
        bool stopping = false;
        std::thread thread;
    };

    struct Held
    {
        std::vector<std::string> userIds;
        std::function<void()> ready;
        std::chrono::steady_clock::time_point until;
    };

    void run(Sender &sender, std::size_t shard);
    void runHoldTimer();
    // Calls `visit` on each stream of `userIds` (the hub's lock held) until one returns true; true then.
    bool anyStreamOf(
        const std::vector<std::string> &userIds, const std::function<bool(SubscribeStream &)> &visit) const;
    bool anyBehind(const std::vector<std::string> &userIds) const;
    void excuseBehind(const std::vector<std::string> &userIds) const;
    // Sends to the streams of `userId` that belong to `shard` (all of them when it is empty).
    // `envelope` is asked for once, when the first such stream is found (null: nothing is sent).
    using Bytes = std::function<std::shared_ptr<const grpc::ByteBuffer>()>;
    void pushTo(std::optional<std::size_t> shard, const std::string &userId, const Bytes &envelope,
        const std::string &exceptClientId);
    static std::optional<grpc::ByteBuffer> serialised(const talvik::Envelope &envelope);

    mutable std::shared_mutex m_mutex;
    std::map<std::string, std::map<std::string, SubscribeStream *>> m_streams; // user id -> client id -> stream
    std::size_t m_nextShard = 0;
    std::vector<std::unique_ptr<Sender>> m_senders;
    StreamsChanged m_onStreamsChanged;

    std::mutex m_holdMutex; // taken before m_mutex
    std::condition_variable m_holdWake;
    std::list<Held> m_held; // in the order held, so the first one's time runs out first
    std::atomic<std::size_t> m_heldCount = 0;
    bool m_holdStopping = false;
    std::thread m_holdTimer;
};

} // namespace localservice
