// Channel post suggestions: a reader suggests a post; the channel's owner and admins list the waiting ones
// and publish (the post appears in the channel as theirs) or reject them. The account's emoji status as
// others see it comes from its settings text.
#include "localservice/ChatRules.h"
#include "localservice/ChatServiceImpl.h"
#include "localservice/Limits.h"
#include "localservice/Store.h"
#include "localservice/Views.h"

#include <algorithm>

namespace localservice {

namespace {

// Approving or rejecting a suggestion erases it, which frees its place under this limit.
constexpr std::size_t kMaxWaitingSuggestions = 200; // per channel

// Leaves the channel in `chat` when the status is OK. On the wrong kind `chat` is already set, so
// callers must go by the status and not by the pointer.
grpc::Status findChannel(State &state, const std::string &chatId, const Caller &caller, StoredChat *&chat)
{
    if (auto s = findChat(state, chatId, caller, chat); !s.ok())
        return s;
    if (chat->kind != "channel")
        return invalid("suggestions exist only in channels");
    return grpc::Status::OK;
}

// The channel and the waiting suggestion an admin acts on.
grpc::Status findWaiting(State &state, const talvik::SuggestionActionRequest &req, const Caller &caller,
    StoredChat *&chat, std::vector<StoredSuggestion>::iterator &it)
{
    if (auto s = findChannel(state, req.chat_id(), caller, chat); !s.ok())
        return s;
    // The role is checked before the search, so a caller who is not an admin gets the same answer
    // whether or not the suggestion exists.
    if (!isAdmin(*chat->member(caller.userId)))
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "only admins review suggestions");
    // The iterator points into chat->suggestions and holds only until that vector changes. Callers
    // must take what they need from it before they erase or append.
    it = std::find_if(chat->suggestions.begin(), chat->suggestions.end(),
        [&](const StoredSuggestion &s) { return s.id == req.suggestion_id(); });
    if (it == chat->suggestions.end())
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "suggestion not found");
    return grpc::Status::OK;
}

} // namespace

// Parses the settings text on each call. Text that does not parse, a missing key and a value that
// is not a string all give an empty result, so bad settings do not fail the view that asks for the
// status.
std::string emojiStatusOf(const Account &account)
{
    try {
        const Json settings = parseJsonLimited(account.settingsJson);
        const auto it = settings.find("emojiStatus");
        if (it == settings.end() || !it->is_string())
            return {};
        std::string status = it->get<std::string>();
        // An overlong status is dropped whole; cutting it by bytes could split a UTF-8 character.
        return status.size() <= limits::kEmojiStatus ? status : std::string();
    } catch (const std::exception &) {
        return {};
    }
}

// Walks appearance, then profileMusic, in the settings text and gives an empty string as soon as a
// level is missing or is not an object.
std::string profileMusicOf(const Account &account)
{
    try {
        const Json settings = parseJsonLimited(account.settingsJson);
        const auto appearance = settings.find("appearance");
        if (appearance == settings.end() || !appearance->is_object())
            return {};
        const auto music = appearance->find("profileMusic");
        if (music == appearance->end() || !music->is_object())
            return {};
        // value() falls back to the default only for a missing key. A url or title of another type
        // throws, and the catch below turns that into no music at all.
        const std::string url = music->value("url", std::string());
        const std::string title = music->value("title", std::string());
        // The title is optional but the address is not. An overlong title drops the whole card,
        // not just the title.
        if (url.empty() || url.size() > limits::kText || title.size() > limits::kText)
            return {};
        // The card's form: the address, a line feed, the title.
        return title.empty() ? url : url + '\n' + title;
    } catch (const std::exception &) {
        return {};
    }
}

