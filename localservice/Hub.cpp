/*
 * Carries envelopes to users' live gRPC streams and can hold back an answer while the streams it
 * concerns are behind. Posted batches go to every sender thread; each serves only the streams of
 * its shard and appends shared bytes to their queues, which gRPC write callbacks then drain. A
 * queue that grows too long marks its stream as behind, and held answers run once their streams
 * have drained, left or used up the time limit. Locks are taken in the order hold mutex, stream
 * map, single stream, and callbacks run with none of them held.
 */
#include "localservice/Hub.h"

#include <algorithm>
#include <cstdio>

namespace localservice {

SubscribeStream::SubscribeStream(Hub &hub, std::string userId, std::string sessionId, std::string clientId)
    : m_hub(hub)
    , m_userId(std::move(userId))
    , m_sessionId(std::move(sessionId))
    , m_clientId(std::move(clientId))
{ }

// Queues the bytes and starts a write if none is in flight; otherwise OnWriteDone picks them up.
// After a finish the envelope is dropped silently. A full queue ends the stream instead of
// skipping one envelope, so a client never gets a sequence with a hole in it.
void SubscribeStream::push(std::shared_ptr<const grpc::ByteBuffer> envelope)
{
    const std::lock_guard lock(m_mutex);
    if (m_finished)
        return;
    if (m_queue.size() >= kMaxQueue) {
        finishLocked(grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "client too slow"));
        return;
    }
    m_queue.push_back(std::move(envelope));
    if (!m_writing)
        writeNextLocked();
    // Behind is set above kHighWater and cleared only at kLowWater or less, so a queue hovering
    // around one mark does not flip the state with each envelope.
    if (m_queue.size() > kHighWater)
        m_behind.store(true);
}

void SubscribeStream::end(const grpc::Status &status)
{
    const std::lock_guard lock(m_mutex);
    finishLocked(status);
}

void SubscribeStream::OnWriteDone(bool ok)
{
    Hub &hub = m_hub; // this may be gone once the lock is let go after a finish
    {
        const std::lock_guard lock(m_mutex);
        m_writing = false;
        if (!ok) {
            m_queue.clear();
            finishLocked(grpc::Status(grpc::StatusCode::CANCELLED, "write failed"));
        }
        // A finish asked for during the write was parked by finishLocked and is issued now.
        // Nothing of this object may be used afterwards, hence the return.
        if (m_pendingFinish) {
            Finish(*m_pendingFinish);
            m_pendingFinish.reset();
            return;
        }
        if (!m_queue.empty() && !m_finished)
            writeNextLocked();
        // Goes on only when this write took a stream that was behind down to the low mark, so the
        // hub is not asked to look after each write.
        if (m_queue.size() > kLowWater || !m_behind.load())
            return;
        m_behind.store(false); // before the count of held answers is read
        m_excused.store(false);
    }
    // Called without the stream's lock: caughtUp takes the hub's locks, while pushTo takes the
    // hub's lock first and the stream's second. Holding this one here would reverse that order and
    // could deadlock.
    hub.caughtUp();
}

void SubscribeStream::OnCancel()
{
    const std::lock_guard lock(m_mutex);
    m_queue.clear();
    finishLocked(grpc::Status(grpc::StatusCode::CANCELLED, "cancelled"));
}

// The last callback gRPC makes for a stream. Leaving the map needs the exclusive lock, so it waits
// for senders still walking the map; only then is the object freed.
void SubscribeStream::OnDone()
{
    m_hub.remove(this);
    delete this;
}

// Needs the lock held, a non-empty queue and no write in flight, since gRPC allows one write at a
// time.
void SubscribeStream::writeNextLocked()
{
    // StartWrite takes only a pointer, so m_current keeps the bytes alive until OnWriteDone.
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    m_writing = true;
    // More behind it: gRPC may hold this one back and send it with the next, and the last one of a run flushes.
    grpc::WriteOptions options;
    if (!m_queue.empty())
        options.set_buffer_hint();
    StartWrite(m_current.get(), options);
}

// The first status wins and later calls do nothing, so a cancel after "client too slow" does not
// replace it and Finish is not called twice.
void SubscribeStream::finishLocked(const grpc::Status &status)
{
    if (m_finished)
        return;
    m_finished = true;
    m_queue.clear();
    m_behind.store(false); // the answers it held go once it has left the hub
    if (m_writing)
        m_pendingFinish = status; // once the write in flight is done
    else
        Finish(status);
}

