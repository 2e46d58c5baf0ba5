#pragma once

#include "support/TestService.h"

#include "chat.pb.h"

#include <grpcpp/support/status.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A stateful stand-in for the chat service on a TestService: a chat list, per-chat histories with
// growing sequence numbers, history pages by sequence, and sends that get an id, a sequence number
// and a time. Sends can be refused with a scripted status.
class FakeChatService
{
public:
    static constexpr int kDefaultPageLimit = 50;
    static constexpr std::int64_t kClockStart = 1'700'000'000; // Unix seconds of the first message

    explicit FakeChatService(TestService &service, std::string myUserId = "u_me");

    void addChat(talvik::Chat chat);
    // Appends a message from the chat's peer (or from the user when `out`); returns it as stored.
    talvik::Message addMessage(const std::string &chatId, const std::string &text, bool out = false);
    // Refuses every send with this status until `acceptSends`.
    void refuseSends(grpc::StatusCode code, std::string message);
    void acceptSends();

    std::vector<talvik::Message> history(const std::string &chatId) const;
    // The client ids the sends carried, in order.
    std::vector<std::string> sendClientIds() const;

private:
    Outcome getChats() const;
    Outcome getHistory(const RecordedCall &call) const;
    Outcome sendMessage(const RecordedCall &call);
    talvik::Message &appendLocked(const std::string &chatId);

    std::string m_myUserId;
    mutable std::mutex m_mutex;
    std::vector<talvik::Chat> m_chats;
    std::map<std::string, std::vector<talvik::Message>> m_histories;
    std::optional<std::pair<grpc::StatusCode, std::string>> m_refusal;
    std::vector<std::string> m_sendClientIds;
    int m_nextId = 1;
};

} // namespace testsupport
