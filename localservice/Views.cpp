/*
 * Builds the protobuf messages that describe stored accounts, chats and messages, shaped for the
 * user who is looking. chatView and messageView take the viewer's id and derive from it what
 * differs per person: own messages, own reactions, unread count, permissions and, in a direct
 * chat, whose name it carries. Sender names are looked up in the state by id on each call, so a
 * renamed account shows its new name on old messages too. The code takes no lock itself, so the
 * caller holds the Store's mutex around a call that is given the State.
 */
#include "localservice/Views.h"

#include "localservice/AdminRules.h"
#include "localservice/ChatServiceNotes.h"
#include "localservice/Limits.h"
#include "localservice/MediaParts.h"
#include "localservice/Store.h"

#include <algorithm>
#include <ctime>

namespace localservice {

namespace {

// The fixed text stands in when no account has this id, so a message whose author is gone still
// gets a sender.
std::string displayName(State &state, const std::string &userId)
{
    const Account *account = state.account(userId);
    return account ? account->name : std::string("Удалённый аккаунт");
}

// The first UTF-8 character of a text.
std::string firstChar(const std::string &text)
{
    if (text.empty())
        return {};
    const unsigned char c = static_cast<unsigned char>(text[0]);
    // The lead byte gives the length: below 0x80 one byte, 110xxxxx two, 1110xxxx three, the rest
    // four. A Cyrillic "А" starts with 0xD0, and 0xD0 >> 5 is 6, so two bytes are taken. A text
    // that ends inside its first character gives just the bytes it has.
    std::size_t size = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    return text.substr(0, std::min(size, text.size()));
}

// The pointer leads into the chat's own list, so it must not be kept across a change of that list.
const StoredMessage *lastMessage(const StoredChat &chat)
{
    return chat.messages.empty() ? nullptr : &chat.messages.back();
}

} // namespace

std::string clockText(std::int64_t unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    // UTC whatever zone the machine is set to, with the date dropped: 3661 gives "01:01". gmtime_r
    // fills the local struct, where gmtime would share one buffer between threads.
    gmtime_r(&t, &tm);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", tm.tm_hour, tm.tm_min);
    return text;
}

std::string initialsOf(const std::string &name)
{
    std::string out = firstChar(name);
    // Only the first space counts: "Anna Maria Berg" gives "AM". A single word gives one initial,
    // and so does a name that ends at that space, since firstChar of an empty text is empty.
    if (const auto space = name.find(' '); space != std::string::npos)
        out += firstChar(name.substr(space + 1));
    return out;
}

std::string reactionRoster(State &state, const StoredMessage &message)
{
    std::string roster;
    for (const auto &r : message.reactions) {
        // The record separator goes before each record but the first, so nothing trails at the
        // end. Two reactors Anna and Boris on one emoji give emoji, U+001F, "Anna", U+001F,
        // "Boris".
        if (!roster.empty())
            roster += "\x1e";
        roster += r.emoji;
        for (const auto &userId : r.userIds)
            roster += "\x1f" + displayName(state, userId);
    }
    return roster;
}

namespace {

// The comments on a channel post: the messages of its discussion group answering the post's copy there.
int postComments(State &state, const StoredChat &channel, const StoredMessage &post)
{
    const StoredChat *group = channel.linkedChatId.empty() ? nullptr : state.chat(channel.linkedChatId);
    if (!group)
        return 0;
    std::string rootId;
    // The copy must match both the post's id and the channel it was forwarded from. The loop runs
    // to the end, so among several copies the last one is taken.
    for (const auto &m : group->messages)
        if (m.discussionPostId == post.id && m.forwardFromId == channel.id)
            rootId = m.id;
    // Without this return an empty rootId would equal the empty threadRootId of ordinary messages,
    // and they would all count as comments.
    if (rootId.empty())
        return 0;
    return int(std::count_if(group->messages.begin(), group->messages.end(),
        [&](const StoredMessage &m) { return m.threadRootId == rootId; }));
}

} // namespace

talvik::Message messageView(State &state, const StoredChat &chat, const StoredMessage &m, const std::string &viewerId)
{
    talvik::Message out;
    out.set_id(m.id);
    out.set_seq(m.seq);
    // Goes by the author even in a channel, where the name shown further down is the channel's.
    out.set_out(m.senderId == viewerId);
    out.set_text(m.text);
    out.set_time(clockText(m.timeUnix));
    out.set_time_unix(m.timeUnix);
    out.set_edited(m.edited);
    out.set_sender_id(m.senderId);
    if (!m.threadRootId.empty())
        out.set_thread_root_id(m.threadRootId);
    // The count walks the whole linked group for each post, so it is done for channels only. Zero
    // leaves the field unset.
    if (chat.kind == "channel")
        if (const int comments = postComments(state, chat, m); comments > 0)
            out.set_comment_count(comments);
    // Channel posts speak for the channel, everything else for its author.
    out.set_sender(chat.kind == "channel" ? chat.name : displayName(state, m.senderId));
    if (!m.sticker.empty())
        out.set_sticker(m.sticker);
    addNoteView(m, out);
    // The quote is the name and text stored with the message. The answered message is not looked
    // up, so the quote does not depend on it still being there.
    if (!m.replyMsgId.empty()) {
        auto *reply = out.mutable_reply();
        reply->set_msg_id(m.replyMsgId);
        reply->set_name(m.replyName);
        reply->set_text(m.replyText);
    }
    // Either field is enough to mark the message as forwarded, so an origin known only by name or
    // only by id is kept.
    if (!m.forwardFromName.empty() || !m.forwardFromId.empty()) {
        out.mutable_forwarded()->set_from_name(m.forwardFromName);
        out.mutable_forwarded()->set_from_id(m.forwardFromId);
    }
    applyParts(state, out, m, viewerId);
    for (const auto &r : m.reactions) {
        auto *react = out.add_reacts();
        react->set_e(r.emoji);
        react->set_n(int(r.userIds.size()));
        // The viewer's own reaction is found by searching the reactor ids, so the same message
        // gives different views to different users.
        react->set_me(std::find(r.userIds.begin(), r.userIds.end(), viewerId) != r.userIds.end());
    }
    return out;
}

namespace {

// A preview's first bytes, cut at a character's start: the list shows one line of it.
std::string clipped(const std::string &text)
{
    if (text.size() <= limits::kPreviewBytes)
        return text;
    std::size_t end = limits::kPreviewBytes;
    // Bytes of the form 10xxxxxx continue a character. If the limit falls on the second byte of a
    // two-byte letter, end moves back one and the whole letter is dropped. text[end] exists
    // because the text is longer than the limit here.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80)
        --end;
    return text.substr(0, end);
}

} // namespace

talvik::Chat chatView(State &state, const StoredChat &chat, const std::string &viewerId)
{
    talvik::Chat out;
    out.set_id(chat.id);
    out.set_kind(chat.kind);
    out.set_owner_id(chat.ownerId);
    out.set_description(chat.description);
    out.set_member_count(int(chat.members.size()));
    out.set_group(chat.kind == "group");
    out.set_time_unix(chat.createdAt);
    const Member *me = chat.member(viewerId);
    if (chat.kind.empty()) {
        // A direct chat shows the other person (or oneself in the saved-messages chat).
        std::string peerId = viewerId;
        // When the viewer is the only member, peerId keeps its starting value, which makes the
        // chat show the viewer's own account.
        for (const auto &m : chat.members) {
            if (m.userId != viewerId)
                peerId = m.userId;
        }
        const Account *peer = state.account(peerId);
        out.set_peer_id(peerId);
        out.set_name(peer ? peer->name : std::string("Удалённый аккаунт"));
        out.set_av(peer ? peer->avatar : std::string());
        out.set_txt(peer ? peer->initials : std::string());
        out.set_username(peer ? peer->username : std::string());
        out.set_avatar_url(peer ? peer->avatarUrl : std::string());
        out.set_emoji_status(peer ? emojiStatusOf(*peer) : std::string());
        out.set_verified(peer && peer->verifiedMark);
        if (const Member *peerMember = chat.member(peerId))
            out.set_peer_read_seq(peerMember->readSeq);
        // The saved-messages chat never shows as online, though its peer is the viewer.
        out.set_online(peerId != viewerId && state.online.contains(peerId));
    } else {
        out.set_name(chat.name);
        out.set_av(chat.avatar);
        out.set_txt(initialsOf(chat.name));
        out.set_username(chat.username);
        out.set_avatar_url(chat.avatarUrl);
        out.set_linked_chat_id(chat.linkedChatId);
        out.set_sign_messages(chat.signMessages);
        out.set_calls_disabled(chat.callsDisabled);
        if (chat.kind == "group") {
            out.set_online_count(int(std::count_if(chat.members.begin(), chat.members.end(),
                [&](const Member &m) { return state.online.contains(m.userId); })));
        }
    }
    if (const StoredMessage *last = lastMessage(chat)) {
        // The first that applies wins: the note's preview, the sticker label for a message without
        // text, the preview of its parts, then the text itself.
        const std::string preview = !notePreview(*last).empty() ? notePreview(*last)
            : last->text.empty() && !last->sticker.empty()      ? std::string("Стикер")
            : last->text.empty()                                ? partsPreview(*last)
                                                                : last->text;
        // The viewer's own last message reads as the client's own line does ("Ты: "), call entries aside.
        const bool own = last->senderId == viewerId && !preview.empty() && preview.rfind("📞", 0) != 0;
        // The prefix is added before clipping, so its six bytes count towards the limit.
        out.set_prev(clipped(own ? "Ты: " + preview : preview));
        out.set_time(clockText(last->timeUnix));
        out.set_time_unix(last->timeUnix);
    }
    // A viewer who is not a member gets none of these fields, so they stay at their protobuf
    // defaults.
    if (me) {
        int unread = 0;
        // Walks back from the newest message and stops at the first one already read, which relies
        // on messages being in rising seq order. With readSeq 5 and messages 4 to 8, of which 7 is
        // the viewer's own, it counts 8 and 6 and gives 2.
        for (auto it = chat.messages.rbegin(); it != chat.messages.rend() && it->seq > me->readSeq; ++it) {
            if (it->senderId != viewerId)
                ++unread;
        }
        // A chat marked unread by hand shows at least 1, while a real count of 3 stays 3.
        out.set_unread(me->unreadMark ? std::max(unread, 1) : unread);
        out.set_pin(me->pin);
        out.set_mute(me->mute);
        out.set_archived(me->archived);
        out.set_draft(me->draft);
        const bool admin = me->role == "owner" || me->role == "admin";
        // Owners and admins get every bit of the mask and direct chats a fixed one. For other
        // members it is worked out against the current time, so the result can change without the
        // chat changing.
        out.set_my_perms(admin ? 0xffff : (chat.kind.empty() ? 0xff : memberPermsOf(chat, *me, Store::nowMs())));
    }
    if (!chat.pinnedMessageId.empty()) {
        out.set_pinned_message_id(chat.pinnedMessageId);
        // If no message has the pinned id, the id is still sent but without the name and text.
        for (const auto &m : chat.messages) {
            if (m.id == chat.pinnedMessageId) {
                out.mutable_pinned()->set_msg_id(m.id);
                out.mutable_pinned()->set_text(clipped(m.text));
                out.mutable_pinned()->set_name(displayName(state, m.senderId));
            }
        }
    }
    return out;
}

talvik::AuthUser userView(const Account &a)
{
    talvik::AuthUser out;
    out.set_id(a.id);
    out.set_name(a.name);
    out.set_email(a.email);
    out.set_avatar(a.avatar);
    out.set_initials(a.initials);
    // Tells only whether a secret is set; the secret itself stays out of the message.
    out.set_totp_enabled(!a.totpSecret.empty());
    out.set_is_admin(a.staffAdmin);
    out.set_bio(a.bio);
    out.set_username(a.username);
    out.set_avatar_url(a.avatarUrl);
    out.set_banner_url(a.bannerUrl);
    out.set_banner(a.banner);
    out.set_profile_accent(a.accent);
    if (!a.username.empty())
        out.add_usernames(a.username);
    out.set_staff_mask(a.staffMask);
    out.set_verified(a.verifiedMark);
    out.set_write_until(a.writeUntilMs);
    out.set_ban_until(a.banUntilMs);
    return out;
}

// The form for showing an account to others: unlike userView it leaves out the email, the TOTP
// flag, the staff rights and the write and ban times. A new private field belongs in userView
// only.
talvik::UserResult userResult(const Account &a)
{
    talvik::UserResult out;
    out.set_id(a.id);
    out.set_name(a.name);
    out.set_avatar(a.avatar);
    out.set_initials(a.initials);
    out.set_username(a.username);
    out.set_bio(a.bio);
    out.set_avatar_url(a.avatarUrl);
    out.set_banner(a.banner);
    out.set_banner_url(a.bannerUrl);
    out.set_verified(a.verifiedMark);
    out.set_emoji_status(emojiStatusOf(a));
    out.set_profile_music(profileMusicOf(a));
    if (!a.username.empty())
        out.add_usernames(a.username);
    return out;
}

} // namespace localservice
