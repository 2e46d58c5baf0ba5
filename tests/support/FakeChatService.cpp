/*
 * Answers three chat methods of a TestService from chats and histories kept in memory. The
 * handlers capture this object, so it must outlive every call the service may still pass to them.
 * Public methods and handlers take the same mutex, which lets a test change or inspect the state
 * while calls are answered. Seeded messages and accepted sends both go through appendLocked, which
 * keeps sequence numbers rising within a history; the binary search in getHistory relies on that
 * order.
 */
#include "support/FakeChatService.h"

#include <algorithm>

namespace testsupport {

FakeChatService::FakeChatService(TestService &service, std::string myUserId)
    : m_myUserId(std::move(myUserId))
{
    service.handle("/talvik.ChatService/GetChats", [this](const RecordedCall &) { return getChats(); });
    service.handle("/talvik.ChatService/GetHistory", [this](const RecordedCall &call) { return getHistory(call); });
    service.handle("/talvik.ChatService/SendMessage", [this](const RecordedCall &call) { return sendMessage(call); });
}

void FakeChatService::addChat(talvik::Chat chat)
{
    const std::lock_guard lock(m_mutex);
    // Creates an empty history, so a chat without messages gives an empty page instead of
    // NOT_FOUND and getChats can use at(). It has to run before the move below, which takes the
    // chat's id away.
    m_histories[chat.id()];
    m_chats.push_back(std::move(chat));
}

talvik::Message FakeChatService::addMessage(const std::string &chatId, const std::string &text, bool out)
{
    const std::lock_guard lock(m_mutex);
    talvik::Message &message = appendLocked(chatId);
    message.set_text(text);
    message.set_out(out);
    message.set_sender_id(out ? m_myUserId : "u_peer");
    message.set_sender(out ? "Me" : "Peer");
    // The copy is made while the lock is still held, so the caller's message is unaffected by
    // later appends.
    return message;
}

void FakeChatService::refuseSends(grpc::StatusCode code, std::string message)
{
    const std::lock_guard lock(m_mutex);
    m_refusal = std::make_pair(code, std::move(message));
}

void FakeChatService::acceptSends()
{
    const std::lock_guard lock(m_mutex);
    m_refusal.reset();
}

std::vector<talvik::Message> FakeChatService::history(const std::string &chatId) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_histories.find(chatId);
    // An unknown chat and a chat without messages both give an empty vector.
    return it == m_histories.end() ? std::vector<talvik::Message>{} : it->second;
}

std::vector<std::string> FakeChatService::sendClientIds() const
{
    const std::lock_guard lock(m_mutex);
    return m_sendClientIds;
}

Outcome FakeChatService::getChats() const
{
    const std::lock_guard lock(m_mutex);
    talvik::ChatList list;
    for (const talvik::Chat &stored : m_chats) {
        talvik::Chat *chat = list.add_chats();
        *chat = stored;
        const auto &messages = m_histories.at(stored.id());
        // The newest message overrides the preview text and time given to addChat; a chat with no
        // messages keeps what it was added with.
        if (!messages.empty()) {
            chat->set_prev(messages.back().text());
            chat->set_time_unix(messages.back().time_unix());
        }
    }
    return Outcome::reply(list);
}

Outcome FakeChatService::getHistory(const RecordedCall &call) const
{
    const auto request = call.requestAs<talvik::HistoryRequest>();
    const std::lock_guard lock(m_mutex);
    const auto it = m_histories.find(request.chat_id());
    if (it == m_histories.end())
        return Outcome::error(grpc::StatusCode::NOT_FOUND, "no such chat");
    const std::vector<talvik::Message> &all = it->second;
    // Messages older than beforeSeq (all when 0), the newest `limit` of them, oldest first.
    auto end = all.end();
    // The bound is exclusive: with sequence numbers 1 to 6 and before_seq 4, end points at 4 and
    // the page can hold 1, 2 and 3.
    if (request.before_seq() > 0)
        end = std::lower_bound(all.begin(), all.end(), request.before_seq(),
            [](const talvik::Message &m, std::int64_t seq) { return m.seq() < seq; });
    const int limit = request.limit() > 0 ? request.limit() : kDefaultPageLimit;
    // Capped at the messages available, so begin never steps before the start. With 1, 2, 3 left,
    // a limit of 2 gives 2 and 3 with has_more true; a limit of 50 gives all three with has_more
    // false.
    const auto begin = end - std::min<std::ptrdiff_t>(limit, end - all.begin());
    talvik::MessageList page;
    for (auto m = begin; m != end; ++m)
        *page.add_messages() = *m;
    page.set_has_more(begin != all.begin());
    return Outcome::reply(page);
}

Outcome FakeChatService::sendMessage(const RecordedCall &call)
{
    const auto request = call.requestAs<talvik::SendRequest>();
    const std::lock_guard lock(m_mutex);
    // Recorded before any check, so refused sends and sends to unknown chats are listed too, and a
    // test can compare the ids of a retry.
    m_sendClientIds.push_back(request.client_id());
    if (m_refusal)
        return Outcome::error(m_refusal->first, m_refusal->second);
    if (!m_histories.count(request.chat_id()))
        return Outcome::error(grpc::StatusCode::NOT_FOUND, "no such chat");
    talvik::Message &message = appendLocked(request.chat_id());
    message.set_out(true);
    message.set_sender_id(m_myUserId);
    message.set_sender("Me");
    message.set_text(request.text());
    if (!request.sticker().empty())
        message.set_sticker(request.sticker());
    message.set_photo(request.photo());
    // The has_ checks matter because mutable_ creates a submessage: without them, a plain text
    // message would appear to carry an empty reply, gif or poll.
    if (request.has_reply())
        *message.mutable_reply() = request.reply();
    if (request.has_gif())
        *message.mutable_gif() = request.gif();
    if (request.has_attach())
        *message.mutable_attach() = request.attach();
    if (request.has_voice())
        *message.mutable_voice() = request.voice();
    if (request.has_circle())
        *message.mutable_circle() = request.circle();
    if (request.has_poll())
        *message.mutable_poll() = request.poll();
    *message.mutable_media() = request.media();
    if (!request.thread_root_id().empty())
        message.set_thread_root_id(request.thread_root_id());
    return Outcome::reply(message);
}

// The caller must hold m_mutex. The reference is valid only until the next append to the same
// history, so callers fill it in under the same lock.
talvik::Message &FakeChatService::appendLocked(const std::string &chatId)
{
    std::vector<talvik::Message> &messages = m_histories[chatId];
    // Sequence numbers count per chat, ids across all chats: after two messages in one chat, the
    // first in another is "m3" with sequence number 1.
    const std::int64_t seq = messages.empty() ? 1 : messages.back().seq() + 1;
    talvik::Message &message = messages.emplace_back();
    message.set_id("m" + std::to_string(m_nextId++));
    message.set_seq(seq);
    // One second per sequence number keeps times in the same order as the messages, independent of
    // the real clock.
    message.set_time_unix(kClockStart + seq);
    message.set_time("12:00");
    message.set_date("2023-11-14");
    return message;
}

} // namespace testsupport
