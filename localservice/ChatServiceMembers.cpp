// Chat-level methods: leaving, removing, deleting and joining chats, the member list, the unread
// mark, message search and call signals.
#include "localservice/AdminRules.h"
#include "localservice/ChatRules.h"
#include "localservice/ChatServiceImpl.h"
#include "localservice/Limits.h"
#include "localservice/Store.h"
#include "localservice/Views.h"

#include <algorithm>

namespace localservice {

namespace {

// A search limit of 0 selects the default and larger values are capped: 0 gives 50, 20 stays 20
// and 500 becomes 100.
constexpr int kSearchDefault = 50;
constexpr int kSearchMax = 100;

// "moderation": `action` concerns `targetUserId` in the chat.
talvik::Envelope moderation(const std::string &chatId, const std::string &targetUserId, const std::string &action)
{
    // The envelope has nothing specific to its recipient, so each member of a broadcast gets the
    // same content.
    talvik::Envelope e;
    e.set_chat_id(chatId);
    e.set_type("moderation");
    e.set_target_user_id(targetUserId);
    e.set_mod_action(action);
    return e;
}

// Ownership may be recorded in the member's role or in the chat's ownerId, and either is enough.
// Checks that protect the owner should go through this helper instead of comparing the role alone.
bool isOwner(const StoredChat &chat, const Member &member)
{
    return member.role == "owner" || chat.ownerId == member.userId;
}

} // namespace

ChatServiceImpl::Reactor *ChatServiceImpl::MarkUnread(
    Context *ctx, const talvik::MarkUnreadRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "ChatService/MarkUnread", [&](const Caller &caller, State &state) {
        StoredChat *chat = nullptr;
        if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
            return s;
        Member *me = chat->member(caller.userId);
        // The mark belongs to the caller's own member entry, so other members are unaffected. The
        // store is told only about a real change, and repeating the same request does nothing.
        if (me->unreadMark != req->unread()) {
            me->unreadMark = req->unread();
            m_service.store().changed();
        }
        return grpc::Status::OK;
    });
}

ChatServiceImpl::Reactor *ChatServiceImpl::DeleteChat(Context *ctx, const talvik::ChatIdRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "ChatService/DeleteChat", [&](const Caller &caller, State &state) {
        StoredChat *chat = nullptr;
        if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
            return s;
        // An empty kind denotes a direct chat, here and in RemoveMember.
        if (chat->kind.empty())
            return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "a direct chat is not deleted for both sides");
        if (!isOwner(*chat, *chat->member(caller.userId)))
            return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "only the owner can delete the chat");
        // The announcement has to precede the erase, because the recipients are taken from the
        // chat itself. The target user in the envelope is the owner who deleted it.
        broadcast(
            m_service, *chat, [&](const std::string &) { return moderation(chat->id, caller.userId, "deleted"); });
        // The id is copied because erasing destroys the chat that `chat` points to. The predicate
        // and the cleanup after it still need the value, and `chat` must not be used from here on.
        const std::string id = chat->id;
        std::erase_if(state.chats, [&](const StoredChat &c) { return c.id == id; });
        // Send times are keyed by (chat, user). All entries of this chat are dropped, so they do
        // not pile up for chats that no longer exist.
        std::erase_if(m_lastSend, [&](const auto &entry) { return entry.first.first == id; });
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

