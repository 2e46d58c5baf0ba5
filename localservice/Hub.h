#pragma once

#include "chat.grpc.pb.h"

#include <grpcpp/support/server_callback.h>
#include <grpcpp/support/status.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace localservice {

class Hub;

// One open Subscribe stream: envelopes are queued and written one at a time. gRPC owns it; it
// leaves the hub and frees itself after its last callback.
class SubscribeStream final : public grpc::ServerWriteReactor<talvik::Envelope>
{
public:
    // A client that falls this far behind is dropped; it reconnects and reloads.
    static constexpr std::size_t kMaxQueue = 20000;

    SubscribeStream(Hub &hub, std::string userId, std::string sessionId, std::string clientId);

    void push(const talvik::Envelope &envelope);
    void end(const grpc::Status &status);

    const std::string &userId() const { return m_userId; }
    const std::string &sessionId() const { return m_sessionId; }
    const std::string &clientId() const { return m_clientId; }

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
    std::deque<talvik::Envelope> m_queue;
    talvik::Envelope m_current;
    bool m_writing = false;
    bool m_finished = false;
    std::optional<grpc::Status> m_pendingFinish;
};

// The open streams by user and client id: every change is pushed through here. `post` queues the
// envelopes of one change for a sender thread of the hub, so a call answers without waiting for its
// fan-out; changes posted in order (under the store lock) go out in that order.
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

    // Sends to every stream of `userId` except the one of `exceptClientId`.
    void push(const std::string &userId, const talvik::Envelope &envelope, const std::string &exceptClientId = {});
    int streamCount() const;

    void endSession(const std::string &sessionId, const grpc::Status &status);
    void endAll(const grpc::Status &status);

private:
    void run();

    mutable std::mutex m_mutex;
    std::map<std::string, std::map<std::string, SubscribeStream *>> m_streams; // user id -> client id -> stream

    std::mutex m_queueMutex;
    std::condition_variable m_queueWake;
    std::condition_variable m_queueEmpty;
    std::deque<std::vector<Delivery>> m_queue;
    bool m_sending = false;
    bool m_stopping = false;
    std::thread m_sender;
};

} // namespace localservice
