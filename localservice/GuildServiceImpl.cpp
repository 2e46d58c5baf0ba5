// Guilds of the local service. Channels are chats with "gch_" ids whose members are the guild's members;
// their messages travel through the chat methods, which ask `guildMayPost` before a send.
#include "localservice/GuildServiceImpl.h"

#include "localservice/ChatRules.h"
#include "localservice/Limits.h"
#include "localservice/LocalService.h"
#include "localservice/Secrets.h"
#include "localservice/State.h"
#include "localservice/Store.h"
#include "localservice/Views.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace localservice {

namespace {

grpc::Status denied(const std::string &why = "not allowed")
{
    return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, why);
}

grpc::Status notFound(const std::string &what = "guild not found")
{
    return grpc::Status(grpc::StatusCode::NOT_FOUND, what);
}

grpc::Status badName(const std::string &name)
{
    if (name.empty())
        return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "name must not be empty");
    return checkField("name", name, limits::kName);
}

// The guild of a request when the caller is a member; another guild answers like an unknown one. With
// `bit`, the caller must also hold that right.
grpc::Status findGuild(
    State &state, const std::string &guildId, const Caller &caller, StoredGuild *&guild, std::int64_t bit = 0)
{
    guild = state.guild(guildId);
    if (!guild || !guild->member(caller.userId))
        return notFound();
    if (bit != 0 && !guild->can(caller.userId, bit))
        return denied();
    return grpc::Status::OK;
}

// The highest role position of a member (the owner stands above every role).
std::int32_t topPosition(const StoredGuild &guild, const std::string &userId)
{
    if (userId == guild.ownerId)
        return std::numeric_limits<std::int32_t>::max();
    std::int32_t top = 0;
    if (const GuildMemberRecord *m = guild.member(userId)) {
        for (const auto &r : guild.roles)
            if (std::find(m->roleIds.begin(), m->roleIds.end(), r.id) != m->roleIds.end())
                top = std::max(top, r.position);
    }
    return top;
}

// Acting on another member needs the right and a higher place than theirs; never on oneself or the owner.
grpc::Status checkTarget(const StoredGuild &guild, const Caller &caller, const std::string &userId, std::int64_t bit)
{
    if (!guild.can(caller.userId, bit))
        return denied();
    if (!guild.member(userId))
        return notFound("member not found");
    if (userId == caller.userId || userId == guild.ownerId)
        return denied("not allowed on this member");
    if (topPosition(guild, userId) >= topPosition(guild, caller.userId))
        return denied("the member stands above you");
    return grpc::Status::OK;
}

std::string nameOf(State &state, const std::string &userId)
{
    const Account *a = state.account(userId);
    return a ? a->name : std::string("Удалённый аккаунт");
}

talvik::Guild guildView(const StoredGuild &g, const std::string &viewerId)
{
    talvik::Guild out;
    out.set_id(g.id);
    out.set_name(g.name);
    out.set_icon_url(g.iconUrl);
    out.set_banner_url(g.bannerUrl);
    out.set_description(g.description);
    out.set_owner_id(g.ownerId);
    out.set_username(g.username);
    out.set_system_channel_id(g.systemChannelId);
    out.set_accent(g.accent);
    out.set_created_at(g.createdAt);
    out.set_member_count(int(g.members.size()));
    out.set_i_am_owner(g.ownerId == viewerId);
    if (const GuildMemberRecord *m = g.member(viewerId)) {
        out.set_my_nick(m->nick);
        for (const auto &r : m->roleIds)
            out.add_my_role_ids(r);
    }
    return out;
}

