/*
 * Serves the chat calls: the event stream, chat lists and history, sending, editing and reacting,
 * read marks, drafts, pins, settings and search. A unary handler may first check the request's
 * fields; its main part then gets the caller and the shared State, finds the chat through
 * findChat, checks rights and answers. Those that change stored data also mark the store as
 * changed, and what other members must see goes out as Envelopes through broadcast. Subscribe is
 * the exception: it takes the store lock itself and returns a long-lived stream registered with
 * the hub. SendMessage and ForwardMessages share the posting rules in mayPost, the slow mode times
 * in m_lastSend and the numbering in appendMessage.
 */
#include "localservice/ChatServiceImpl.h"
#include "localservice/ChatServiceNotes.h"

#include "localservice/AdminRules.h"
#include "localservice/ChatRules.h"
#include "localservice/ChatServiceDiscussion.h"
#include "localservice/GuildServiceImpl.h"
#include "localservice/Limits.h"
#include "localservice/LocalService.h"
#include "localservice/MediaParts.h"
#include "localservice/RequestLog.h"
#include "localservice/Seed.h"
#include "localservice/Views.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace localservice {

namespace {

// Whether the caller may post now: write bans, channel rights and slow mode.
grpc::Status mayPost(State &state, const StoredChat &chat, const Member &member,
    std::map<std::pair<std::string, std::string>, std::int64_t> &lastSend, bool record)
{
    // A write ban on the account is tested before the chat's kind, so it holds in direct chats as
    // well as in groups and channels.
    const Account *account = state.account(member.userId);
    if (account && account->writeUntilMs > Store::nowMs())
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "писать пока нельзя");
    // rfind with position 0 can match only at the start, so this tests for the "guild_" prefix.
    // Such chats get the guild's own rules, and the group and channel tests below do not match
    // them.
    if (chat.kind.rfind("guild_", 0) == 0) {
        if (auto s = guildMayPost(state, chat, member.userId, Store::nowMs()); !s.ok())
            return s;
    }
    if (chat.kind == "channel" && !isAdmin(member))
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "only admins can post in this channel");
    // The permissions are worked out for the present moment, since a member's restriction can run
    // out.
    if (chat.kind == "group" && !(memberPermsOf(chat, member, Store::nowMs()) & adminbits::kWrite))
        return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "writing is not allowed in this group");
    // Slow mode spares admins and applies to groups only. The wait is kept per chat and member, so
    // posting in one group does not delay a post in another.
    if (chat.kind == "group" && chat.slowmodeSeconds > 0 && !isAdmin(member)) {
        const auto key = std::make_pair(chat.id, member.userId);
        const std::int64_t now = Store::nowMs();
        if (const auto it = lastSend.find(key); it != lastSend.end()) {
            // With a 30 second slow mode, a last send at 100000 ms and now at 112500 ms, 17500 ms
            // are left, and the refusal reads "slowmode:18".
            const std::int64_t leftMs = it->second + std::int64_t(chat.slowmodeSeconds) * 1000 - now;
            if (leftMs > 0) // whole seconds, rounded up
                return grpc::Status(
                    grpc::StatusCode::RESOURCE_EXHAUSTED, "slowmode:" + std::to_string((leftMs + 999) / 1000));
        }
        // The time is stored only after every test has passed, so a refused try does not lengthen
        // the wait. Callers that are only asking pass record as false.
        if (record)
            lastSend[key] = now;
    }
    return grpc::Status::OK;
}

// Gives the message its id, seq and time, overwriting what the caller put there, and stores it
// last in the chat. Taking seq from nextSeq keeps the list in ascending order, which the binary
// search in GetHistory needs. The returned reference points into the chat's list, so use it before
// that list changes again.
StoredMessage &appendMessage(State &state, StoredChat &chat, StoredMessage message)
{
    message.id = state.newId("m");
    message.seq = chat.nextSeq++;
    message.timeUnix = Store::nowSeconds();
    chat.messages.push_back(std::move(message));
    StoredMessage &stored = chat.messages.back();
    // Senders have seen their own message, so their read mark moves up to it; max keeps the mark
    // from going back.
    if (Member *sender = chat.member(stored.senderId))
        sender->readSeq = std::max(sender->readSeq, stored.seq);
    return stored;
}

// The view is built anew for each member, because messageView depends on who is looking.
void broadcastMessage(LocalService &service, State &state, const StoredChat &chat, const StoredMessage &message)
{
    broadcast(service, chat, [&](const std::string &userId) {
        talvik::Envelope e;
        e.set_chat_id(chat.id);
        e.set_type("message");
        *e.mutable_message() = messageView(state, chat, message, userId);
        return e;
    });
}

} // namespace

