// A group's or channel's own record: its name and description, and its public tag. Only the owner and the
// admins change them; a tag is unique across chats and people.
#include "localservice/ChatRules.h"
#include "localservice/ChatServiceImpl.h"
#include "localservice/Limits.h"

#include <algorithm>

namespace localservice {

namespace {

constexpr std::size_t kTagMin = 5;
constexpr std::size_t kTagMax = 32;

// Latin letters, digits and underscores, starting with a letter.
bool wellFormedTag(const std::string &tag)
{
    // The size test comes first, so tag[0] is read only from a text that has characters. Capitals
    // fail: "news_1" passes, while "News_1", "1news" and the four-letter "news" do not.
    if (tag.size() < kTagMin || tag.size() > kTagMax || !(tag[0] >= 'a' && tag[0] <= 'z'))
        return false;
    return std::all_of(
        tag.begin(), tag.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The shared gate of both setters: on OK, chat points to a group or channel that the caller may
// manage. The chat is looked up before anything reads through the pointer, so callers must return
// a failed status before using it.
grpc::Status managedChat(State &state, const std::string &chatId, const Caller &caller, StoredChat *&chat)
{
    if (auto s = findChat(state, chatId, caller, chat); !s.ok())
        return s;
    if (chat->kind.empty())
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "a direct chat has no own name or tag");
    // The owner passes by ownerId even when the member record does not count as an admin's.
    if (!isAdmin(*chat->member(caller.userId)) && chat->ownerId != caller.userId)
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "only admins change the chat's info");
    return grpc::Status::OK;
}

} // namespace

ChatServiceImpl::Reactor *ChatServiceImpl::SetChatInfo(
    Context *ctx, const talvik::SetChatInfoRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SetChatInfo",
        [&] {
            if (auto s = checkField("name", req->name(), limits::kName, false); !s.ok())
                return s;
            return checkField("description", req->description(), limits::kDescription, false);
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = managedChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            // An empty name keeps the old one: a chat is never left without a name.
            if (!req->name().empty())
                chat->name = req->name();
            // Unlike the name, the description is replaced as sent, so an empty one clears it.
            chat->description = req->description();
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::SetChatUsername(
    Context *ctx, const talvik::SetChatUsernameRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SetChatUsername",
        [&] {
            // An empty tag skips the format check because it is the way to remove the chat's tag.
            if (!req->username().empty() && !wellFormedTag(req->username()))
                return invalid("a tag is 5 to 32 Latin letters, digits or underscores, starting with a letter");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = managedChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            const std::string &tag = req->username();
            if (!tag.empty()) {
                // The chat itself is left out, so sending its present tag again is not refused as
                // taken.
                const bool takenByChat = std::any_of(state.chats.begin(), state.chats.end(),
                    [&](const StoredChat &c) { return c.id != chat->id && c.username == tag; });
                // Account names may hold capitals, while a tag has passed the lowercase check.
                // Lowering the account's side makes a person called "News_1" block the tag
                // "news_1".
                const bool takenByPerson = std::any_of(state.accounts.begin(), state.accounts.end(),
                    [&](const Account &a) { return lowered(a.username) == tag; });
                if (takenByChat || takenByPerson)
                    return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "the tag is taken");
            }
            // An unchanged tag still answers OK but does not mark the store as changed.
            if (chat->username != tag) {
                chat->username = tag;
                m_service.store().changed();
            }
            return grpc::Status::OK;
        });
}

} // namespace localservice