talvik::Chat channelView(State &state, const StoredGuild &g, const GuildChannelRecord &rec, const std::string &viewerId)
{
    const StoredChat *chat = state.chat(rec.id);
    talvik::Chat out = chat ? chatView(state, *chat, viewerId) : talvik::Chat();
    out.set_id(rec.id);
    out.set_kind(rec.kind);
    out.set_group(false);
    out.set_guild_id(g.id);
    out.set_parent_id(rec.parentId);
    out.set_position(rec.position);
    out.set_member_count(int(g.members.size()));
    out.set_my_perms(g.permsOf(viewerId));
    int mentions = 0;
    const Account *me = state.account(viewerId);
    if (chat && me && !me->username.empty()) {
        const Member *mine = chat->member(viewerId);
        const std::int64_t readSeq = mine ? mine->readSeq : 0;
        const std::string tag = "@" + me->username;
        for (auto it = chat->messages.rbegin(); it != chat->messages.rend() && it->seq > readSeq; ++it)
            if (it->senderId != viewerId && it->text.find(tag) != std::string::npos)
                ++mentions;
    }
    out.set_mention_count(mentions);
    return out;
}

void snapshotView(State &state, const StoredGuild &g, const std::string &viewerId, talvik::GuildResponse &out)
{
    *out.mutable_guild() = guildView(g, viewerId);
    for (const auto &c : g.categories) {
        auto *cat = out.add_categories();
        cat->set_id(c.id);
        cat->set_name(c.name);
        cat->set_position(c.position);
    }
    std::vector<const GuildChannelRecord *> channels;
    for (const auto &c : g.channels)
        channels.push_back(&c);
    std::stable_sort(channels.begin(), channels.end(), [](auto *a, auto *b) { return a->position < b->position; });
    for (const auto *c : channels)
        *out.add_channels() = channelView(state, g, *c, viewerId);
    for (const auto &r : g.roles) {
        auto *role = out.add_roles();
        role->set_id(r.id);
        role->set_guild_id(g.id);
        role->set_name(r.name);
        role->set_color(r.color);
        role->set_hoist(r.hoist);
        role->set_mentionable(r.mentionable);
        role->set_perms(r.perms);
        role->set_position(r.position);
    }
}

talvik::Role roleView(const StoredGuild &g, const GuildRoleRecord &r)
{
    talvik::Role role;
    role.set_id(r.id);
    role.set_guild_id(g.id);
    role.set_name(r.name);
    role.set_color(r.color);
    role.set_hoist(r.hoist);
    role.set_mentionable(r.mentionable);
    role.set_perms(r.perms);
    role.set_position(r.position);
    return role;
}

// A "guild" event to every member (and to `also`, members that just left), once the change is durable.
void announce(
    LocalService &service, const StoredGuild &g, const std::string &event, const std::vector<std::string> &also = {})
{
    std::vector<Hub::Delivery> deliveries;
    auto add = [&](const std::string &userId, const std::string &word) {
        talvik::Envelope e;
        e.set_type("guild");
        e.set_guild_id(g.id);
        e.set_guild_event(word);
        deliveries.push_back({userId, std::move(e), {}});
    };
    for (const auto &m : g.members)
        add(m.userId, event);
    for (const auto &u : also)
        add(u, "left");
    service.publishLocked(std::move(deliveries));
}

StoredChat makeChannelChat(
    const std::string &id, const std::string &kind, const std::string &name, const StoredGuild &g)
{
    StoredChat chat;
    chat.id = id;
    chat.kind = kind;
    chat.name = name;
    chat.ownerId = g.ownerId;
    chat.createdAt = Store::nowSeconds();
    for (const auto &m : g.members)
        chat.members.push_back(Member::of(m.userId, m.userId == g.ownerId ? "owner" : "member"));
    return chat;
}

GuildChannelRecord &addChannel(
    State &state, StoredGuild &g, const std::string &name, const std::string &kind, const std::string &parentId)
{
    const std::string id = "gch_" + state.newId("");
    std::int32_t position = 0;
    for (const auto &c : g.channels)
        position = std::max(position, c.position + 1);
    g.channels.push_back({id, kind, parentId, position});
    state.chats.push_back(makeChannelChat(id, kind, name, g));
    return g.channels.back();
}

void dropMember(State &state, StoredGuild &g, const std::string &userId)
{
    std::erase_if(g.members, [&](const GuildMemberRecord &m) { return m.userId == userId; });
    for (const auto &c : g.channels)
        if (StoredChat *chat = state.chat(c.id))
            std::erase_if(chat->members, [&](const Member &m) { return m.userId == userId; });
}