// Opens the caller's event stream. A refused call also gets a stream object, ended at once with
// its status, because the refusal is delivered through the returned reactor.
grpc::ServerWriteReactor<grpc::ByteBuffer> *ChatServiceImpl::Subscribe(Context *ctx, const grpc::ByteBuffer *raw)
{
    talvik::SubscribeRequest request;
    grpc::ByteBuffer copy = *raw; // parsing takes the buffer's slices
    const bool parsed = grpc::SerializationTraits<talvik::SubscribeRequest>::Deserialize(&copy, &request).ok();
    const talvik::SubscribeRequest *req = &request;
    // The caller and the ban flag are copied out under the store lock, which is released before
    // the stream is created, added to the hub or logged.
    std::optional<Caller> caller;
    bool banned = false;
    {
        const std::lock_guard lock(m_service.store().mutex());
        caller = m_service.callerLocked(ctx);
        if (caller) {
            const Account *account = m_service.store().state().account(caller->userId);
            banned = account && account->bannedForever;
        }
    }
    const std::string userId = caller ? caller->userId : std::string();
    auto *stream = new SubscribeStream(m_service.hub(), userId, caller ? caller->sessionId : "", req->client_id());
    // This result is the weakest one: the branches below overwrite it, so an unreadable request is
    // reported first, then a missing sign-in, then a ban, and a bad client_id only when none of
    // those applies.
    grpc::Status refusal = checkField("client_id", req->client_id(), limits::kId);
    if (!parsed)
        refusal = grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "the request could not be read");
    else if (!caller)
        refusal = unauthenticated();
    else if (banned)
        refusal = permanentlyBanned();
    if (!refusal.ok()) {
        logRequest("ChatService/Subscribe", userId, refusal);
        stream->end(refusal);
        return stream;
    }
    // The hub may decline the stream, and then it is ended here with its own status instead of
    // being left open.
    if (!m_service.hub().add(stream)) {
        const grpc::Status tooMany(grpc::StatusCode::RESOURCE_EXHAUSTED, "too many open streams");
        logRequest("ChatService/Subscribe", userId, tooMany);
        stream->end(tooMany);
        return stream;
    }
    // A successful subscription is logged as an opening, since the call has no final status yet.
    logStreamOpen("ChatService/Subscribe", userId);
    return stream;
}

ChatServiceImpl::Reactor *ChatServiceImpl::GetChats(Context *ctx, const talvik::Empty *, talvik::ChatList *resp)
{
    return answerAs(m_service, ctx, "ChatService/GetChats", [&](const Caller &caller, State &state) {
        std::vector<const StoredChat *> mine;
        for (const auto &chat : state.chats) {
            // Guild channels come with their guild, not in the chat list.
            if (chat.member(caller.userId) && chat.id.rfind("gch_", 0) != 0)
                mine.push_back(&chat);
        }
        // Newest activity first.
        auto lastTime
            = [](const StoredChat *c) { return c->messages.empty() ? c->createdAt : c->messages.back().timeUnix; };
        // A chat without messages is placed by its creation time, so a new empty group appears
        // near the top. Times are whole seconds, and the stable sort keeps chats with equal times
        // in their stored order.
        std::stable_sort(mine.begin(), mine.end(), [&](auto *a, auto *b) { return lastTime(a) > lastTime(b); });
        for (const auto *chat : mine)
            *resp->add_chats() = chatView(state, *chat, caller.userId);
        return grpc::Status::OK;
    });
}

