// Chat administration: admins and their rights, ownership, restrictions, bans, default permissions,
// adding members, invite links and their preview, the chat's info, tag, photo and settings, the
// discussion group, the recent actions log and clearing a history. The service checks every right
// itself; a refused or malformed request changes nothing.
#include "localservice/AdminRules.h"
#include "localservice/ChatRules.h"
#include "localservice/ChatServiceImpl.h"
#include "localservice/Limits.h"
#include "localservice/Secrets.h"
#include "localservice/Store.h"
#include "localservice/Views.h"

#include <algorithm>
#include <regex>

namespace localservice {

// Ownership can come from the role or from the chat's `ownerId`, so a change of owner has to
// update both. An empty `ownerId` names nobody and is skipped.
bool ownsChat(const StoredChat &chat, const Member &member)
{
    return member.role == "owner" || (!chat.ownerId.empty() && chat.ownerId == member.userId);
}

// The owner's rights are computed and not read from `rights`, which may be 0 for an owner. For a
// plain member the stored value is ignored, so only the role "admin" brings it into effect.
std::int64_t adminRightsOf(const StoredChat &chat, const Member &member)
{
    if (ownsChat(chat, member))
        return adminbits::kAllRights;
    return member.role == "admin" ? member.rights : 0;
}

// Tests for an overlap of bits: if several bits are passed, one of them is enough, and 0 is never
// held, not even by the owner.
bool hasRight(const StoredChat &chat, const Member &member, std::int64_t bit)
{
    return (adminRightsOf(chat, member) & bit) != 0;
}

// Returns the end of a restriction still in force, or 0. Nothing has to clear an expired one,
// because the time is compared on each call; at the very millisecond of its end it is already
// over.
std::int64_t activeRestriction(const Member &member, std::int64_t nowMs)
{
    return member.restrictedUntil > nowMs ? member.restrictedUntil : 0;
}

// Admins are not limited by the chat's defaults, and plain members of a channel have no
// permissions whatever the defaults say. In a group the defaults apply, narrowed by an active
// restriction.
std::int64_t memberPermsOf(const StoredChat &chat, const Member &member, std::int64_t nowMs)
{
    if (isAdmin(member))
        return adminbits::kAllPerms;
    if (chat.kind == "channel")
        return 0;
    std::int64_t perms = chat.defaultPerms;
    // The masks are combined with AND, so a restriction can take permissions away but not add any:
    // defaults 7 with restricted 12 leave 4.
    if (activeRestriction(member, nowMs) != 0)
        perms &= member.restrictedPerms;
    return perms;
}

// Appends an entry stamped with the current time. It does not mark the store as changed; the
// handlers do that themselves after logging.
void logAdminAction(StoredChat &chat, const std::string &actorId, const std::string &action,
    const std::string &targetId, const std::string &detail)
{
    chat.actions.push_back({actorId, action, targetId, detail, Store::nowMs()});
    // Entries are appended at the end, so the surplus is cut from the front and the newest
    // `kMaxActions` stay. One entry over the limit removes exactly the oldest.
    if (chat.actions.size() > StoredChat::kMaxActions)
        chat.actions.erase(chat.actions.begin(), chat.actions.end() - std::ptrdiff_t(StoredChat::kMaxActions));
}

namespace {

grpc::Status denied(const std::string &why)
{
    return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, why);
}

// An empty `targetUserId` stands for a change to the chat as a whole, such as new info or default
// permissions.
talvik::Envelope moderationEvent(const std::string &chatId, const std::string &targetUserId, const std::string &action)
{
    talvik::Envelope e;
    e.set_chat_id(chatId);
    e.set_type("moderation");
    e.set_target_user_id(targetUserId);
    e.set_mod_action(action);
    return e;
}

// Each member gets the same envelope, so the member id passed to the builder is ignored.
// Recipients are the members at the moment of the call, which makes its place before or after a
// change of the member list matter. No stream is excluded: the acting user's own sessions are told
// as well.
void announce(LocalService &service, const StoredChat &chat, const std::string &target, const std::string &action)
{
    broadcast(service, chat, [&](const std::string &) { return moderationEvent(chat.id, target, action); });
}

// A group or channel the caller belongs to, and (given `right`) in which the caller holds that admin right.
grpc::Status findManagedChat(
    State &state, const std::string &chatId, const Caller &caller, StoredChat *&chat, std::int64_t right = 0)
{
    // Success means that the caller is a member, so the handlers may dereference
    // `chat->member(caller.userId)` without a null check.
    if (auto s = findChat(state, chatId, caller, chat); !s.ok())
        return s;
    if (chat->kind.empty())
        return denied("a direct chat has no administration");
    // With `right` left at 0 only membership is checked here. Handlers that do so must test the
    // caller's rights themselves, as the ones using findTarget do through it.
    if (right != 0 && !hasRight(*chat, *chat->member(caller.userId), right))
        return denied("not allowed");
    return grpc::Status::OK;
}

// Another member whom the caller, holding `bit`, may act on: never oneself or the owner, and an admin
// only by the owner.
grpc::Status findTarget(
    StoredChat &chat, const Caller &caller, const std::string &userId, std::int64_t bit, Member *&target)
{
    // Relies on findManagedChat having succeeded before, otherwise the caller might have no member
    // record to dereference.
    const Member &me = *chat.member(caller.userId);
    // The caller's right is tested before the target is looked up, so a caller without it gets the
    // same answer whether or not the user is a member.
    if (!hasRight(chat, me, bit))
        return denied("not allowed");
    target = chat.member(userId);
    if (!target)
        return grpc::Status(grpc::StatusCode::NOT_FOUND, "member not found");
    if (target->userId == caller.userId || ownsChat(chat, *target))
        return denied("not allowed on this member");
    // Appointing is exempt here because SetMemberRole makes that check itself and answers with its
    // own message.
    if (isAdmin(*target) && !ownsChat(chat, me) && bit != adminbits::kAppoint)
        return denied("only the owner acts on admins");
    return grpc::Status::OK;
}

grpc::Status checkUser(const std::string &userId)
{
    return checkField("user_id", userId, limits::kId);
}

// The first invite with the token decides. An unknown token and one that is revoked, expired or
// used up all give null, so a caller who must tell them apart has to look for the token
// separately. Zero means no end and no limit. With a limit of 3 the invite works while `uses` is 0
// to 2, and an end equal to `nowMs` has already passed.
const StoredInvite *usableInvite(const StoredChat &chat, const std::string &token, std::int64_t nowMs)
{
    for (const StoredInvite &invite : chat.invites) {
        if (invite.token != token)
            continue;
        if (invite.revoked || (invite.expiresAt != 0 && invite.expiresAt <= nowMs)
            || (invite.usageLimit != 0 && invite.uses >= invite.usageLimit))
            return nullptr;
        return &invite;
    }
    return nullptr;
}

// Copies the stored values as they are, without judging whether the link still works. When no
// account has the creator's id, the name stays unset and only the id is given.
void inviteView(const State &state, const StoredChat &chat, const StoredInvite &invite, talvik::InviteLinkPb &out)
{
    out.set_token(invite.token);
    out.set_chat_id(chat.id);
    out.set_creator_id(invite.creatorId);
    for (const Account &a : state.accounts) {
        if (a.id == invite.creatorId)
            out.set_creator_name(a.name);
    }
    out.set_created_at(invite.createdAt);
    out.set_expires_at(invite.expiresAt);
    out.set_usage_limit(invite.usageLimit);
    out.set_uses(invite.uses);
    out.set_revoked(invite.revoked);
}

// One letter followed by 4 to 31 letters, digits or underscores makes 5 to 32 characters. The
// pattern is static, so it is compiled only once.
bool validTag(const std::string &tag)
{
    static const std::regex pattern("^[A-Za-z][A-Za-z0-9_]{4,31}$");
    return std::regex_match(tag, pattern);
}

} // namespace