void dropGuild(State &state, const std::string &guildId)
{
    if (StoredGuild *g = state.guild(guildId)) {
        for (const auto &c : g->channels)
            std::erase_if(state.chats, [&](const StoredChat &chat) { return chat.id == c.id; });
    }
    std::erase_if(state.guilds, [&](const StoredGuild &g) { return g.id == guildId; });
}

bool validSlug(const std::string &slug)
{
    if (slug.size() < 3 || slug.size() > 64)
        return false;
    return std::all_of(slug.begin(), slug.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// The guild a slug leads to: a live invite, or the guild's public tag.
StoredGuild *guildBySlug(State &state, const std::string &slug, GuildInviteRecord **invite)
{
    *invite = nullptr;
    const std::int64_t now = Store::nowMs();
    for (auto &g : state.guilds) {
        for (auto &i : g.invites) {
            if (i.slug != slug)
                continue;
            if ((i.expiresAt != 0 && i.expiresAt <= now) || (i.usageLimit != 0 && i.uses >= i.usageLimit))
                return nullptr;
            *invite = &i;
            return &g;
        }
        if (!g.username.empty() && foldCase(g.username) == foldCase(slug))
            return &g;
    }
    return nullptr;
}

} // namespace

StoredGuild *State::guild(const std::string &id)
{
    const auto it = std::find_if(guilds.begin(), guilds.end(), [&](const StoredGuild &g) { return g.id == id; });
    return it == guilds.end() ? nullptr : &*it;
}

StoredGuild *guildOfChannel(State &state, const std::string &channelId)
{
    for (auto &g : state.guilds)
        if (g.channel(channelId))
            return &g;
    return nullptr;
}

grpc::Status guildMayPost(State &state, const StoredChat &channel, const std::string &userId, std::int64_t nowMs)
{
    const StoredGuild *g = guildOfChannel(state, channel.id);
    if (!g)
        return grpc::Status::OK;
    const std::int64_t perms = g->permsOf(userId);
    if (const GuildMemberRecord *m = g->member(userId); m && m->timeoutUntil > nowMs && userId != g->ownerId)
        return denied("you are timed out");
    if (channel.kind == "guild_voice")
        return denied("a voice channel takes no messages");
    const std::int64_t bit = channel.kind == "guild_news" ? guildbits::kManageMessages : guildbits::kSendMessages;
    if (!(perms & bit))
        return denied("writing is not allowed in this channel");
    return grpc::Status::OK;
}

void addGuildMember(State &state, StoredGuild &g, const std::string &userId)
{
    if (g.member(userId))
        return;
    g.members.push_back({userId, {}, {}, Store::nowMs(), 0});
    for (const auto &c : g.channels)
        if (StoredChat *chat = state.chat(c.id); chat && !chat->member(userId))
            chat->members.push_back(Member::of(userId, "member"));
}

StoredGuild &makeGuild(
    State &state, const std::string &name, const std::string &templateWord, const std::string &ownerId)
{
    StoredGuild g;
    g.id = state.newId("guild");
    g.name = name;
    g.ownerId = ownerId;
    g.createdAt = Store::nowMs();
    g.members.push_back({ownerId, {}, {}, g.createdAt, 0});
    g.roles.push_back({g.id, "@everyone", "", false, false, guildbits::kEveryoneDefault, 0});
    state.guilds.push_back(std::move(g));
    StoredGuild &guild = state.guilds.back();
    const std::string text = state.newId("cat");
    const std::string voice = state.newId("cat");
    guild.categories.push_back({text, "Текстовые каналы", 0});
    guild.categories.push_back({voice, "Голосовые каналы", 1});
    struct Plan
    {
        const char *name;
        const char *kind;
    };
    std::vector<Plan> texts;
    std::vector<Plan> voices;
    if (templateWord == "friends") {
        texts = {{"чат", "guild_text"}, {"мемы", "guild_text"}};
        voices = {{"Киновечер", "guild_voice"}};
    } else if (templateWord == "gaming") {
        texts = {{"лобби", "guild_text"}, {"клипы", "guild_text"}};
        voices = {{"Катки", "guild_voice"}};
    } else if (templateWord == "community") {
        texts = {{"правила", "guild_news"}, {"анонсы", "guild_news"}, {"флудилка", "guild_text"}};
        voices = {{"Голосовой", "guild_voice"}};
    } else {
        texts = {{"общий", "guild_text"}};
        voices = {{"Голосовой", "guild_voice"}};
    }
    for (const Plan &p : texts)
        addChannel(state, guild, p.name, p.kind, text);
    for (const Plan &p : voices)
        addChannel(state, guild, p.name, p.kind, voice);
    for (const auto &c : guild.channels) {
        if (c.kind == "guild_text") {
            guild.systemChannelId = c.id;
            break;
        }
    }
    return guild;
}

using Reactor = GuildServiceImpl::Reactor;

Reactor *GuildServiceImpl::CreateGuild(Context *ctx, const talvik::CreateGuildRequest *req, talvik::GuildResponse *resp)
{
    return answerAs(
        m_service, ctx, "GuildService/CreateGuild", [&] { return badName(req->name()); },
        [&](const Caller &caller, State &state) {
            const std::size_t owned = std::count_if(state.guilds.begin(), state.guilds.end(),
                [&](const StoredGuild &g) { return g.ownerId == caller.userId; });
            if (owned >= 100)
                return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "Слишком много серверов");
            StoredGuild &g = makeGuild(state, req->name(), req->template_(), caller.userId);
            g.iconUrl = req->icon_url();
            g.log(caller.userId, "guild_create", g.id, g.name, Store::nowMs());
            snapshotView(state, g, caller.userId, *resp);
            addVoiceStates(state, g, *resp);
            announce(m_service, g, "created");
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

Reactor *GuildServiceImpl::GetGuilds(Context *ctx, const talvik::Empty *, talvik::GuildList *resp)
{
    return answerAs(m_service, ctx, "GuildService/GetGuilds", [&](const Caller &caller, State &state) {
        for (const auto &g : state.guilds)
            if (g.member(caller.userId))
                *resp->add_guilds() = guildView(g, caller.userId);
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::GetGuild(Context *ctx, const talvik::GuildIdRequest *req, talvik::GuildResponse *resp)
{
    return answerAs(m_service, ctx, "GuildService/GetGuild", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g); !s.ok())
            return s;
        snapshotView(state, *g, caller.userId, *resp);
        addVoiceStates(state, *g, *resp);
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::UpdateGuild(Context *ctx, const talvik::UpdateGuildRequest *req, talvik::Guild *resp)
{
    return answerAs(
        m_service, ctx, "GuildService/UpdateGuild", [&] { return badName(req->name()); },
        [&](const Caller &caller, State &state) {
            StoredGuild *g = nullptr;
            if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kManageGuild); !s.ok())
                return s;
            if (!req->system_channel_id().empty() && !g->channel(req->system_channel_id()))
                return notFound("channel not found");
            const bool renamed = g->name != req->name();
            g->name = req->name();
            g->description = req->description();
            g->iconUrl = req->icon_url();
            g->bannerUrl = req->banner_url();
            g->accent = req->accent();
            g->systemChannelId = req->system_channel_id();
            g->log(caller.userId, renamed ? "guild_rename" : "guild_update", g->id, g->name, Store::nowMs());
            *resp = guildView(*g, caller.userId);
            announce(m_service, *g, "updated");
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

Reactor *GuildServiceImpl::DeleteGuild(Context *ctx, const talvik::GuildIdRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "GuildService/DeleteGuild", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g); !s.ok())
            return s;
        if (g->ownerId != caller.userId)
            return denied("only the owner deletes a guild");
        announce(m_service, *g, "deleted");
        dropGuild(state, g->id);
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::LeaveGuild(Context *ctx, const talvik::GuildIdRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "GuildService/LeaveGuild", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g); !s.ok())
            return s;
        if (g->ownerId == caller.userId)
            return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the owner cannot leave");
        dropVoicePresence(state, *g, caller.userId);
        dropMember(state, *g, caller.userId);
        g->log(caller.userId, "member_leave", caller.userId, "", Store::nowMs());
        announce(m_service, *g, "members", {caller.userId});
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::CreateChannel(Context *ctx, const talvik::CreateChannelRequest *req, talvik::Chat *resp)
{
    return answerAs(
        m_service, ctx, "GuildService/CreateChannel",
        [&] {
            if (auto s = badName(req->name()); !s.ok())
                return s;
            const std::string &k = req->kind();
            if (k != "text" && k != "voice" && k != "news")
                return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "kind must be text, voice or news");
            return grpc::Status::OK;
        },
        [&](const Caller &caller, State &state) {
            StoredGuild *g = nullptr;
            if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kManageChannels); !s.ok())
                return s;
            const bool parentKnown = req->parent_id().empty()
                || std::any_of(g->categories.begin(), g->categories.end(),
                    [&](const GuildCategoryRecord &c) { return c.id == req->parent_id(); });
            if (!parentKnown)
                return notFound("category not found");
            GuildChannelRecord &c = addChannel(state, *g, req->name(), "guild_" + req->kind(), req->parent_id());
            state.chat(c.id)->description = req->topic();
            g->log(caller.userId, "channel_create", c.id, req->name(), Store::nowMs());
            *resp = channelView(state, *g, c, caller.userId);
            announce(m_service, *g, "channels");
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

Reactor *GuildServiceImpl::DeleteChannel(Context *ctx, const talvik::DeleteChannelRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "GuildService/DeleteChannel", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kManageChannels); !s.ok())
            return s;
        if (!g->channel(req->channel_id()))
            return notFound("channel not found");
        const StoredChat *chat = state.chat(req->channel_id());
        g->log(caller.userId, "channel_delete", req->channel_id(), chat ? chat->name : std::string(), Store::nowMs());
        // Whoever is in a deleted voice channel is out of it: every member hears each presence end.
        std::vector<std::string> present;
        for (const VoicePresence &p : m_voice[g->id])
            if (p.channelId == req->channel_id())
                present.push_back(p.userId);
        for (const std::string &userId : present)
            dropVoicePresence(state, *g, userId);
        std::erase_if(g->channels, [&](const GuildChannelRecord &c) { return c.id == req->channel_id(); });
        std::erase_if(state.chats, [&](const StoredChat &c) { return c.id == req->channel_id(); });
        if (g->systemChannelId == req->channel_id())
            g->systemChannelId.clear();
        announce(m_service, *g, "channels");
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::CreateCategory(
    Context *ctx, const talvik::CreateCategoryRequest *req, talvik::GuildCategory *resp)
{
    return answerAs(
        m_service, ctx, "GuildService/CreateCategory", [&] { return badName(req->name()); },
        [&](const Caller &caller, State &state) {
            StoredGuild *g = nullptr;
            if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kManageChannels); !s.ok())
                return s;
            std::int32_t position = 0;
            for (const auto &c : g->categories)
                position = std::max(position, c.position + 1);
            g->categories.push_back({state.newId("cat"), req->name(), position});
            resp->set_id(g->categories.back().id);
            resp->set_name(req->name());
            resp->set_position(position);
            g->log(caller.userId, "category_create", resp->id(), req->name(), Store::nowMs());
            announce(m_service, *g, "channels");
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

Reactor *GuildServiceImpl::ReorderChannels(Context *ctx, const talvik::ReorderChannelsRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "GuildService/ReorderChannels", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kManageChannels); !s.ok())
            return s;
        for (const auto &p : req->positions()) {
            GuildChannelRecord *c = g->channel(p.channel_id());
            if (!c)
                continue;
            if (p.has_parent_id())
                c->parentId = p.parent_id();
            if (p.has_position())
                c->position = p.position();
        }
        for (int i = 0; i < req->category_order_size(); ++i)
            for (auto &cat : g->categories)
                if (cat.id == req->category_order(i))
                    cat.position = i;
        announce(m_service, *g, "channels");
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::GetGuildMembers(
    Context *ctx, const talvik::GetGuildMembersRequest *req, talvik::GuildMemberList *resp)
{
    return answerAs(m_service, ctx, "GuildService/GetGuildMembers", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g); !s.ok())
            return s;
        for (const auto &m : g->members) {
            const Account *a = state.account(m.userId);
            auto *out = resp->add_members();
            out->set_user_id(m.userId);
            out->set_name(a ? a->name : std::string("Удалённый аккаунт"));
            out->set_avatar(a ? a->avatar : std::string());
            out->set_avatar_url(a ? a->avatarUrl : std::string());
            out->set_initials(a ? a->initials : std::string());
            out->set_nick(m.nick);
            for (const auto &r : m.roleIds)
                out->add_role_ids(r);
            out->set_joined_at(m.joinedAt);
            out->set_timeout_until(m.timeoutUntil);
            out->set_owner(m.userId == g->ownerId);
        }
        resp->set_total(int(g->members.size()));
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::CreateGuildInvite(
    Context *ctx, const talvik::CreateGuildInviteRequest *req, talvik::InviteLinkPb *resp)
{
    return answerAs(m_service, ctx, "GuildService/CreateGuildInvite", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kCreateInvites); !s.ok())
            return s;
        if (req->expires_at() < 0 || req->usage_limit() < 0)
            return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "limits must not be negative");
        GuildInviteRecord invite{
            "inv" + secrets::randomHex(6), caller.userId, Store::nowMs(), req->expires_at(), req->usage_limit(), 0};
        g->invites.push_back(invite);
        g->log(caller.userId, "invite_create", invite.slug, "", Store::nowMs());
        resp->set_token(invite.slug);
        resp->set_chat_id(g->id);
        resp->set_creator_id(caller.userId);
        resp->set_creator_name(nameOf(state, caller.userId));
        resp->set_created_at(invite.createdAt);
        resp->set_expires_at(invite.expiresAt);
        resp->set_usage_limit(invite.usageLimit);
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::PreviewGuildInvite(
    Context *ctx, const talvik::GuildSlugRequest *req, talvik::GuildInvitePreview *resp)
{
    return answerAs(m_service, ctx, "GuildService/PreviewGuildInvite", [&](const Caller &caller, State &state) {
        GuildInviteRecord *invite = nullptr;
        StoredGuild *g = validSlug(req->slug()) ? guildBySlug(state, req->slug(), &invite) : nullptr;
        if (!g)
            return notFound("invite not found");
        *resp->mutable_guild() = guildView(*g, caller.userId);
        resp->set_already_member(g->member(caller.userId) != nullptr);
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::JoinGuildByInvite(
    Context *ctx, const talvik::GuildSlugRequest *req, talvik::GuildResponse *resp)
{
    return answerAs(m_service, ctx, "GuildService/JoinGuildByInvite", [&](const Caller &caller, State &state) {
        GuildInviteRecord *invite = nullptr;
        StoredGuild *g = validSlug(req->slug()) ? guildBySlug(state, req->slug(), &invite) : nullptr;
        if (!g)
            return notFound("invite not found");
        if (std::any_of(
                g->bans.begin(), g->bans.end(), [&](const GuildBanRecord &b) { return b.userId == caller.userId; }))
            return denied("you are banned from this guild");
        if (!g->member(caller.userId)) {
            addGuildMember(state, *g, caller.userId);
            if (invite)
                ++invite->uses;
            g->log(caller.userId, "member_join", caller.userId, invite ? invite->slug : req->slug(), Store::nowMs());
            announce(m_service, *g, "members");
            m_service.store().changed();
        }
        snapshotView(state, *g, caller.userId, *resp);
        addVoiceStates(state, *g, *resp);
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::SetGuildUsername(Context *ctx, const talvik::SetGuildUsernameRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "GuildService/SetGuildUsername", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kManageGuild); !s.ok())
            return s;
        const std::string &tag = req->username();
        if (!tag.empty() && (!validSlug(tag) || tag.size() < 5 || tag.size() > 32))
            return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "invalid tag");
        for (const auto &other : state.guilds)
            if (other.id != g->id && !tag.empty() && foldCase(other.username) == foldCase(tag))
                return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "taken");
        for (const auto &chat : state.chats)
            if (!tag.empty() && foldCase(chat.username) == foldCase(tag))
                return grpc::Status(grpc::StatusCode::ALREADY_EXISTS, "taken");
        g->username = tag;
        g->log(caller.userId, "guild_update", g->id, "@" + tag, Store::nowMs());
        announce(m_service, *g, "updated");
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::CreateRole(Context *ctx, const talvik::CreateRoleRequest *req, talvik::Role *resp)
{
    return answerAs(
        m_service, ctx, "GuildService/CreateRole", [&] { return badName(req->name()); },
        [&](const Caller &caller, State &state) {
            StoredGuild *g = nullptr;
            if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kManageRoles); !s.ok())
                return s;
            // Nobody hands out more than they hold.
            const std::int64_t perms = req->perms() & g->permsOf(caller.userId);
            // A new role starts at the bottom, just above the everyone role.
            for (auto &r : g->roles)
                if (r.id != g->id)
                    ++r.position;
            g->roles.push_back(
                {state.newId("role"), req->name(), req->color(), req->hoist(), req->mentionable(), perms, 1});
            *resp = roleView(*g, g->roles.back());
            g->log(caller.userId, "role_create", g->roles.back().id, req->name(), Store::nowMs());
            announce(m_service, *g, "roles");
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

Reactor *GuildServiceImpl::UpdateRole(Context *ctx, const talvik::UpdateRoleRequest *req, talvik::Role *resp)
{
    return answerAs(
        m_service, ctx, "GuildService/UpdateRole", [&] { return badName(req->name()); },
        [&](const Caller &caller, State &state) {
            StoredGuild *g = nullptr;
            if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kManageRoles); !s.ok())
                return s;
            GuildRoleRecord *r = g->role(req->role_id());
            if (!r)
                return notFound("role not found");
            if (g->ownerId != caller.userId && r->position >= topPosition(*g, caller.userId) && r->id != g->id)
                return denied("the role stands above you");
            const std::int64_t held = g->permsOf(caller.userId);
            // Bits the caller does not hold stay as they were.
            const std::int64_t perms = (req->perms() & held) | (r->perms & ~held);
            std::string detail;
            if (r->perms != perms)
                detail = "perms";
            if (r->name != req->name())
                detail = detail.empty() ? "name" : detail + ",name";
            r->name = r->id == g->id ? r->name : req->name();
            r->color = req->color();
            r->hoist = req->hoist();
            r->mentionable = req->mentionable();
            r->perms = perms;
            *resp = roleView(*g, *r);
            g->log(caller.userId, "role_update", r->id, detail, Store::nowMs());
            announce(m_service, *g, "roles");
            m_service.store().changed();
            return grpc::Status::OK;
        });
}

Reactor *GuildServiceImpl::DeleteRole(Context *ctx, const talvik::DeleteRoleRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "GuildService/DeleteRole", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kManageRoles); !s.ok())
            return s;
        GuildRoleRecord *r = g->role(req->role_id());
        if (!r || r->id == g->id)
            return notFound("role not found");
        if (g->ownerId != caller.userId && r->position >= topPosition(*g, caller.userId))
            return denied("the role stands above you");
        const std::string name = r->name;
        std::erase_if(g->roles, [&](const GuildRoleRecord &x) { return x.id == req->role_id(); });
        for (auto &m : g->members)
            std::erase(m.roleIds, req->role_id());
        g->log(caller.userId, "role_delete", req->role_id(), name, Store::nowMs());
        announce(m_service, *g, "roles");
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::KickGuildMember(Context *ctx, const talvik::KickGuildMemberRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "GuildService/KickGuildMember", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g); !s.ok())
            return s;
        if (auto s = checkTarget(*g, caller, req->user_id(), guildbits::kKickMembers); !s.ok())
            return s;
        dropVoicePresence(state, *g, req->user_id());
        dropMember(state, *g, req->user_id());
        g->log(caller.userId, "kick", req->user_id(), req->reason(), Store::nowMs());
        announce(m_service, *g, "members", {req->user_id()});
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::BanGuildMember(Context *ctx, const talvik::BanGuildMemberRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "GuildService/BanGuildMember", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g); !s.ok())
            return s;
        if (auto s = checkTarget(*g, caller, req->user_id(), guildbits::kBanMembers); !s.ok())
            return s;
        dropVoicePresence(state, *g, req->user_id());
        dropMember(state, *g, req->user_id());
        g->bans.push_back({req->user_id(), req->reason(), caller.userId, Store::nowMs()});
        g->log(caller.userId, "ban", req->user_id(), req->reason(), Store::nowMs());
        announce(m_service, *g, "members", {req->user_id()});
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::UnbanGuildMember(Context *ctx, const talvik::UnbanGuildMemberRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "GuildService/UnbanGuildMember", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kBanMembers); !s.ok())
            return s;
        const auto before = g->bans.size();
        std::erase_if(g->bans, [&](const GuildBanRecord &b) { return b.userId == req->user_id(); });
        if (before == g->bans.size())
            return notFound("not banned");
        g->log(caller.userId, "unban", req->user_id(), "", Store::nowMs());
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::ListGuildBans(Context *ctx, const talvik::GuildIdRequest *req, talvik::GuildBanList *resp)
{
    return answerAs(m_service, ctx, "GuildService/ListGuildBans", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kBanMembers); !s.ok())
            return s;
        for (const auto &b : g->bans) {
            const Account *a = state.account(b.userId);
            auto *out = resp->add_bans();
            out->set_user_id(b.userId);
            out->set_name(a ? a->name : std::string("Удалённый аккаунт"));
            out->set_avatar(a ? a->avatar : std::string());
            out->set_avatar_url(a ? a->avatarUrl : std::string());
            out->set_initials(a ? a->initials : std::string());
            out->set_reason(b.reason);
            out->set_by(b.by);
            out->set_at(b.at);
        }
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::TimeoutMember(Context *ctx, const talvik::TimeoutMemberRequest *req, talvik::Empty *)
{
    return answerAs(m_service, ctx, "GuildService/TimeoutMember", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g); !s.ok())
            return s;
        if (auto s = checkTarget(*g, caller, req->user_id(), guildbits::kTimeoutMembers); !s.ok())
            return s;
        if (req->until_ms() < 0)
            return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "until_ms must not be negative");
        g->member(req->user_id())->timeoutUntil = req->until_ms();
        g->log(caller.userId, req->until_ms() > Store::nowMs() ? "timeout" : "timeout_lift", req->user_id(),
            std::to_string(std::max<std::int64_t>(0, (req->until_ms() - Store::nowMs() + 59999) / 60000)),
            Store::nowMs());
        announce(m_service, *g, "members");
        m_service.store().changed();
        return grpc::Status::OK;
    });
}

Reactor *GuildServiceImpl::GetGuildAuditLog(
    Context *ctx, const talvik::GuildIdRequest *req, talvik::GuildAuditLog *resp)
{
    return answerAs(m_service, ctx, "GuildService/GetGuildAuditLog", [&](const Caller &caller, State &state) {
        StoredGuild *g = nullptr;
        if (auto s = findGuild(state, req->guild_id(), caller, g, guildbits::kViewAuditLog); !s.ok())
            return s;
        // Newest first, names rather than ids.
        for (auto it = g->audit.rbegin(); it != g->audit.rend(); ++it) {
            auto *out = resp->add_entries();
            out->set_actor(nameOf(state, it->actorId));
            out->set_action(it->action);
            std::string target = it->targetId;
            if (state.account(target))
                target = nameOf(state, target);
            else if (const GuildRoleRecord *r = g->role(target))
                target = r->name;
            else if (const StoredChat *c = state.chat(target))
                target = c->name;
            out->set_target(target);
            out->set_detail(it->detail);
            out->set_at(it->at);
        }
        return grpc::Status::OK;
    });
}

} // namespace localservice