namespace {

std::size_t senderCount()
{
    // Half the hardware threads, kept within 2 to 8: 6 give 3 and 32 give 8.
    // hardware_concurrency() may return 0 when unknown, which gives 2.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 2, 8);
}

} // namespace

Hub::Hub()
{
    // All Sender objects exist before the first thread starts, so the vector no longer grows while
    // threads index it.
    const std::size_t count = senderCount();
    for (std::size_t i = 0; i < count; ++i)
        m_senders.push_back(std::make_unique<Sender>());
    for (std::size_t i = 0; i < count; ++i)
        m_senders[i]->thread = std::thread([this, i] { run(*m_senders[i], i); });
    m_holdTimer = std::thread([this] { runHoldTimer(); });
}

Hub::~Hub()
{
    {
        // The flag is set under the mutex so that the timer cannot miss it between its check and
        // its wait. The same holds for each sender below, which still sends what is queued before
        // it ends.
        const std::lock_guard lock(m_holdMutex);
        m_holdStopping = true;
    }
    m_holdWake.notify_all();
    m_holdTimer.join();
    for (auto &sender : m_senders) {
        {
            const std::lock_guard lock(sender->mutex);
            sender->stopping = true;
        }
        sender->wake.notify_all();
        sender->thread.join();
    }
}

std::optional<grpc::ByteBuffer> Hub::serialised(const talvik::Envelope &envelope)
{
    grpc::ByteBuffer bytes;
    bool own = false;
    if (const grpc::Status status = grpc::SerializationTraits<talvik::Envelope>::Serialize(envelope, &bytes, &own);
        !status.ok()) {
        std::fprintf(
            stderr, "[localservice] an envelope could not be serialised: %s\n", status.error_message().c_str());
        return std::nullopt;
    }
    return bytes;
}

// Hands the same batch to every sender, because the streams of one user can lie in different
// shards. Returns without waiting for any delivery.
void Hub::post(std::vector<Delivery> deliveries)
{
    // A deque, because emplace_back leaves its elements where they are: each holds a once_flag,
    // which cannot be moved.
    const auto batch = std::make_shared<std::deque<Outgoing>>();
    for (Delivery &d : deliveries)
        batch->emplace_back(std::move(d));
    for (auto &sender : m_senders) {
        bool idle = false;
        {
            const std::lock_guard lock(sender->mutex);
            // A queue with changes in it was announced when it got its first one and is taken whole.
            idle = sender->queue.empty();
            sender->queue.push_back(batch);
        }
        if (idle)
            sender->wake.notify_one();
    }
}

void Hub::flush()
{
    for (auto &sender : m_senders) {
        std::unique_lock lock(sender->mutex);
        // An empty queue is not enough, as run() empties it before it pushes; `sending` covers
        // that gap. Done means handed to the streams' queues, not written to the clients.
        sender->empty.wait(lock, [&] { return sender->queue.empty() && !sender->sending; });
    }
}

void Hub::run(Sender &sender, std::size_t shard)
{
    std::unique_lock lock(sender.mutex);
    for (;;) {
        sender.wake.wait(lock, [&] { return !sender.queue.empty() || sender.stopping; });
        if (sender.queue.empty() && sender.stopping)
            return;
        // Takes the whole queue and works without the lock, so post() is not held up while
        // envelopes are serialised and pushed.
        std::deque<Batch> batches;
        batches.swap(sender.queue);
        sender.sending = true;
        lock.unlock();
        for (const auto &batch : batches) {
            for (Outgoing &out : *batch) {
                const auto bytes = [&]() -> std::shared_ptr<const grpc::ByteBuffer> {
                    // The first sender to need this envelope serialises it and the others wait for
                    // and reuse its bytes. An envelope for a user without a matching stream is
                    // never serialised. A failure leaves the bytes empty for all senders.
                    std::call_once(out.serialise, [&] { out.bytes = serialised(out.delivery.envelope); });
                    if (!out.bytes)
                        return nullptr;
                    return {batch, &*out.bytes}; // the streams share the batch's bytes
                };
                pushTo(shard, out.delivery.userId, bytes, out.delivery.exceptClientId);
            }
        }
        lock.lock();
        sender.sending = false;
        if (sender.queue.empty())
            sender.empty.notify_all();
    }
}