// Accounts and chats share one set of names, compared without case. The chat's own tag does not
// count, so it can be set again with different capitals. The tag must not be empty, since an
// account without a username would match it; SetChatUsername skips the call in that case.
bool tagAvailable(const State &state, const std::string &tag, const std::string &chatId)
{
    const std::string folded = foldCase(tag);
    for (const Account &a : state.accounts) {
        if (foldCase(a.username) == folded)
            return false;
    }
    for (const StoredChat &c : state.chats) {
        if (c.id != chatId && !c.username.empty() && foldCase(c.username) == folded)
            return false;
    }
    return true;
}

// Looks for a stored invite token first and for a public id or tag second. A returned chat with
// `invite` still null therefore means that it was found as public, and callers must check `invite`
// before using it.
StoredChat *chatOfInvite(State &state, const std::string &token, StoredInvite *&invite)
{
    invite = nullptr;
    const std::int64_t now = Store::nowMs();
    for (StoredChat &chat : state.chats) {
        if (chat.kind.empty())
            continue;
        // Asked separately from usableInvite, whose null does not say whether the token exists.
        const bool isLink = std::any_of(
            chat.invites.begin(), chat.invites.end(), [&](const StoredInvite &i) { return i.token == token; });
        if (isLink) {
            // The chat itself is not const, so the cast only undoes the const of usableInvite's
            // signature. JoinByInvite counts a use through this pointer.
            invite = const_cast<StoredInvite *>(usableInvite(chat, token, now));
            // A known but spent token ends the search here and is not tried as a public id or tag.
            return invite ? &chat : nullptr;
        }
    }
    // Every group and channel is public too: its id or tag is an invite.
    for (StoredChat &chat : state.chats) {
        // The id must match exactly, while the tag is compared without case.
        if (!chat.kind.empty()
            && (chat.id == token || (!chat.username.empty() && foldCase(chat.username) == foldCase(token))))
            return &chat;
    }
    return nullptr;
}

