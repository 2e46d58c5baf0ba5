/*
 * Maps the answers to chat, administration and guild operations from generated wire messages to
 * model records. The functions copy field by field, decode text through wireText and leave
 * messages, chats and guilds to WireMapping, so these parts read the same wherever they arrive.
 * They hold no state of their own and report no errors; two of them return nothing when the wire
 * object lacks the fields that make it useful.
 */
#include "services/mapping/OperationMapping.h"

#include "services/mapping/WireMapping.h"

namespace services {

model::UserResult userFromWire(const wire::UserResult &u)
{
    model::UserResult user;
    user.id = wireText(u.id());
    user.name = wireText(u.name());
    user.avatar = wireText(u.avatar());
    user.initials = wireText(u.initials());
    user.username = wireText(u.username());
    user.bio = wireText(u.bio());
    user.avatarUrl = wireText(u.avatar_url());
    user.bannerUrl = wireText(u.banner_url());
    user.collectible = u.collectible();
    user.banner = wireText(u.banner());
    user.verified = u.verified();
    // The count is known, so the list is allocated once instead of growing as it is filled.
    user.usernames.reserve(u.usernames_size());
    for (const std::string &name : u.usernames())
        user.usernames.push_back(wireText(name));
    user.emojiStatus = wireText(u.emoji_status());
    user.profileMusic = wireText(u.profile_music());
    return user;
}

// Messages keep the order of the wire. Nothing is sorted here, so the oldest-first rule of
// HistoryPage rests on the sender.
HistoryPage pageFromWire(const wire::MessageList &list)
{
    HistoryPage page;
    page.messages.reserve(std::size_t(list.messages_size()));
    for (const wire::Message &m : list.messages())
        page.messages.push_back(messageFromWire(m));
    page.hasMore = list.has_more();
    return page;
}

model::GroupResult groupResultFromWire(const wire::GroupResult &g)
{
    // The values are matched by position and must follow the member order of GroupResult; two
    // swapped texts would still compile.
    return model::GroupResult{wireText(g.id()), wireText(g.name()), wireText(g.username()), wireText(g.av()),
        wireText(g.txt()), wireText(g.avatar_url()), g.members(), g.channel()};
}

model::SuggestionPost suggestionFromWire(const wire::SuggestionPost &s)
{
    return model::SuggestionPost{wireText(s.id()), wireText(s.author_name()), wireText(s.text())};
}

TranslationResult translationFromWire(const wire::TranslateResponse &response)
{
    // ok is true because an answer has arrived, even if its text is empty; a default-built result
    // says false.
    return TranslationResult{wireText(response.translated_text()), wireText(response.detected_source_lang()), true};
}

std::optional<model::LinkPreview> linkPreviewFromWire(const wire::LinkPreview &p)
{
    // An address, site name or slug is not enough: a preview with only its url set gives nothing.
    if (p.title().empty() && p.description().empty() && p.image_url().empty())
        return std::nullopt;
    model::LinkPreview preview;
    preview.url = wireText(p.url());
    preview.title = wireText(p.title());
    preview.description = wireText(p.description());
    preview.imageUrl = wireText(p.image_url());
    preview.siteName = wireText(p.site_name());
    preview.kind = p.kind().empty() ? QStringLiteral("web") : wireText(p.kind());
    preview.slug = wireText(p.slug());
    return preview;
}

std::optional<DiscussionInfo> discussionFromWire(const wire::DiscussionInfo &d)
{
    // The group id decides alone, so a comment count or avatars that come without it are dropped.
    if (d.group_id().empty())
        return std::nullopt;
    DiscussionInfo info;
    info.groupId = wireText(d.group_id());
    info.rootMessageId = wireText(d.root_message_id());
    info.commentCount = d.comment_count();
    for (const std::string &avatar : d.recent_avatars())
        info.recentAvatars.push_back(wireText(avatar));
    return info;
}

model::ChatMember memberFromWire(const wire::ChatMember &m)
{
    model::ChatMember member;
    member.id = wireText(m.id());
    member.name = wireText(m.name());
    member.avatar = wireText(m.avatar());
    member.initials = wireText(m.initials());
    member.avatarUrl = wireText(m.avatar_url());
    member.username = wireText(m.username());
    member.role = wireText(m.role());
    // Without an admin part the three fields keep the defaults of ChatMember. The restriction and
    // permissions below are copied for every role.
    if (m.has_admin()) {
        member.adminRights = m.admin().rights();
        member.adminTitle = wireText(m.admin().title());
        member.adminAnon = m.admin().anon();
    }
    member.restrictedUntil = m.restricted_until();
    member.perms = m.perms();
    return member;
}

// Numbers and flags are passed on exactly as received; no range or default is applied, so readers
// have to interpret them.
model::ChatAdminState adminStateFromWire(const wire::ChatAdminState &s)
{
    model::ChatAdminState state;
    state.kind = wireText(s.kind());
    state.ownerId = wireText(s.owner_id());
    state.myRole = wireText(s.my_role());
    state.myRights = s.my_rights();
    state.defaultPerms = s.default_perms();
    state.myRestrictedUntil = s.my_restricted_until();
    state.slowmodeSeconds = s.slowmode_seconds();
    state.autodeleteDays = s.autodelete_days();
    state.historyVisible = s.history_visible();
    state.membersHidden = s.members_hidden();
    return state;
}

model::AdminActionEntry adminActionFromWire(const wire::AdminActionPb &a)
{
    return model::AdminActionEntry{wireText(a.actor()), wireText(a.action()), wireText(a.target()), a.at()};
}

model::InvitePreview invitePreviewFromWire(const wire::InvitePreview &p)
{
    // chatFromWire does the chat, so its preview already has any encrypted part replaced by the
    // placeholder.
    return model::InvitePreview{chatFromWire(p.chat()), p.member_count(), p.already_member()};
}

model::GuildBan guildBanFromWire(const wire::GuildBan &b)
{
    // All four values are texts, so the compiler cannot catch a wrong order here or in
    // auditEntryFromWire.
    return model::GuildBan{wireText(b.user_id()), wireText(b.name()), wireText(b.avatar_url()), wireText(b.reason())};
}

model::AuditEntry auditEntryFromWire(const wire::AuditEntry &e)
{
    return model::AuditEntry{wireText(e.actor()), wireText(e.action()), wireText(e.target()), wireText(e.detail())};
}

model::GuildInvitePreview guildInvitePreviewFromWire(const wire::GuildInvitePreview &p)
{
    // Membership travels beside the guild on the wire, not inside it.
    return model::GuildInvitePreview{guildFromWire(p.guild()), p.already_member()};
}

model::VoiceJoin voiceJoinFromWire(const wire::JoinVoiceResponse &j)
{
    // An empty url or token is not treated as a failure; configured is handed on for the caller to
    // judge.
    return model::VoiceJoin{wireText(j.url()), wireText(j.token()), j.configured()};
}

} // namespace services