bool Hub::add(SubscribeStream *stream)
{
    {
        const std::unique_lock lock(m_mutex);
        auto &byClient = m_streams[stream->userId()];
        // A client that reconnects takes over its own slot, so it is not refused at the limit. The
        // old stream is only told to end here; its later remove() finds another pointer in the
        // slot and leaves it alone.
        if (const auto it = byClient.find(stream->clientId()); it != byClient.end())
            it->second->end(grpc::Status(grpc::StatusCode::ABORTED, "replaced by a newer stream of this client"));
        else if (byClient.size() >= kMaxStreamsPerUser)
            return false;
        // Shards are dealt out in turn: with 3 senders new streams get 0, 1, 2, 0. A stream keeps
        // its shard, so a single thread delivers its posted envelopes in queue order.
        stream->shard = m_nextShard++ % m_senders.size();
        byClient[stream->clientId()] = stream;
    }
    // Called after the lock is let go, so the callback can ask the hub about its streams without
    // deadlock.
    if (m_onStreamsChanged)
        m_onStreamsChanged(stream->userId(), stream->sessionId(), true);
    return true;
}

void Hub::remove(SubscribeStream *stream)
{
    {
        const std::unique_lock lock(m_mutex);
        const auto user = m_streams.find(stream->userId());
        if (user == m_streams.end())
            return;
        const auto it = user->second.find(stream->clientId());
        if (it == user->second.end() || it->second != stream)
            return; // never registered, or replaced by a newer stream of its client
        user->second.erase(it);
        if (user->second.empty())
            m_streams.erase(user);
    }
    // The stream that left may have been the last one an answer was waiting for.
    caughtUp();
    if (m_onStreamsChanged)
        m_onStreamsChanged(stream->userId(), stream->sessionId(), false);
}

bool Hub::hasStreamOf(const std::string &userId) const
{
    const std::shared_lock lock(m_mutex);
    const auto user = m_streams.find(userId);
    return user != m_streams.end() && !user->second.empty();
}

bool Hub::hasSessionStream(const std::string &sessionId) const
{
    const std::shared_lock lock(m_mutex);
    // The map is keyed by user and client, so finding a session means walking every stream.
    for (const auto &[user, byClient] : m_streams) {
        for (const auto &[clientId, stream] : byClient) {
            if (stream->sessionId() == sessionId)
                return true;
        }
    }
    return false;
}

// Pushes on the caller's thread to the user's streams in all shards. It bypasses the sender
// queues, so it can overtake envelopes posted earlier that are still waiting there.
void Hub::push(const std::string &userId, const talvik::Envelope &envelope, const std::string &exceptClientId)
{
    const auto bytes = [&]() -> std::shared_ptr<const grpc::ByteBuffer> {
        std::optional<grpc::ByteBuffer> made = serialised(envelope);
        return made ? std::make_shared<const grpc::ByteBuffer>(std::move(*made)) : nullptr;
    };
    pushTo(std::nullopt, userId, bytes, exceptClientId);
}

// No shard means all shards, and an empty exceptClientId excludes nobody. The bytes are made at
// the first stream that passes the filter and shared by the rest; if making them fails, the
// delivery ends.
void Hub::pushTo(std::optional<std::size_t> shard, const std::string &userId, const Bytes &envelope,
    const std::string &exceptClientId)
{
    // Shared: the sender threads write to their streams side by side; a stream leaves the map
    // (under the exclusive lock) before it is freed.
    const std::shared_lock lock(m_mutex);
    const auto user = m_streams.find(userId);
    if (user == m_streams.end())
        return;
    std::shared_ptr<const grpc::ByteBuffer> bytes;
    for (const auto &[clientId, stream] : user->second) {
        if ((shard && stream->shard != *shard) || (!exceptClientId.empty() && clientId == exceptClientId))
            continue;
        if (!bytes && !(bytes = envelope()))
            return;
        stream->push(bytes);
    }
}

int Hub::streamCount() const
{
    const std::shared_lock lock(m_mutex);
    int count = 0;
    for (const auto &[user, byClient] : m_streams)
        count += int(byClient.size());
    return count;
}

void Hub::endSession(const std::string &sessionId, const grpc::Status &status)
{
    const std::shared_lock lock(m_mutex);
    for (const auto &[user, byClient] : m_streams) {
        for (const auto &[clientId, stream] : byClient) {
            // Ending a stream does not take it out of the map; OnDone does that later, so the
            // loop's iterators stay valid.
            if (stream->sessionId() == sessionId)
                stream->end(status);
        }
    }
}