// Promotes or demotes one member. The first lambda checks what the request alone can show, the
// second what depends on the stored chat and the caller. Promoting someone who is already an admin
// replaces rights, title and anonymity as a whole, so a client must send the full set and not just
// the difference.
ChatServiceImpl::Reactor *ChatServiceImpl::SetMemberRole(
    Context *ctx, const talvik::SetMemberRoleRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SetMemberRole",
        [&] {
            if (auto s = checkUser(req->user_id()); !s.ok())
                return s;
            if (auto s = checkField("title", req->rights().title(), 16, false); !s.ok())
                return s;
            const std::int64_t rights = req->rights().rights();
            if (rights < 0 || rights > adminbits::kAllRights)
                return invalid("rights must be 0 to 255");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            // No right is asked for here, because findTarget tests for the right to appoint.
            StoredChat *chat = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            Member *target = nullptr;
            if (auto s = findTarget(*chat, caller, req->user_id(), adminbits::kAppoint, target); !s.ok())
                return s;
            const bool owner = ownsChat(*chat, *chat->member(caller.userId));
            // Only the owner appoints with the right to appoint, or changes an admin someone else made.
            if (!owner && isAdmin(*target))
                return denied("only the owner changes other admins");
            if (req->admin()) {
                std::int64_t rights = req->rights().rights();
                // An appointing admin cannot pass this right on: a request for 255 then stores 255
                // without the appoint bit, and the log shows the reduced number.
                if (!owner)
                    rights &= ~adminbits::kAppoint;
                target->role = "admin";
                target->rights = rights;
                target->title = req->rights().title();
                target->anon = req->rights().anon();
                // Clears an earlier restriction, which would otherwise be waiting for the member
                // after a later demotion.
                target->restrictedUntil = 0;
                target->restrictedPerms = 0;
                logAdminAction(*chat, caller.userId, "promote", target->userId, std::to_string(rights));
                announce(m_service, *chat, target->userId, "promoted");
            } else {
                // Demoting someone who is no admin succeeds without a log entry, an announcement
                // or a store change, so a repeated request does no harm.
                if (target->role != "admin")
                    return grpc::Status::OK;
                target->role = "member";
                target->rights = 0;
                target->title.clear();
                target->anon = false;
                logAdminAction(*chat, caller.userId, "demote", target->userId);
                announce(m_service, *chat, target->userId, "demoted");
            }
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Limits a plain member until a point in time, or lifts that limit. `perms` is the set that stays
// allowed and not the set taken away: memberPermsOf combines it with the chat's defaults.
ChatServiceImpl::Reactor *ChatServiceImpl::RestrictMember(
    Context *ctx, const talvik::RestrictMemberRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/RestrictMember",
        [&] {
            if (auto s = checkUser(req->user_id()); !s.ok())
                return s;
            if (req->perms() < 0 || req->perms() > adminbits::kAllPerms)
                return invalid("perms must be 0 to 255");
            if (req->until() < 0)
                return invalid("until must not be negative");
            // Lifting ignores `until`, so an old time in such a request is no error. Zero is let
            // through as a restriction without end.
            if (!req->lift() && req->until() != 0 && req->until() <= Store::nowMs())
                return invalid("until is in the past");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            Member *target = nullptr;
            if (auto s = findTarget(*chat, caller, req->user_id(), adminbits::kBan, target); !s.ok())
                return s;
            // Only the owner gets this far with an admin as target, since findTarget stops others.
            // A restriction would have no effect on an admin, whom memberPermsOf gives all
            // permissions.
            if (isAdmin(*target))
                return denied("an admin is demoted, not restricted");
            if (req->lift()) {
                target->restrictedUntil = 0;
                target->restrictedPerms = 0;
                logAdminAction(*chat, caller.userId, "unrestrict", target->userId);
                announce(m_service, *chat, target->userId, "unrestricted");
            } else {
                // No end is kept as a far end: a stored 0 would read as "not restricted".
                target->restrictedUntil = req->until() == 0 ? Member::kForever : req->until();
                target->restrictedPerms = req->perms();
                // The log keeps the requested value, so a restriction without end appears as 0 and
                // not as the far end stored for the member.
                logAdminAction(*chat, caller.userId, "restrict", target->userId, std::to_string(req->until()));
                announce(m_service, *chat, target->userId, "restricted");
            }
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Removes a member and puts the id on the chat's banned list, which JoinByInvite consults. Role,
// rights and title go with the member record, so someone who comes back later starts as a plain
// member.
ChatServiceImpl::Reactor *ChatServiceImpl::BanMember(Context *ctx, const talvik::BanMemberRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/BanMember", [&] { return checkUser(req->user_id()); },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            Member *target = nullptr;
            if (auto s = findTarget(*chat, caller, req->user_id(), adminbits::kBan, target); !s.ok())
                return s;
            // A copy, because `target` points into the member list and must not be used once the
            // record is erased below.
            const std::string banned = target->userId;
            // Announced before the removal: afterwards the banned user would no longer be among
            // the recipients.
            announce(m_service, *chat, banned, "banned");
            std::erase_if(chat->members, [&](const Member &m) { return m.userId == banned; });
            // Keeps each id on the list once, which UnbanMember needs because it erases a single
            // entry.
            if (std::find(chat->banned.begin(), chat->banned.end(), banned) == chat->banned.end())
                chat->banned.push_back(banned);
            logAdminAction(*chat, caller.userId, "ban", banned);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Only takes the id off the banned list. The user does not become a member again but has to join
// or be added, and nothing is announced.
ChatServiceImpl::Reactor *ChatServiceImpl::UnbanMember(
    Context *ctx, const talvik::UnbanMemberRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/UnbanMember", [&] { return checkUser(req->user_id()); },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            // The right is tested here and not by findTarget, because a banned user has no member
            // record to find.
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat, adminbits::kBan); !s.ok())
                return s;
            const auto it = std::find(chat->banned.begin(), chat->banned.end(), req->user_id());
            if (it == chat->banned.end())
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "not banned");
            chat->banned.erase(it);
            logAdminAction(*chat, caller.userId, "unban", req->user_id());
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Replaces the whole mask. Members' own restrictions are left alone and keep narrowing the new
// defaults until they end.
ChatServiceImpl::Reactor *ChatServiceImpl::SetDefaultPermissions(
    Context *ctx, const talvik::SetDefaultPermissionsRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SetDefaultPermissions",
        [&] {
            if (req->perms() < 0 || req->perms() > adminbits::kAllPerms)
                return invalid("perms must be 0 to 255");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat, adminbits::kBan); !s.ok())
                return s;
            chat->defaultPerms = req->perms();
            logAdminAction(*chat, caller.userId, "perms_change", {}, std::to_string(req->perms()));
            announce(m_service, *chat, {}, "permissions");
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Makes another member the owner and turns the caller into an admin with all rights. Being an
// admin is not enough to ask for this, so ownership is tested directly.
ChatServiceImpl::Reactor *ChatServiceImpl::TransferOwnership(
    Context *ctx, const talvik::TransferOwnershipRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/TransferOwnership", [&] { return checkUser(req->user_id()); },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            Member *me = chat->member(caller.userId);
            if (!ownsChat(*chat, *me))
                return denied("only the owner transfers the chat");
            Member *target = chat->member(req->user_id());
            if (!target)
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "member not found");
            // Both pointers come from the same member list, so equal addresses mean that the
            // caller named themselves.
            if (target == me)
                return invalid("the chat is already yours");
            target->role = "owner";
            // The owner's rights do not come from this field. The restriction is cleared as well,
            // so that it cannot return if the new owner later becomes a plain member.
            target->rights = 0;
            target->restrictedUntil = 0;
            target->restrictedPerms = 0;
            // The role and the chat's `ownerId` must change together: if either still named the
            // caller, ownsChat would go on treating them as an owner.
            me->role = "admin";
            me->rights = adminbits::kAllRights;
            chat->ownerId = target->userId;
            logAdminAction(*chat, caller.userId, "transfer", target->userId);
            announce(m_service, *chat, target->userId, "ownership");
            // Two records changed, so members get one event for each of the two users.
            announce(m_service, *chat, caller.userId, "ownership");
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Name and description are replaced together, so a client changing one must send the other
// unchanged. An empty description removes the old one.
ChatServiceImpl::Reactor *ChatServiceImpl::SetChatInfo(
    Context *ctx, const talvik::SetChatInfoRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SetChatInfo",
        [&] {
            if (auto s = checkField("name", req->name(), limits::kName); !s.ok())
                return s;
            return checkField("description", req->description(), limits::kDescription, false);
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat, adminbits::kChangeInfo); !s.ok())
                return s;
            chat->name = req->name();
            chat->description = req->description();
            // The log records the new name even when only the description differs.
            logAdminAction(*chat, caller.userId, "info_change", {}, req->name());
            announce(m_service, *chat, {}, "info");
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Sets the chat's public tag; an empty one removes it, which is why both the pattern and the
// search for duplicates are skipped then. The tag is stored with its capitals as given. Members
// are not sent an event.
ChatServiceImpl::Reactor *ChatServiceImpl::SetChatUsername(
    Context *ctx, const talvik::SetChatUsernameRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SetChatUsername",
        [&] {
            if (!req->username().empty() && !validTag(req->username()))
                return invalid("the tag must be 5 to 32 letters, digits or underscores, starting with a letter");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat, adminbits::kChangeInfo); !s.ok())
                return s;
            if (!req->username().empty() && !tagAvailable(state, req->username(), chat->id))
                return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "tag taken");
            chat->username = req->username();
            logAdminAction(*chat, caller.userId, "tag_change", {}, req->username());
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Stores only the path of an upload, not the picture itself, and an empty path removes the photo.
// Members get the same "info" event as for a new name.
ChatServiceImpl::Reactor *ChatServiceImpl::SetChatAvatar(
    Context *ctx, const talvik::SetChatAvatarRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SetChatAvatar",
        [&] {
            if (auto s = checkField("avatar_url", req->avatar_url(), limits::kId * 2, false); !s.ok())
                return s;
            if (!req->avatar_url().empty() && req->avatar_url().rfind("/media/", 0) != 0)
                return invalid("avatar_url must be a stored upload");
            // The prefix alone would let /media/../x through, so two dots in a row are refused
            // anywhere in the path, even inside a file name.
            if (req->avatar_url().find("..") != std::string::npos)
                return invalid("avatar_url must be a stored upload");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat, adminbits::kChangeInfo); !s.ok())
                return s;
            chat->avatarUrl = req->avatar_url();
            logAdminAction(*chat, caller.userId, "avatar_change", {});
            announce(m_service, *chat, {}, "info");
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Adds a list of accounts as plain members. An unknown account refuses the whole request before
// the first one is added, while people who are already members are passed over.
ChatServiceImpl::Reactor *ChatServiceImpl::AddMembers(
    Context *ctx, const talvik::AddMembersRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/AddMembers",
        [&] {
            if (req->user_ids_size() == 0)
                return invalid("user_ids is empty");
            if (std::size_t(req->user_ids_size()) > limits::kList)
                return invalid("user_ids holds more than 100 ids");
            for (const auto &id : req->user_ids()) {
                if (auto s = checkUser(id); !s.ok())
                    return s;
            }
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat); !s.ok())
                return s;
            const Member &me = *chat->member(caller.userId);
            // Two ways to be allowed: an admin's right to invite, or, in a group, the members'
            // permission to add. An admin without the right is kept off the second way, because
            // memberPermsOf would report all permissions for any admin. A member under an active
            // restriction may not add anyone, whatever the restriction still permits.
            const bool may = hasRight(*chat, me, adminbits::kInvite)
                || (chat->kind == "group" && !isAdmin(me)
                    && (memberPermsOf(*chat, me, Store::nowMs()) & adminbits::kAddMembers) != 0
                    && activeRestriction(me, Store::nowMs()) == 0);
            if (!may)
                return denied("not allowed to add members");
            // A separate pass before any change: a single loop could stop at an unknown id with
            // earlier people already added and announced.
            for (const auto &id : req->user_ids()) {
                if (!state.account(id))
                    return grpc::Status(grpc::StatusCode::NOT_FOUND, "user not found");
            }
            for (const auto &id : req->user_ids()) {
                // This also covers an id given twice in one request, since its second turn finds
                // the member just added.
                if (chat->member(id))
                    continue;
                std::erase(chat->banned, id); // an admin's add lifts a ban
                Member added = Member::of(id, "member");
                // Starts the reading position at the newest message: if that has number 41, the
                // newcomer starts at 41, and in an empty chat at 0.
                added.readSeq = chat->messages.empty() ? 0 : chat->messages.back().seq;
                chat->members.push_back(std::move(added));
                logAdminAction(*chat, caller.userId, "add", id);
                // Announced after the member is in the list, so the newcomer is told too. Three
                // new people mean three events.
                announce(m_service, *chat, id, "added");
            }
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Adds a link next to the existing ones, which stay valid. An end or a limit of 0 means none,
// matching what usableInvite tests.
ChatServiceImpl::Reactor *ChatServiceImpl::CreateInviteLink(
    Context *ctx, const talvik::CreateInviteLinkRequest *req, talvik::InviteLinkPb *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/CreateInviteLink",
        [&] {
            if (req->usage_limit() < 0 || req->usage_limit() > 100000)
                return invalid("usage_limit must be 0 to 100000");
            if (req->expires_at() < 0 || (req->expires_at() != 0 && req->expires_at() <= Store::nowMs()))
                return invalid("expires_at must be 0 or in the future");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat, adminbits::kInvite); !s.ok())
                return s;
            StoredInvite invite;
            invite.token = secrets::randomHex(12);
            invite.creatorId = caller.userId;
            invite.createdAt = Store::nowMs();
            invite.expiresAt = req->expires_at();
            invite.usageLimit = req->usage_limit();
            // The list takes a copy, so the local `invite` can still fill the response below.
            chat->invites.push_back(invite);
            // The log gets the usage limit and not the token, which other admins could otherwise
            // read there without the right to invite.
            logAdminAction(*chat, caller.userId, "link_create", {}, std::to_string(invite.usageLimit));
            inviteView(state, *chat, invite, *resp);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Gives the links in the order they were created, including revoked, expired and used-up ones; the
// client tells them apart by the fields of each. The tokens are part of the answer, hence the
// right to invite is required.
ChatServiceImpl::Reactor *ChatServiceImpl::ListInviteLinks(
    Context *ctx, const talvik::ChatIdRequest *req, talvik::InviteLinkList *resp)
{
    return answerAs(m_service, ctx, "ChatService/ListInviteLinks", [&](const Caller &caller, State &state) {
        StoredChat *chat = nullptr;
        if (auto s = findManagedChat(state, req->chat_id(), caller, chat, adminbits::kInvite); !s.ok())
            return s;
        for (const StoredInvite &invite : chat->invites)
            inviteView(state, *chat, invite, *resp->add_links());
        return grpc::Status::OK;
    });
}

ChatServiceImpl::Reactor *ChatServiceImpl::RevokeInviteLink(
    Context *ctx, const talvik::RevokeInviteLinkRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/RevokeInviteLink", [&] { return checkField("token", req->token(), limits::kId); },
        [&](const Caller &caller, State &state) {
            StoredChat *chat = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, chat, adminbits::kInvite); !s.ok())
                return s;
            const auto it = std::find_if(chat->invites.begin(), chat->invites.end(),
                [&](const StoredInvite &i) { return i.token == req->token(); });
            if (it == chat->invites.end())
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "invite not found");
            // Marked and not erased, so the link still appears in the list and chatOfInvite still
            // recognises its token as spent. Revoking it again succeeds and adds another log
            // entry.
            it->revoked = true;
            logAdminAction(*chat, caller.userId, "link_revoke", {});
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Shows a chat before joining it, without counting a use of the link. Callers without a session
// are answered first by previewPublicSignedOut; only when that returns nothing does the usual path
// for signed-in callers run.
ChatServiceImpl::Reactor *ChatServiceImpl::PreviewInvite(
    Context *ctx, const talvik::PreviewInviteRequest *req, talvik::InvitePreview *resp)
{
    const std::optional<grpc::Status> publicCard = previewPublicSignedOut(ctx, *req, *resp);
    if (publicCard) {
        // This path does not go through answerAs, so the reactor is taken and finished here.
        auto *reactor = ctx->DefaultReactor();
        finishCall(m_service, reactor, "ChatService/PreviewInvite", {}, *publicCard);
        return reactor;
    }
    return answerAs(
        m_service, ctx, "ChatService/PreviewInvite", [&] { return checkField("token", req->token(), limits::kId); },
        [&](const Caller &caller, State &state) {
            StoredInvite *invite = nullptr;
            StoredChat *chat = chatOfInvite(state, req->token(), invite);
            if (!chat)
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "invite not found");
            *resp->mutable_chat() = chatView(state, *chat, caller.userId);
            resp->set_member_count(int(chat->members.size()));
            resp->set_already_member(chat->member(caller.userId) != nullptr);
            return grpc::Status::OK;
        });
}