// Serves both leaving and removing: naming oneself means leaving. The two cases have different
// rules but share the broadcast and the erase at the end.
ChatServiceImpl::Reactor *ChatServiceImpl::RemoveMember(
    Context *ctx, const talvik::RemoveMemberRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/RemoveMember", [&] { return checkField("user_id", req->user_id(), limits::kId); },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            if (chat->kind.empty())
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "nobody leaves a direct chat");
            // `target` and `me` point into chat->members and are valid only until the erase below.
            const Member *target = chat->member(req->user_id());
            if (!target)
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "member not found");
            const Member &me = *chat->member(caller.userId);
            if (target->userId == caller.userId) {
                // The owner deletes the chat instead; the client asks for that on this code.
                if (isOwner(*chat, me))
                    return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the owner cannot leave the chat");
            } else if (!isAdmin(me) || isOwner(*chat, *target) || (isAdmin(*target) && !isOwner(*chat, me))) {
                // An admin may remove ordinary members, only the owner may remove another admin,
                // and nobody may remove the owner. A caller who is not an admin can remove no one
                // else.
                return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "not allowed to remove this member");
            }
            // The id is copied because erase_if shifts the members while its predicate still
            // compares against it. The broadcast goes out before the erase, while the removed
            // person is still in the member list, so they are among those told.
            const std::string removed = target->userId;
            broadcast(m_service, *chat, [&](const std::string &) { return moderation(chat->id, removed, "removed"); });
            std::erase_if(chat->members, [&](const Member &m) { return m.userId == removed; });
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::GetChatMembers(
    Context *ctx, const talvik::GetChatMembersRequest *req, talvik::ChatMembersResponse *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/GetChatMembers",
        [&] {
            if (auto s = checkField("query", req->query(), limits::kQuery, false); !s.ok())
                return s;
            const std::string &filter = req->filter();
            // An empty filter behaves like "all": neither special case below applies to it.
            if (!filter.empty() && filter != "all" && filter != "admins" && filter != "banned")
                return invalid("filter must be \"all\", \"admins\" or \"banned\"");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            // An empty query matches everyone; otherwise a hit in either the name or the username
            // is enough.
            auto matches = [&](const Account &account) {
                return req->query().empty() || contains(account.name, req->query())
                    || contains(account.username, req->query());
            };
            // Fills only what comes from the account, which members and banned users have in
            // common. Role, permissions and admin details are set by the branch that uses it.
            auto fill = [&](talvik::ChatMember *out, const Account &account) {
                out->set_id(account.id);
                out->set_name(account.name);
                out->set_avatar(account.avatar);
                out->set_initials(account.initials);
                out->set_username(account.username);
                out->set_avatar_url(account.avatarUrl);
            };
            // Banned users are kept as bare ids apart from chat->members, so they have their own
            // loop and return early. Such rows carry no permissions or restriction.
            if (req->filter() == "banned") {
                // The list of banned users requires the right to ban; the other filters need only
                // access to the chat.
                if (!hasRight(*chat, *chat->member(caller.userId), adminbits::kBan))
                    return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "not allowed");
                for (const std::string &id : chat->banned) {
                    const Account *account = state.account(id);
                    if (!account || !matches(*account))
                        continue;
                    auto *out = resp->add_members();
                    fill(out, *account);
                    out->set_role("banned");
                }
                return grpc::Status::OK;
            }
            // Taken once so that permissions and restrictions of all rows are judged at the same
            // moment, and none expires halfway through the list.
            const std::int64_t now = Store::nowMs();
            for (const Member &member : chat->members) {
                const Account *account = state.account(member.userId);
                // Members whose account is not found are skipped, so the answer can be shorter
                // than the member list.
                if (!account || (req->filter() == "admins" && !isAdmin(member)) || !matches(*account))
                    continue;
                auto *out = resp->add_members();
                fill(out, *account);
                // The owner is reported as "owner" even when the stored role says something else.
                const bool owner = ownsChat(*chat, member);
                out->set_role(owner ? "owner" : member.role);
                out->set_perms(memberPermsOf(*chat, member, now));
                out->set_restricted_until(activeRestriction(member, now));
                // The admin part is filled only for admins, so its presence in a row tells a
                // client that the member is one.
                if (isAdmin(member)) {
                    out->mutable_admin()->set_rights(adminRightsOf(*chat, member));
                    out->mutable_admin()->set_title(member.title);
                    out->mutable_admin()->set_anon(member.anon);
                }
            }
            return grpc::Status::OK;
        });
}