void Hub::endAll(const grpc::Status &status)
{
    const std::shared_lock lock(m_mutex);
    for (const auto &[user, byClient] : m_streams) {
        for (const auto &[clientId, stream] : byClient)
            stream->end(status);
    }
}

// Takes no lock itself: the caller must hold the stream map's lock. It stops at the first stream
// for which `visit` returns true.
bool Hub::anyStreamOf(
    const std::vector<std::string> &userIds, const std::function<bool(SubscribeStream &)> &visit) const
{
    for (const std::string &userId : userIds) {
        const auto user = m_streams.find(userId);
        if (user == m_streams.end())
            continue;
        for (const auto &[clientId, stream] : user->second) {
            if (visit(*stream))
                return true;
        }
    }
    return false;
}

bool Hub::anyBehind(const std::vector<std::string> &userIds) const
{
    return anyStreamOf(userIds, [](SubscribeStream &stream) { return stream.behind(); });
}

void Hub::excuseBehind(const std::vector<std::string> &userIds) const
{
    anyStreamOf(userIds, [](SubscribeStream &stream) {
        stream.excuse();
        // False keeps the walk going, so every stream of these users is visited.
        return false;
    });
}

// Runs `ready` at once on the caller's thread if no stream of these users is behind; otherwise
// keeps it until they catch up or kMaxHold has passed. Once releaseHeld has run, nothing is held
// any more.
void Hub::whenCaughtUp(std::vector<std::string> userIds, std::function<void()> ready)
{
    {
        // Looked at and held under one lock. Counted before the look: a stream that catches up after it
        // sees the count and looks again once this is held.
        const std::lock_guard lock(m_holdMutex);
        m_heldCount.fetch_add(1);
        const std::shared_lock streams(m_mutex);
        if (!m_holdStopping && anyBehind(userIds)) {
            // Every entry gets the same time limit, so the list stays in order of deadline and the
            // timer needs to look only at the front.
            m_held.push_back({std::move(userIds), std::move(ready), std::chrono::steady_clock::now() + kMaxHold});
            // Only the first entry needs to wake the timer, which sleeps without a limit while the
            // list is empty; later ones do not change the earliest deadline.
            if (m_held.size() == 1)
                m_holdWake.notify_one();
            return;
        }
        m_heldCount.fetch_sub(1);
    }
    ready();
}

void Hub::caughtUp()
{
    // Spares the locks when nothing is held. If a holder raises the count just after this read,
    // its own look comes later still and sees the stream already caught up, so no answer is left
    // waiting.
    if (m_heldCount.load() == 0)
        return;
    // Collected under the locks and called after them, so an answer may use the hub again.
    std::vector<std::function<void()>> go;
    {
        const std::lock_guard lock(m_holdMutex);
        const std::shared_lock streams(m_mutex);
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (anyBehind(it->userIds)) {
                ++it;
                continue;
            }
            go.push_back(std::move(it->ready));
            it = m_held.erase(it);
            m_heldCount.fetch_sub(1);
        }
    }
    for (auto &ready : go)
        ready();
}

// Lets every held answer go, whatever state its streams are in, and ends the timer thread. The
// list is swapped out first so that the answers run without the lock.
void Hub::releaseHeld()
{
    std::list<Held> held;
    {
        const std::lock_guard lock(m_holdMutex);
        m_holdStopping = true;
        held.swap(m_held);
        m_heldCount = 0;
    }
    m_holdWake.notify_all();
    for (Held &h : held)
        h.ready();
}

void Hub::runHoldTimer()
{
    std::unique_lock lock(m_holdMutex);
    while (!m_holdStopping) {
        if (m_held.empty()) {
            m_holdWake.wait(lock);
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (m_held.front().until > now) {
            m_holdWake.wait_until(lock, m_held.front().until);
            continue;
        }
        std::vector<std::function<void()>> go;
        {
            const std::shared_lock streams(m_mutex);
            // Releases all entries that are due, not just one: with deadlines 10, 20 and 40 and
            // now at 25, the first two go and the third stays.
            while (!m_held.empty() && m_held.front().until <= now) {
                excuseBehind(m_held.front().userIds);
                go.push_back(std::move(m_held.front().ready));
                m_held.pop_front();
                m_heldCount.fetch_sub(1);
            }
        }
        // Let go before the answers run, and because caughtUp takes this mutex itself.
        lock.unlock();
        for (auto &ready : go)
            ready();
        caughtUp(); // the answers that waited only for the streams excused now
        lock.lock();
    }
}

} // namespace localservice