// No value means that the caller has a session and PreviewInvite should carry on; any status, good
// or bad, is the final answer. The lock is held until the return and so is released before
// answerAs starts.
std::optional<grpc::Status> ChatServiceImpl::previewPublicSignedOut(
    Context *ctx, const talvik::PreviewInviteRequest &req, talvik::InvitePreview &resp)
{
    // Without a session only the public card of a group or channel by its tag is shown (the preview of a
    // public link before signing in); invite links and ids stay for signed-in callers.
    const std::lock_guard lock(m_service.store().mutex());
    if (m_service.callerLocked(ctx))
        return std::nullopt;
    if (grpc::Status refused = checkField("token", req.token(), limits::kId); !refused.ok())
        return refused;
    State &state = m_service.store().state();
    for (StoredChat &chat : state.chats) {
        // Only tags are compared, so a group or channel without one cannot be seen here even by
        // its exact id.
        if (chat.kind.empty() || chat.username.empty() || foldCase(chat.username) != foldCase(req.token()))
            continue;
        *resp.mutable_chat() = chatView(state, chat, {});
        resp.set_member_count(int(chat.members.size()));
        resp.set_already_member(false);
        return grpc::Status::OK;
    }
    // Unknown tags, ids and working invite tokens all get this one answer, so it does not reveal
    // which of them exist.
    return unauthenticated();
}