// Passes a call signal on to the chat and then hands it to noteCallSignal for the call log. The
// kind is forwarded as given; in this method only "ring" is treated specially, since it may open a
// direct chat that does not exist yet. Later signals need an existing chat.
ChatServiceImpl::Reactor *ChatServiceImpl::Ring(Context *ctx, const talvik::RingRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/Ring",
        [&] {
            if (auto s = checkField("kind", req->kind(), 32); !s.ok())
                return s;
            if (auto s = checkField("mode", req->mode(), 32, false); !s.ok())
                return s;
            return checkField("client_id", req->client_id(), limits::kId, false);
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            // A call is a first use of a direct chat as much as a message is.
            if (auto s = req->kind() == "ring" ? findOrOpenChat(m_service, state, req->chat_id(), caller, chat)
                                               : findChat(state, req->chat_id(), caller, chat);
                !s.ok())
                return s;
            // The caller's name comes from the account, not from the request, so a client cannot
            // announce a call under another name.
            const std::string name = state.account(caller.userId)->name;
            broadcast(
                m_service, *chat,
                [&](const std::string &) {
                    talvik::Envelope e;
                    e.set_chat_id(chat->id);
                    e.set_type("ring");
                    e.set_call_kind(req->kind());
                    e.set_call_mode(req->mode());
                    e.set_caller_name(name);
                    e.set_caller_id(caller.userId);
                    return e;
                },
                req->client_id());
            noteCallSignal(state, *chat, caller.userId, req->kind(), req->mode());
            return grpc::Status::OK;
        });
}

ChatServiceImpl::Reactor *ChatServiceImpl::SearchMessages(
    Context *ctx, const talvik::SearchMessagesRequest *req, talvik::SearchMessagesResponse *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/SearchMessages",
        [&] {
            if (auto s = checkField("query", req->query(), limits::kQuery); !s.ok())
                return s;
            if (req->limit() < 0)
                return invalid("limit must not be negative");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            // A negative limit has been refused by the check above; cast to an unsigned type it
            // would become a huge value.
            const std::size_t limit
                = std::size_t(req->limit() == 0 ? kSearchDefault : std::min(req->limit(), kSearchMax));
            // The query is folded once and each text is folded in the loop, so the comparison
            // ignores case.
            const std::string needle = foldCase(req->query());
            struct Hit
            {
                // Hits hold pointers into the state instead of copies. This works because the
                // handler only reads; adding or erasing chats or messages before the answer is
                // built could leave them dangling.
                const StoredChat *chat;
                const StoredMessage *message;
            };
            std::vector<Hit> hits;
            for (const StoredChat &chat : state.chats) {
                // Only chats the caller is a member of are searched.
                if (!chat.member(caller.userId))
                    continue;
                std::size_t found = 0; // no chat gives more than the whole answer
                // Runs from the back of the list, so it is the latest stored matches that count
                // towards the limit. With a limit of 50 and three chats of 80 matches each, 150
                // hits are collected and cut to 50 after sorting.
                for (auto it = chat.messages.rbegin(); it != chat.messages.rend() && found < limit; ++it) {
                    if (!it->text.empty() && foldCase(it->text).find(needle) != std::string::npos) {
                        hits.push_back({&chat, &*it});
                        ++found;
                    }
                }
            }
            // Newest first across chats.
            std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) {
                // Messages from the same second or other equal time are ordered by seq, higher
                // first. Hits equal in both keep the order in which they were collected.
                return a.message->timeUnix != b.message->timeUnix ? a.message->timeUnix > b.message->timeUnix
                                                                  : a.message->seq > b.message->seq;
            });
            // The min keeps resize from growing the list: 3 hits with a limit of 50 stay 3, where
            // a plain resize would append entries with null pointers that the loop below
            // dereferences.
            hits.resize(std::min(hits.size(), limit));
            for (const Hit &hit : hits) {
                auto *out = resp->add_hits();
                // Hits come from different chats, so each one names its chat beside the message,
                // which is rendered as the caller sees it.
                out->set_chat_id(hit.chat->id);
                *out->mutable_message() = messageView(state, *hit.chat, *hit.message, caller.userId);
            }
            return grpc::Status::OK;
        });
}

} // namespace localservice