ChatServiceImpl::Reactor *ChatServiceImpl::GetHistory(
    Context *ctx, const talvik::HistoryRequest *req, talvik::MessageList *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/GetHistory",
        [&] {
            if (req->limit() < 0)
                return invalid("limit must not be negative");
            if (req->before_seq() < 0)
                return invalid("before_seq must not be negative");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            // Limit 0 asks for the whole history (the date jump); otherwise at most the largest page.
            const auto &messages = chat->messages;
            // A positive limit is cut to kMaxPage. Limit 0 becomes the number of messages, so the
            // count never stops the loop and only the byte budget can.
            const std::ptrdiff_t limit
                = req->limit() == 0 ? std::ptrdiff_t(messages.size()) : std::min(req->limit(), limits::kMaxPage);
            auto end = messages.end();
            if (req->before_seq() > 0) {
                // Finds the first message whose seq is not below before_seq, and the page ends
                // just before it. With seqs 3, 5, 8, a before_seq of 8 gives 3 and 5, and so does
                // 6, so gaps left by deleted messages do no harm.
                end = std::lower_bound(messages.begin(), messages.end(), req->before_seq(),
                    [](const StoredMessage &m, std::int64_t seq) { return m.seq < seq; });
            }
            // Newest first, within the answer's byte budget (the client takes at most 8 MiB): a page that
            // would grow past it ends early, and a message too large to send at all is left out, so the
            // messages around it still arrive.
            std::vector<talvik::Message> page;
            std::size_t bytes = 0;
            // The iterator stands just past the next message to take, so everything before it is
            // still unsent. That is what has_more is read from at the end.
            auto it = end;
            for (; it != messages.begin() && std::ptrdiff_t(page.size()) < limit;) {
                talvik::Message view = messageView(state, *chat, *std::prev(it), caller.userId);
                // ByteSizeLong does not include the tag and length that wrap a message inside the
                // list, so 8 bytes are added to each size.
                const std::size_t size = view.ByteSizeLong() + 8;
                if (size > limits::kAnswerBytes) {
                    printLine("message " + std::prev(it)->id + " of " + chat->id + " is too large to send ("
                        + std::to_string(size) + " bytes); left out");
                    // Stepping over the message is what lets the loop go on. It uses up neither
                    // the page limit nor the byte budget.
                    --it;
                    continue;
                }
                // The iterator stays on this message, so has_more becomes true and the next page
                // can begin with it. A message that passed the size test above fits an empty page,
                // so this break comes only after at least one was taken.
                if (bytes + size > limits::kAnswerBytes)
                    break;
                bytes += size;
                page.push_back(std::move(view));
                --it;
            }
            // Collected newest first, answered oldest first.
            for (auto m = page.rbegin(); m != page.rend(); ++m)
                *resp->add_messages() = std::move(*m);
            resp->set_has_more(it != messages.begin());
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::SendMessage(
    Context *ctx, const talvik::SendRequest *req, talvik::Message *resp)
{
    // Sends a message, or answers with the one an earlier try already stored. The main part copies
    // this, req and resp rather than referring to this function's frame, so it holds nothing that
    // ends when the function returns.
    return answerAsQueued(
        m_service, ctx, "ChatService/SendMessage",
        [&] {
            if (auto s = checkField("text", req->text(), limits::kText, false); !s.ok())
                return s;
            if (auto s = checkField("sticker", req->sticker(), limits::kSticker, false); !s.ok())
                return s;
            if (auto s = checkField("client_id", req->client_id(), limits::kId, false); !s.ok())
                return s;
            if (auto s = checkParts(*req); !s.ok())
                return s;
            // A sticker, a message part or a note can stand in for the text; only a request with
            // none of them is refused.
            if (req->text().empty() && req->sticker().empty() && !hasParts(*req) && !hasNote(*req))
                return invalid("the message has no text");
            return grpc::Status::OK;
        },
        [this, req, resp](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            // A first message to the direct chat of the caller and another account makes that chat for both,
            // kept only once the message is: a refused first message leaves nothing behind.
            std::optional<StoredChat> fresh;
            // When the id does not lead to a direct chat that can be made, the caller gets
            // findChat's own refusal and not a second kind of error.
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok()) {
                fresh = newDirectChat(state, req->chat_id(), caller);
                if (!fresh)
                    return s;
                chat = &*fresh;
            }
            // A send repeated by a client that never saw the answer (it was cut off or restarted): the message
            // it already sent, not a second one.
            if (!req->client_id().empty()) {
                // Searched from the newest end, where a repeated send is most likely to be found.
                // The sender must match too, since two people's clients may use the same
                // client_id.
                const auto same
                    = std::find_if(chat->messages.rbegin(), chat->messages.rend(), [&](const StoredMessage &m) {
                          return m.clientId == req->client_id() && m.senderId == caller.userId;
                      });
                if (same != chat->messages.rend()) {
                    *resp = messageView(state, *chat, *same, caller.userId);
                    return grpc::Status::OK;
                }
            }
            StoredMessage message;
            message.senderId = caller.userId;
            message.clientId = req->client_id();
            message.text = req->text();
            message.sticker = req->sticker();
            message.parts = partsOf(*req);
            if (!req->thread_root_id().empty()) {
                // The thread root must be in this same chat; an id from another chat is answered
                // as not found.
                if (!chat->message(req->thread_root_id()))
                    return grpc::Status(grpc::StatusCode::NOT_FOUND, "thread root not found");
                message.threadRootId = req->thread_root_id();
            }
            // Runs before the message is stored, so a note that is refused leaves no message
            // behind.
            if (auto s = takeNote(*req, message); !s.ok())
                return s;
            if (req->has_reply() && !req->reply().msg_id().empty()) {
                const StoredMessage *quoted = chat->message(req->reply().msg_id());
                if (!quoted)
                    return grpc::Status(grpc::StatusCode::NOT_FOUND, "reply target not found");
                // The quoted author's account may be gone, and then the reply carries an empty
                // name. A quote from a channel shows the channel's name instead of the person who
                // posted.
                const Account *author = state.account(quoted->senderId);
                message.replyMsgId = quoted->id;
                message.replyName = chat->kind == "channel" ? chat->name : (author ? author->name : std::string());
                message.replyText = quoted->text;
            }
            // Kept as the last check because it also records the send for slow mode. Were it
            // earlier, a message refused for a bad reply target would still start the wait.
            if (auto s = mayPost(state, *chat, *chat->member(caller.userId), m_lastSend, true); !s.ok())
                return s;
            // Until here chat points to the local draft of the new chat. It must be turned to the
            // kept one before the message is appended, or the message would land in a moved-from
            // object.
            if (fresh)
                chat = &keepChat(state, std::move(*fresh));
            const StoredMessage &stored = appendMessage(state, *chat, std::move(message));
            *resp = messageView(state, *chat, stored, caller.userId);
            broadcastMessage(m_service, state, *chat, stored);
            // A comment under a channel post also changes the count shown in the channel;
            // announceComments stays silent for other threads.
            if (!stored.threadRootId.empty())
                announceComments(m_service, state, *chat, stored.threadRootId);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::EditMessage(
    Context *ctx, const talvik::EditMessageRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/EditMessage",
        [&] {
            if (auto s = checkField("text", req->text(), limits::kText); !s.ok())
                return s;
            if (auto s = checkField("message_id", req->message_id(), limits::kId); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            StoredMessage *message = chat->message(req->message_id());
            if (!message)
                return messageNotFound();
            // Admins get no exception here, unlike in DeleteMessage: they may remove another
            // person's message but not change its words.
            if (message->senderId != caller.userId)
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "only the author can edit a message");
            message->text = req->text();
            message->edited = true;
            // The chat is told which stored message changed; DeleteMessage and ReactMessage do the
            // same after their changes.
            chat->rewrote(message->id);
            // An edit looks alike to everyone, so the event carries the new text itself and needs
            // no view per member.
            broadcast(m_service, *chat, [&](const std::string &) {
                talvik::Envelope e;
                e.set_chat_id(chat->id);
                e.set_type("edit");
                e.set_message_id(message->id);
                e.set_edit_text(message->text);
                return e;
            });
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::DeleteMessage(
    Context *ctx, const talvik::DeleteMessageRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/DeleteMessage",
        [&] {
            if (auto s = checkField("message_id", req->message_id(), limits::kId); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            const StoredMessage *message = chat->message(req->message_id());
            if (!message)
                return messageNotFound();
            // Authors may delete their own messages without any admin role; for someone else's
            // message the caller must be an admin.
            if (message->senderId != caller.userId && !isAdmin(*chat->member(caller.userId)))
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "only the author or an admin can delete it");
            // The id is copied because the erase below destroys the message that the pointer leads
            // to.
            const std::string id = message->id;
            // The erased seq stays a gap, since nextSeq is not wound back. Read marks and paging
            // positions held by clients therefore keep their meaning.
            std::erase_if(chat->messages, [&](const StoredMessage &m) { return m.id == id; });
            chat->rewrote(id);
            // A pin left on an erased message would point at nothing, so it is cleared in the same
            // step, before any event goes out.
            const bool wasPinned = chat->pinnedMessageId == id;
            if (wasPinned)
                chat->pinnedMessageId.clear();
            broadcast(m_service, *chat, [&](const std::string &) {
                talvik::Envelope e;
                e.set_chat_id(chat->id);
                e.set_type("delete");
                e.set_message_id(id);
                return e;
            });
            // The pin went with its message: every member's pinned bar hears of it.
            if (wasPinned) {
                broadcast(m_service, *chat, [&](const std::string &) {
                    talvik::Envelope e;
                    e.set_chat_id(chat->id);
                    e.set_type("unpin");
                    return e;
                });
            }
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::ReactMessage(
    Context *ctx, const talvik::ReactMessageRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/ReactMessage",
        [&] {
            if (auto s = checkField("emoji", req->emoji(), limits::kEmoji); !s.ok())
                return s;
            if (auto s = checkField("message_id", req->message_id(), limits::kId); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            StoredMessage *message = chat->message(req->message_id());
            if (!message)
                return messageNotFound();
            // A second tap on the same emoji takes the reaction back.
            auto it = std::find_if(message->reactions.begin(), message->reactions.end(),
                [&](const StoredReaction &r) { return r.emoji == req->emoji(); });
            // Nobody has used this emoji on the message yet, so it needs a new entry.
            if (it == message->reactions.end()) {
                // The limit of 20 counts different emoji, not people. With 20 present, joining one
                // of them still works, and only a 21st kind is refused.
                if (message->reactions.size() >= 20)
                    return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "too many different reactions");
                message->reactions.push_back({req->emoji(), {caller.userId}});
            } else if (std::find(it->userIds.begin(), it->userIds.end(), caller.userId) != it->userIds.end()) {
                std::erase(it->userIds, caller.userId);
                // An emoji that nobody holds any more is dropped, which also frees its place under
                // the limit of 20.
                if (it->userIds.empty())
                    message->reactions.erase(it);
            } else {
                it->userIds.push_back(caller.userId);
            }
            chat->rewrote(message->id);
            // Built once after the change, so every member gets the same roster.
            const std::string roster = reactionRoster(state, *message);
            // The reactions are taken from a view made for each viewer, as messageView depends on
            // the viewer.
            broadcast(m_service, *chat, [&](const std::string &viewer) {
                talvik::Envelope e;
                e.set_chat_id(chat->id);
                e.set_type("react");
                e.set_message_id(message->id);
                *e.mutable_reacts() = messageView(state, *chat, *message, viewer).reacts();
                // The roster travels in the typing_user field, where a "typing" event carries the
                // writer's name; receivers must go by the event's type.
                e.set_typing_user(roster);
                return e;
            });
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::MarkRead(Context *ctx, const talvik::MarkReadRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/MarkRead",
        [&] {
            if (req->up_to_seq() < 0 || req->count() < 0)
                return invalid("up_to_seq and count must not be negative");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            // Up to 0 means everything, and a number past the newest message is cut back to it.
            // With the newest at 40, both 0 and 55 become 40.
            const std::int64_t last = chat->messages.empty() ? 0 : chat->messages.back().seq;
            const std::int64_t upTo = req->up_to_seq() == 0 ? last : std::min(req->up_to_seq(), last);
            Member *me = chat->member(caller.userId);
            // The mark only moves forward: with readSeq 35, a late request for 30 leaves it at 35.
            me->readSeq = std::max(me->readSeq, upTo);
            me->unreadMark = false; // reading the chat takes a hand-set mark away
            broadcast(m_service, *chat, [&](const std::string &) {
                talvik::Envelope e;
                e.set_chat_id(chat->id);
                e.set_type("read");
                e.set_read_user_id(caller.userId);
                // Members are sent the stored mark, not the number asked for, so an outdated
                // request cannot make it appear to go back.
                e.set_read_seq(me->readSeq);
                e.set_read_count(req->count());
                return e;
            });
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::SendTyping(Context *ctx, const talvik::TypingRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SendTyping",
        [&] {
            if (auto s = checkField("action", req->action(), 32, false); !s.ok())
                return s;
            if (auto s = checkField("client_id", req->client_id(), limits::kId, false); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            // Typing is passed on and not stored, so this handler does not mark the store as
            // changed.
            const std::string name = state.account(caller.userId)->name;
            broadcast(
                m_service, *chat,
                [&](const std::string &) {
                    talvik::Envelope e;
                    e.set_chat_id(chat->id);
                    e.set_type("typing");
                    e.set_typing_user(name);
                    e.set_typing_user_id(caller.userId);
                    e.set_typing_action(req->action());
                    return e;
                },
                req->client_id());
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::SetDraft(Context *ctx, const talvik::SetDraftRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SetDraft",
        [&] {
            if (auto s = checkField("draft", req->draft(), limits::kText, false); !s.ok())
                return s;
            if (auto s = checkField("client_id", req->client_id(), limits::kId, false); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            // The draft sits on the caller's member record, so each member has their own in every
            // chat. An empty draft replaces the old one and so clears it.
            chat->member(caller.userId)->draft = req->draft();
            // A draft is private: only the writer's other sessions see it.
            talvik::Envelope e;
            e.set_chat_id(chat->id);
            e.set_type("draft");
            e.set_draft(req->draft());
            // Addressed to the caller's own user id instead of going through broadcast, which
            // would show the draft to the other members.
            m_service.publishLocked({{caller.userId, e, req->client_id()}});
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::PinMessage(
    Context *ctx, const talvik::PinMessageRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/PinMessage",
        [&] {
            if (auto s = checkField("message_id", req->message_id(), limits::kId, false); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            const Member &me = *chat->member(caller.userId);
            // This test covers channels and the next one groups. A direct chat meets neither, so
            // both of its people may pin.
            if (chat->kind == "channel" && !isAdmin(me))
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "only admins can pin in this channel");
            // An admin pins with right 8 or when every member may; a member by the permissions left to them.
            const std::int64_t perms = isAdmin(me) ? chat->defaultPerms : memberPermsOf(*chat, me, Store::nowMs());
            if (chat->kind == "group" && !hasRight(*chat, me, adminbits::kPin) && !(perms & adminbits::kMemberPin))
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "pinning is not allowed in this group");
            // A pin must name a message that is in this chat; the empty id skips the search
            // because it means unpin.
            if (!req->message_id().empty() && !chat->message(req->message_id()))
                return messageNotFound();
            // A chat has a single pin, so a new one replaces the old without a separate "unpin"
            // event.
            chat->pinnedMessageId = req->message_id(); // empty unpins
            broadcast(m_service, *chat, [&](const std::string &) {
                talvik::Envelope e;
                e.set_chat_id(chat->id);
                e.set_type(req->message_id().empty() ? "unpin" : "pin");
                e.set_message_id(req->message_id());
                return e;
            });
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::SetChatPrefs(
    Context *ctx, const talvik::SetChatPrefsRequest *req, talvik::Empty *)
{
    // These settings belong to the caller's member record alone, so the other members are sent no
    // event.
    return answerAs(m_service, ctx, "ChatService/SetChatPrefs", [&](const Caller &caller, State &state) {
        StoredChat *chat = nullptr;
        if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
            return s;
        Member *me = chat->member(caller.userId);
        // Only the fields present in the request are written. A client can switch mute off by
        // sending false without touching pin or archived.
        if (req->has_pin())
            me->pin = req->pin();
        if (req->has_mute())
            me->mute = req->mute();
        if (req->has_archived())
            me->archived = req->archived();
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

ChatServiceImpl::Reactor *ChatServiceImpl::CreateChat(
    Context *ctx, const talvik::CreateChatRequest *req, talvik::CreateChatResponse *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/CreateChat",
        [&] {
            if (auto s = checkField("user_id", req->user_id(), limits::kId); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            // The other person must exist before any chat is looked up or made.
            if (!state.account(req->user_id()))
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "user not found");
            const std::string id = directChatId(caller.userId, req->user_id());
            StoredChat *chat = state.chat(id);
            // Set before the chat may be created below, so it tells whether the chat was there
            // when the call came in.
            resp->set_already_exists(chat != nullptr);
            if (!chat) {
                std::optional<StoredChat> created = newDirectChat(state, id, caller);
                if (!created)
                    return chatNotFound();
                // The pointer is turned to the stored chat, because the local one has been moved
                // from. Calling again for the same person finds this chat and changes nothing.
                chat = &keepChat(state, std::move(*created));
                m_service.store().changed();
            }
            *resp->mutable_chat() = chatView(state, *chat, caller.userId);
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::CreateGroup(
    Context *ctx, const talvik::CreateGroupRequest *req, talvik::CreateGroupResponse *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/CreateGroup",
        [&] {
            if (auto s = checkField("name", req->name(), limits::kName); !s.ok())
                return s;
            if (auto s = checkField("description", req->description(), limits::kDescription, false); !s.ok())
                return s;
            if (!req->kind().empty() && req->kind() != "group" && req->kind() != "channel")
                return invalid("kind must be \"group\" or \"channel\"");
            // Counts the ids as sent, before repeated ones are dropped.
            if (std::size_t(req->member_ids_size()) > limits::kList)
                return invalid("member_ids holds more than 100 ids");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            // All ids are checked before anything is built, so one unknown user refuses the whole
            // group and leaves no half-filled chat.
            for (const auto &id : req->member_ids()) {
                if (!state.account(id))
                    return grpc::Status(grpc::StatusCode::NOT_FOUND, "user not found");
            }
            StoredChat chat;
            // The id's prefix follows the kind: "c" for a channel and "g" for a group, which is
            // also what an empty kind becomes.
            chat.id = state.newId(req->kind() == "channel" ? "c" : "g");
            chat.kind = req->kind().empty() ? "group" : req->kind();
            chat.name = req->name();
            chat.description = req->description();
            chat.avatar = "linear-gradient(135deg,#3BA7E8,#2F6FE0)";
            chat.ownerId = caller.userId;
            chat.createdAt = Store::nowSeconds();
            // The owner goes in first, so the search in the loop below also catches the caller's
            // own id. Caller A with the list B, B, A gives the members A and B, with A still the
            // owner.
            chat.members.push_back(Member::of(caller.userId, "owner"));
            for (const auto &id : req->member_ids()) {
                if (!chat.member(id))
                    chat.members.push_back(Member::of(id, "member"));
            }
            // The local chat is moved from here, so the answer is built from the stored copy at
            // the back of the list.
            state.chats.push_back(std::move(chat));
            *resp->mutable_chat() = chatView(state, state.chats.back(), caller.userId);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::SearchUsers(
    Context *ctx, const talvik::SearchUsersRequest *req, talvik::SearchUsersResponse *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/SearchUsers",
        [&] {
            if (auto s = checkField("query", req->query(), limits::kQuery); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            for (const auto &a : state.accounts) {
                // The caller and accounts without a confirmed e-mail address do not appear in the
                // results.
                if (a.id == caller.userId || !a.emailVerified)
                    continue;
                if (contains(a.name, req->query()) || contains(a.username, req->query()))
                    *resp->add_users() = userResult(a);
                // The search ends at 50 matches in stored order, and the answer does not say
                // whether more were left.
                if (resp->users_size() >= 50)
                    break;
            }
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::SearchGroups(
    Context *ctx, const talvik::SearchGroupsRequest *req, talvik::SearchGroupsResponse *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/SearchGroups",
        [&] {
            if (auto s = checkField("query", req->query(), limits::kQuery); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &, State &state) {
            for (const auto &c : state.chats) {
                // A direct chat has an empty kind and is skipped. Only the name is searched, not
                // the description or the tag.
                if (c.kind.empty() || !contains(c.name, req->query()))
                    continue;
                auto *group = resp->add_groups();
                group->set_id(c.id);
                group->set_name(c.name);
                group->set_av(c.avatar);
                group->set_txt(initialsOf(c.name));
                group->set_members(int(c.members.size()));
                group->set_channel(c.kind == "channel");
                // Counted after each addition, so the answer holds at most 50 groups.
                if (resp->groups_size() >= 50)
                    break;
            }
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::GetUser(
    Context *ctx, const talvik::GetUserRequest *req, talvik::UserResult *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/GetUser",
        [&] {
            if (auto s = checkField("user_id", req->user_id(), limits::kId); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &, State &state) {
            // A lookup by exact id, which also finds accounts that SearchUsers leaves out, such as
            // the caller's own.
            const Account *account = state.account(req->user_id());
            if (!account)
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "user not found");
            *resp = userResult(*account);
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::ForwardMessages(
    Context *ctx, const talvik::ForwardRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/ForwardMessages",
        [&] {
            if (req->message_ids().empty() || req->to_chat_ids().empty())
                return invalid("message_ids and to_chat_ids are required");
            // Both lists are bounded because the work grows with their product: each message is
            // stored once in each target chat.
            if (std::size_t(req->message_ids_size()) > limits::kList
                || std::size_t(req->to_chat_ids_size()) > limits::kList)
                return invalid("message_ids and to_chat_ids hold at most 100 ids each");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *from = nullptr;
            if (auto s = findChat(state, req->from_chat_id(), caller, from); !s.ok())
                return s;
            // The copies are finished before any chat is written to. This lets the source chat be
            // a target too, since appending to it can no longer disturb a message being read.
            std::vector<StoredMessage> copies;
            for (const auto &id : req->message_ids()) {
                const StoredMessage *m = from->message(id);
                if (!m)
                    return messageNotFound();
                // Starts from an empty message, so what is not copied below stays behind:
                // reactions, the reply, the thread, the client_id and the edited mark.
                StoredMessage copy;
                copy.senderId = caller.userId;
                copy.text = m->text;
                copy.sticker = m->sticker;
                // Photos, albums, GIFs, polls (a fresh poll: votes stay with the original) and cards travel as
                // sent, and so do voice and round notes.
                copy.parts = m->parts;
                copy.noteKind = m->noteKind;
                copy.noteUrl = m->noteUrl;
                copy.noteDur = m->noteDur;
                copy.noteWave = m->noteWave;
                copy.noteShape = m->noteShape;
                // Hiding captions clears the text only when parts, a note or a sticker remain. A
                // plain text message keeps its text, or nothing would be left to forward.
                const bool media = !copy.parts.empty() || !copy.noteKind.empty() || !copy.sticker.empty();
                if (req->hide_captions() && media)
                    copy.text.clear();
                // With the sender hidden both origin fields stay empty, and the copy reads as the
                // caller's own message.
                if (!req->hide_sender()) {
                    // A message that was itself forwarded keeps its first origin. If B forwards a
                    // message by A and C forwards B's copy, C's copy still names A.
                    const bool already = !m->forwardFromName.empty() || !m->forwardFromId.empty();
                    const Account *author = state.account(m->senderId);
                    copy.forwardFromName = already
                        ? m->forwardFromName
                        : (from->kind == "channel" ? from->name : (author ? author->name : ""));
                    // The id follows the same choice as the name: a channel's post points to the
                    // channel and not to the admin who wrote it.
                    copy.forwardFromId
                        = already ? m->forwardFromId : (from->kind == "channel" ? from->id : m->senderId);
                }
                copies.push_back(std::move(copy));
            }
            // Every target is checked before anything is written, so a refusal changes nothing.
            std::vector<StoredChat *> targets;
            for (const auto &id : req->to_chat_ids()) {
                StoredChat *to = nullptr;
                if (auto s = findChat(state, id, caller, to); !s.ok())
                    return s;
                // With record false this only asks. Recording here would start the slow mode wait
                // in the first chats even when a later one refuses.
                if (auto s = mayPost(state, *to, *to->member(caller.userId), m_lastSend, false); !s.ok())
                    return s;
                // A chat named twice gets the messages once. The test comes after the checks, so
                // each id in the list is checked all the same.
                if (std::find(targets.begin(), targets.end(), to) == targets.end())
                    targets.push_back(to);
            }
            for (StoredChat *to : targets) {
                // Called for its record of the send; the loop above has already settled whether
                // posting is allowed. One record covers the whole batch, so forwarding five
                // messages counts as one send in slow mode.
                mayPost(state, *to, *to->member(caller.userId), m_lastSend, true);
                // Each target gets its own copy, with an id and seq given by appendMessage, and
                // the copies go in the order of message_ids.
                for (const auto &copy : copies)
                    broadcastMessage(m_service, state, *to, appendMessage(state, *to, copy));
            }
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::SetChatSettings(
    Context *ctx, const talvik::SetChatSettingsRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SetChatSettings",
        [&] {
            if (req->slowmode_seconds() < 0 || req->slowmode_seconds() > 3600)
                return invalid("slowmode_seconds must be 0 to 3600");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            // Direct chats have no such settings, so they are refused in the same way as a member
            // without the right to change the chat's info.
            if (chat->kind.empty() || !hasRight(*chat, *chat->member(caller.userId), adminbits::kChangeInfo))
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "only admins can change the chat settings");
            // Checked before the first field is written, so a bad value here leaves the slow mode
            // of the same request unapplied too.
            if (req->autodelete_days() < 0 || req->autodelete_days() > 366)
                return invalid("autodelete_days must be 0 to 366");
            // Presence decides, not the value: an explicit 0 switches slow mode off, while a
            // missing field leaves it as it was. The fields below follow the same rule.
            if (req->has_slowmode_seconds())
                chat->slowmodeSeconds = req->slowmode_seconds();
            if (req->has_autodelete_days())
                chat->autodeleteDays = req->autodelete_days();
            if (req->has_history_visible())
                chat->historyVisible = req->history_visible();
            if (req->has_members_hidden())
                chat->membersHidden = req->members_hidden();
            if (req->has_sign_messages())
                chat->signMessages = req->sign_messages();
            if (req->has_calls_disabled())
                chat->callsDisabled = req->calls_disabled();
            // One entry is logged for each accepted request, whichever fields it carried.
            logAdminAction(*chat, caller.userId, "settings_change", {});
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::GetChatAdminState(
    Context *ctx, const talvik::ChatIdRequest *req, talvik::ChatAdminState *resp)
{
    // Open to every member and not just admins, because it also tells ordinary members their own
    // role, rights and restriction.
    return answerAs(m_service, ctx, "ChatService/GetChatAdminState", [&](const Caller &caller, State &state) {
        StoredChat *chat = nullptr;
        if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
            return s;
        const Member *me = chat->member(caller.userId);
        resp->set_kind(chat->kind);
        resp->set_owner_id(chat->ownerId);
        const std::int64_t now = Store::nowMs();
        // Ownership goes before the stored role, so the owner is reported as "owner" whatever the
        // member record says.
        resp->set_my_role(ownsChat(*chat, *me) ? "owner" : me->role);
        resp->set_my_rights(adminRightsOf(*chat, *me));
        // A direct chat has no permission settings of its own, so all permissions are reported for
        // it.
        resp->set_default_perms(chat->kind.empty() ? adminbits::kAllPerms : chat->defaultPerms);
        resp->set_my_restricted_until(activeRestriction(*me, now));
        resp->set_slowmode_seconds(chat->slowmodeSeconds);
        resp->set_autodelete_days(chat->autodeleteDays);
        resp->set_history_visible(chat->historyVisible);
        resp->set_members_hidden(chat->membersHidden);
        return grpc::Status::OK;
    });
}

ChatServiceImpl::Reactor *ChatServiceImpl::UnfurlLink(
    Context *ctx, const talvik::UnfurlRequest *req, talvik::LinkPreview *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/UnfurlLink",
        [&] {
            if (auto s = checkField("url", req->url(), limits::kText); !s.ok())
                return s;
            return grpc::Status::OK;
        },
        [&](const Caller &, State &) {
            // The preview is written straight into the answer, and a false result means there is
            // none for this address. Neither the caller nor the stored state plays a part.
            if (!seededLinkPreview(req->url(), *resp))
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "no preview");
            return grpc::Status::OK;
        });
}

} // namespace localservice