// Makes the caller a plain member through an invite or a public id or tag. Someone already in the
// chat gets it back with `already_exists` set, and no use is counted or logged for them.
ChatServiceImpl::Reactor *ChatServiceImpl::JoinByInvite(
    Context *ctx, const talvik::JoinByInviteRequest *req, talvik::CreateChatResponse *resp)
{
    return answerAs(
        m_service, ctx, "ChatService/JoinByInvite", [&] { return checkField("token", req->token(), limits::kId); },
        [&](const Caller &caller, State &state) {
            StoredInvite *invite = nullptr;
            StoredChat *chat = chatOfInvite(state, req->token(), invite);
            if (!chat)
                return grpc::Status(grpc::StatusCode::NOT_FOUND, "invite not found");
            resp->set_already_exists(chat->member(caller.userId) != nullptr);
            if (!resp->already_exists()) {
                // A ban holds for links and public chats alike; it has to be lifted by UnbanMember
                // or by an admin adding the user.
                if (std::find(chat->banned.begin(), chat->banned.end(), caller.userId) != chat->banned.end())
                    return denied("banned in this chat");
                Member joined = Member::of(caller.userId, "member");
                joined.readSeq = chat->messages.empty() ? 0 : chat->messages.back().seq;
                chat->members.push_back(std::move(joined));
                // Null for a public chat, where there is nothing to count. For a link with a limit
                // of 1 this raises `uses` from 0 to 1, and the next caller finds it used up.
                if (invite)
                    ++invite->uses;
                logAdminAction(*chat, caller.userId, "join", caller.userId, invite ? "link" : "public");
                announce(m_service, *chat, caller.userId, "added");
                m_service.store().changed();
            }
            *resp->mutable_chat() = chatView(state, *chat, caller.userId);
            return grpc::Status::OK;
        });
}