ChatServiceImpl::Reactor *ChatServiceImpl::SuggestPost(
    Context *ctx, const talvik::SuggestPostRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SuggestPost",
        [&] {
            // The text is checked here without the state; the checks that need the channel follow
            // in the second lambda.
            if (auto s = checkField("text", req->text(), limits::kText); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChannel(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            // With 199 waiting the new one is accepted and becomes the 200th; with 200 waiting it
            // is refused. The test comes before newId, so a refusal takes no id and changes
            // nothing.
            if (chat->suggestions.size() >= kMaxWaitingSuggestions)
                return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "too many waiting suggestions");
            StoredSuggestion suggestion;
            suggestion.id = state.newId("sg");
            // The author comes from the caller, not from the request, so nobody can suggest under
            // another name.
            suggestion.authorId = caller.userId;
            suggestion.text = req->text();
            suggestion.createdAt = Store::nowSeconds();
            chat->suggestions.push_back(std::move(suggestion));
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::ListSuggestions(
    Context *ctx, const talvik::ListSuggestionsRequest *req, talvik::SuggestionList *resp)
{
    return answerAs(m_service, ctx, "ChatService/ListSuggestions", [&](const Caller &caller, State &state) {
        StoredChat *chat = nullptr;
        if (auto s = findChannel(state, req->chat_id(), caller, chat); !s.ok())
            return s;
        if (!isAdmin(*chat->member(caller.userId)))
            return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "only admins review suggestions");
        // Suggestions are appended at the end by SuggestPost, so they are listed oldest first.
        for (const auto &s : chat->suggestions) {
            auto *out = resp->add_suggestions();
            out->set_id(s.id);
            out->set_author_id(s.authorId);
            // Only the author's id is stored, and the name is looked up at each listing. An author
            // whose account is not found is listed with an empty name.
            const Account *author = state.account(s.authorId);
            out->set_author_name(author ? author->name : std::string());
            out->set_text(s.text);
            out->set_created_at(s.createdAt);
        }
        return grpc::Status::OK;
    });
}

ChatServiceImpl::Reactor *ChatServiceImpl::ApproveSuggestion(
    Context *ctx, const talvik::SuggestionActionRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "ChatService/ApproveSuggestion", [&](const Caller &caller, State &state) {
        StoredChat *chat = nullptr;
        std::vector<StoredSuggestion>::iterator it;
        if (auto s = findWaiting(state, *req, caller, chat, it); !s.ok())
            return s;
        StoredMessage message;
        // The post belongs to the approving admin. The suggestion's authorId is not carried over,
        // so the message does not show who suggested it.
        message.senderId = caller.userId;
        message.text = it->text;
        // The text must be copied before this line, because erase invalidates `it`.
        chat->suggestions.erase(it);
        message.id = state.newId("m");
        // The message takes the current number and the counter moves on: with nextSeq at 7 the
        // post gets 7 and the next message 8.
        message.seq = chat->nextSeq++;
        message.timeUnix = Store::nowSeconds();
        chat->messages.push_back(std::move(message));
        // `message` has been moved from, so the code below reads the stored copy. The reference
        // holds only while nothing is added to chat->messages.
        const StoredMessage &stored = chat->messages.back();
        // The admin's read mark moves up to their own post. max keeps it from going back: a mark
        // of 5 becomes 7 for post 7, while a mark of 9 would stay.
        if (Member *sender = chat->member(stored.senderId))
            sender->readSeq = std::max(sender->readSeq, stored.seq);
        // The envelope is built separately for each recipient, because messageView takes the user
        // who will see the message.
        broadcast(m_service, *chat, [&](const std::string &userId) {
            talvik::Envelope e;
            e.set_chat_id(chat->id);
            e.set_type("message");
            *e.mutable_message() = messageView(state, *chat, stored, userId);
            return e;
        });
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

ChatServiceImpl::Reactor *ChatServiceImpl::RejectSuggestion(
    Context *ctx, const talvik::SuggestionActionRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "ChatService/RejectSuggestion", [&](const Caller &caller, State &state) {
        StoredChat *chat = nullptr;
        std::vector<StoredSuggestion>::iterator it;
        if (auto s = findWaiting(state, *req, caller, chat, it); !s.ok())
            return s;
        // Rejection leaves no trace of the suggestion in the channel, and nothing is broadcast
        // here.
        chat->suggestions.erase(it);
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

} // namespace localservice
