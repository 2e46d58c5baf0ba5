#include "localservice/Hub.h"

namespace localservice {

SubscribeStream::SubscribeStream(Hub &hub, std::string userId, std::string sessionId, std::string clientId)
    : m_hub(hub)
    , m_userId(std::move(userId))
    , m_sessionId(std::move(sessionId))
    , m_clientId(std::move(clientId))
{ }

void SubscribeStream::push(const talvik::Envelope &envelope)
{
    const std::lock_guard lock(m_mutex);
    if (m_finished)
        return;
    if (m_queue.size() >= kMaxQueue) {
        finishLocked(grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "client too slow"));
        return;
    }
    m_queue.push_back(envelope);
    if (!m_writing)
        writeNextLocked();
}

void SubscribeStream::end(const grpc::Status &status)
{
    const std::lock_guard lock(m_mutex);
    finishLocked(status);
}

void SubscribeStream::OnWriteDone(bool ok)
{
    const std::lock_guard lock(m_mutex);
    m_writing = false;
    if (!ok) {
        m_queue.clear();
        finishLocked(grpc::Status(grpc::StatusCode::CANCELLED, "write failed"));
    }
    if (m_pendingFinish) {
        Finish(*m_pendingFinish);
        m_pendingFinish.reset();
        return;
    }
    if (!m_queue.empty() && !m_finished)
        writeNextLocked();
}

void SubscribeStream::OnCancel()
{
    const std::lock_guard lock(m_mutex);
    m_queue.clear();
    finishLocked(grpc::Status(grpc::StatusCode::CANCELLED, "cancelled"));
}

void SubscribeStream::OnDone()
{
    m_hub.remove(this);
    delete this;
}

void SubscribeStream::writeNextLocked()
{
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    m_writing = true;
    StartWrite(&m_current);
}

void SubscribeStream::finishLocked(const grpc::Status &status)
{
    if (m_finished)
        return;
    m_finished = true;
    m_queue.clear();
    if (m_writing)
        m_pendingFinish = status; // once the write in flight is done
    else
        Finish(status);
}

Hub::Hub()
    : m_sender([this] { run(); })
{ }

Hub::~Hub()
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_stopping = true;
    }
    m_queueWake.notify_all();
    m_sender.join();
}

void Hub::post(std::vector<Delivery> deliveries)
{
    {
        const std::lock_guard lock(m_queueMutex);
        m_queue.push_back(std::move(deliveries));
    }
    m_queueWake.notify_one();
}

void Hub::flush()
{
    std::unique_lock lock(m_queueMutex);
    m_queueEmpty.wait(lock, [this] { return m_queue.empty() && !m_sending; });
}

void Hub::run()
{
    std::unique_lock lock(m_queueMutex);
    for (;;) {
        m_queueWake.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
        if (m_queue.empty() && m_stopping)
            return;
        std::vector<Delivery> batch = std::move(m_queue.front());
        m_queue.pop_front();
        m_sending = true;
        lock.unlock();
        for (const auto &d : batch)
            push(d.userId, d.envelope, d.exceptClientId);
        lock.lock();
        m_sending = false;
        if (m_queue.empty())
            m_queueEmpty.notify_all();
    }
}

bool Hub::add(SubscribeStream *stream)
{
    const std::lock_guard lock(m_mutex);
    auto &byClient = m_streams[stream->userId()];
    if (const auto it = byClient.find(stream->clientId()); it != byClient.end())
        it->second->end(grpc::Status(grpc::StatusCode::ABORTED, "replaced by a newer stream of this client"));
    else if (byClient.size() >= kMaxStreamsPerUser)
        return false;
    byClient[stream->clientId()] = stream;
    return true;
}

void Hub::remove(SubscribeStream *stream)
{
    const std::lock_guard lock(m_mutex);
    const auto user = m_streams.find(stream->userId());
    if (user == m_streams.end())
        return;
    const auto it = user->second.find(stream->clientId());
    if (it != user->second.end() && it->second == stream)
        user->second.erase(it);
    if (user->second.empty())
        m_streams.erase(user);
}

void Hub::push(const std::string &userId, const talvik::Envelope &envelope, const std::string &exceptClientId)
{
    const std::lock_guard lock(m_mutex);
    const auto user = m_streams.find(userId);
    if (user == m_streams.end())
        return;
    for (const auto &[clientId, stream] : user->second) {
        if (exceptClientId.empty() || clientId != exceptClientId)
            stream->push(envelope);
    }
}

int Hub::streamCount() const
{
    const std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto &[user, byClient] : m_streams)
        count += int(byClient.size());
    return count;
}

void Hub::endSession(const std::string &sessionId, const grpc::Status &status)
{
    const std::lock_guard lock(m_mutex);
    for (const auto &[user, byClient] : m_streams) {
        for (const auto &[clientId, stream] : byClient) {
            if (stream->sessionId() == sessionId)
                stream->end(status);
        }
    }
}

void Hub::endAll(const grpc::Status &status)
{
    const std::lock_guard lock(m_mutex);
    for (const auto &[user, byClient] : m_streams) {
        for (const auto &[clientId, stream] : byClient)
            stream->end(status);
    }
}

} // namespace localservice