// Open to the owner and to admins with any set of rights, even none, because the role is tested
// and no single right.
ChatServiceImpl::Reactor *ChatServiceImpl::GetRecentActions(
    Context *ctx, const talvik::ChatIdRequest *req, talvik::RecentActionsResponse *resp)
{
    return answerAs(m_service, ctx, "ChatService/GetRecentActions", [&](const Caller &caller, State &state) {
        StoredChat *chat = nullptr;
        if (auto s = findManagedChat(state, req->chat_id(), caller, chat); !s.ok())
            return s;
        if (!isAdmin(*chat->member(caller.userId)))
            return denied("only admins see the recent actions");
        // Names are looked up when the log is read, so old entries show an account's present name.
        // Without an account the bare id is shown.
        auto nameOf = [&](const std::string &id) {
            const Account *a = state.account(id);
            return a ? a->name : id;
        };
        // The log grows at its end, so walking it backwards puts the newest action first.
        for (auto it = chat->actions.rbegin(); it != chat->actions.rend(); ++it) {
            auto *out = resp->add_actions();
            out->set_actor(nameOf(it->actorId));
            out->set_action(it->action);
            out->set_target(it->targetId.empty() ? std::string() : nameOf(it->targetId));
            out->set_detail(it->detail);
            out->set_at(it->at);
        }
        return grpc::Status::OK;
    });
}

// Links a channel with a group, each storing the other's id, or unlinks it when `group_id` is
// empty. The caller needs the right to change info on both sides, as both records are written.
ChatServiceImpl::Reactor *ChatServiceImpl::SetDiscussionGroup(
    Context *ctx, const talvik::SetDiscussionGroupRequest *req, talvik::Empty *)
{
    return answerAs(
        m_service, ctx, "ChatService/SetDiscussionGroup",
        [&] { return checkField("group_id", req->group_id(), limits::kId, false); },
        [&](const Caller &caller, State &state) {
            StoredChat *channel = nullptr;
            if (auto s = findManagedChat(state, req->chat_id(), caller, channel); !s.ok())
                return s;
            // Tested before the right, so a group given by mistake is reported as such and not as
            // a refusal.
            if (channel->kind != "channel")
                return invalid("only a channel has a discussion group");
            if (!hasRight(*channel, *channel->member(caller.userId), adminbits::kChangeInfo))
                return denied("not allowed");
            StoredChat *group = nullptr;
            if (!req->group_id().empty()) {
                if (auto s = findManagedChat(state, req->group_id(), caller, group); !s.ok())
                    return s;
                if (group->kind != "group")
                    return invalid("the discussion must be a group");
                if (!hasRight(*group, *group->member(caller.userId), adminbits::kChangeInfo))
                    return denied("not allowed in the group");
            }
            // Releases the former group only if it still points back to this channel; one linked
            // elsewhere since then keeps its link. Moving channel C from G1 to G2 clears G1, then
            // C names G2 and G2 names C. Choosing the same group again clears it here and sets it
            // again below.
            if (StoredChat *old = state.chat(channel->linkedChatId); old && old->linkedChatId == channel->id)
                old->linkedChatId.clear();
            channel->linkedChatId = group ? group->id : std::string();
            if (group)
                group->linkedChatId = channel->id;
            logAdminAction(*channel, caller.userId, "discussion", {}, channel->linkedChatId);
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

// Empties the history for all members at once. Uses findChat because direct chats are allowed too,
// and there either member may do it.
ChatServiceImpl::Reactor *ChatServiceImpl::ClearHistory(
    Context *ctx, const talvik::ClearHistoryRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "ChatService/ClearHistory", [&](const Caller &caller, State &state) {
        StoredChat *chat = nullptr;
        if (auto s = findChat(state, req->chat_id(), caller, chat); !s.ok())
            return s;
        // The history is shared: in a group or channel only who may delete others' messages clears it.
        if (!chat->kind.empty() && !hasRight(*chat, *chat->member(caller.userId), adminbits::kDeleteOthers))
            return denied("not allowed");
        chat->messages.clear();
        // Has to be read before the id is cleared on the next line; it decides whether members are
        // told to drop the pin.
        const bool hadPin = !chat->pinnedMessageId.empty();
        chat->pinnedMessageId.clear();
        ++chat->rewrites; // noting no message makes the journal write the whole history
        chat->touched.clear();
        // A direct chat keeps no log here, and GetRecentActions would refuse to show one.
        if (!chat->kind.empty())
            logAdminAction(*chat, caller.userId, "clear_history", {});
        announce(m_service, *chat, {}, "cleared");
        // The pinned message is gone with the rest, so clients get an event of its own type for
        // the pin, but only if there was one.
        if (hadPin) {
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

} // namespace localservice
