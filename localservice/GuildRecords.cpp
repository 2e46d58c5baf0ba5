/*
 * Implements the lookups, the permission rule and the audit log of StoredGuild, and its conversion
 * to and from JSON. Permission questions go through can to permsOf, which combines the roles of a
 * member into one mask. guildJson and guildFrom are a pair that must agree on every key: a field
 * added to a record has to be added to both, or it is lost when the guild is saved and loaded.
 */
#include "localservice/GuildRecords.h"

#include <algorithm>

namespace localservice {

using Json = nlohmann::ordered_json;

// A linear search that gives null for a user who is not in the guild. The pointer goes into the
// members vector, so it must not be kept across adding or removing members.
GuildMemberRecord *StoredGuild::member(const std::string &userId)
{
    for (auto &m : members)
        if (m.userId == userId)
            return &m;
    return nullptr;
}

// The const twin of the lookup above, which permsOf needs because it is const itself.
const GuildMemberRecord *StoredGuild::member(const std::string &userId) const
{
    for (const auto &m : members)
        if (m.userId == userId)
            return &m;
    return nullptr;
}

GuildChannelRecord *StoredGuild::channel(const std::string &channelId)
{
    for (auto &c : channels)
        if (c.id == channelId)
            return &c;
    return nullptr;
}

GuildRoleRecord *StoredGuild::role(const std::string &roleId)
{
    for (auto &r : roles)
        if (r.id == roleId)
            return &r;
    return nullptr;
}

// Works out the mask from the roles on each call, so a changed role counts at once. For example,
// an everyone role with view and send (1 + 256) and a second role with manage messages (8192) give
// 8449.
std::int64_t StoredGuild::permsOf(const std::string &userId) const
{
    // The owner is tested before the member lookup, so ownership alone is enough, whatever the
    // roles or the member list say.
    if (userId == ownerId)
        return guildbits::kAll;
    const GuildMemberRecord *m = member(userId);
    if (!m)
        return 0;
    std::int64_t mask = 0;
    for (const auto &r : roles) {
        // The role whose id equals the guild's id applies to every member without being listed in
        // roleIds. The loop runs over the guild's roles, so an id in roleIds whose role no longer
        // exists adds nothing.
        if (r.id == id || std::find(m->roleIds.begin(), m->roleIds.end(), r.id) != m->roleIds.end())
            mask |= r.perms;
    }
    // Tested after the loop because any one of the roles may bring the administrator bit; it then
    // widens the mask to every bit.
    if (mask & guildbits::kAdministrator)
        return guildbits::kAll;
    return mask;
}

bool StoredGuild::can(const std::string &userId, std::int64_t bit) const
{
    // If `bit` combines several permissions, holding one of them is enough. Callers that need all
    // of them must ask for each.
    return (permsOf(userId) & bit) != 0;
}

void StoredGuild::log(const std::string &actorId, const std::string &action, const std::string &targetId,
    const std::string &detail, std::int64_t atMs)
{
    audit.push_back({actorId, action, targetId, detail, atMs});
    // Trims from the front, so the oldest entries go first. At 501 entries one is erased; a longer
    // log loaded from JSON is cut to 500 by the next call.
    if (audit.size() > kMaxAudit)
        audit.erase(audit.begin(), audit.end() - std::ptrdiff_t(kMaxAudit));
}

Json guildJson(const StoredGuild &g)
{
    // Starting from Json::array() makes an empty list come out as [] and not as null.
    Json categories = Json::array();
    for (const auto &c : g.categories)
        categories.push_back({{"id", c.id}, {"name", c.name}, {"pos", c.position}});
    Json channels = Json::array();
    for (const auto &c : g.channels)
        channels.push_back({{"id", c.id}, {"kind", c.kind}, {"parent", c.parentId}, {"pos", c.position}});
    Json roles = Json::array();
    for (const auto &r : g.roles)
        roles.push_back({{"id", r.id}, {"name", r.name}, {"color", r.color}, {"hoist", r.hoist},
            {"mentionable", r.mentionable}, {"perms", r.perms}, {"pos", r.position}});
    Json members = Json::array();
    for (const auto &m : g.members)
        members.push_back({{"user", m.userId}, {"nick", m.nick}, {"roles", m.roleIds}, {"joined", m.joinedAt},
            {"timeout", m.timeoutUntil}});
    Json bans = Json::array();
    for (const auto &b : g.bans)
        bans.push_back({{"user", b.userId}, {"reason", b.reason}, {"by", b.by}, {"at", b.at}});
    Json invites = Json::array();
    for (const auto &i : g.invites)
        invites.push_back({{"slug", i.slug}, {"creator", i.creatorId}, {"created", i.createdAt},
            {"expires", i.expiresAt}, {"limit", i.usageLimit}, {"uses", i.uses}});
    Json audit = Json::array();
    for (const auto &a : g.audit)
        audit.push_back(
            {{"actor", a.actorId}, {"action", a.action}, {"target", a.targetId}, {"detail", a.detail}, {"at", a.at}});
    return {{"id", g.id}, {"name", g.name}, {"icon", g.iconUrl}, {"banner", g.bannerUrl},
        {"description", g.description}, {"owner", g.ownerId}, {"username", g.username},
        {"systemChannel", g.systemChannelId}, {"accent", g.accent}, {"created", g.createdAt},
        {"categories", std::move(categories)}, {"channels", std::move(channels)}, {"roles", std::move(roles)},
        {"members", std::move(members)}, {"bans", std::move(bans)}, {"invites", std::move(invites)},
        {"audit", std::move(audit)}};
}

// Only the ids that identify a record are required: a missing one makes at() throw, and the whole
// load fails. Other missing keys get defaults, so JSON written before a field existed still loads.
StoredGuild guildFrom(const Json &j)
{
    StoredGuild g;
    g.id = j.at("id").get<std::string>();
    g.name = j.value("name", "");
    g.iconUrl = j.value("icon", "");
    g.bannerUrl = j.value("banner", "");
    g.description = j.value("description", "");
    g.ownerId = j.value("owner", "");
    g.username = j.value("username", "");
    g.systemChannelId = j.value("systemChannel", "");
    g.accent = j.value("accent", "");
    // The type of the default decides the type that is read. A plain 0 would read an int, and a
    // time such as 1700000000000 ms does not fit in 32 bits.
    g.createdAt = j.value("created", std::int64_t(0));
    for (const auto &c : j.value("categories", Json::array()))
        g.categories.push_back({c.at("id").get<std::string>(), c.value("name", ""), c.value("pos", 0)});
    // The braces fill the record by position, here and in the loops below, so their order must
    // follow the fields in the struct. Two swapped strings would still compile.
    for (const auto &c : j.value("channels", Json::array()))
        g.channels.push_back(
            {c.at("id").get<std::string>(), c.value("kind", "guild_text"), c.value("parent", ""), c.value("pos", 0)});
    for (const auto &r : j.value("roles", Json::array()))
        g.roles.push_back(
            {r.at("id").get<std::string>(), r.value("name", ""), r.value("color", ""), r.value("hoist", false),
                r.value("mentionable", false), r.value("perms", std::int64_t(0)), r.value("pos", 0)});
    for (const auto &m : j.value("members", Json::array()))
        g.members.push_back(
            {m.at("user").get<std::string>(), m.value("nick", ""), m.value("roles", std::vector<std::string>()),
                m.value("joined", std::int64_t(0)), m.value("timeout", std::int64_t(0))});
    for (const auto &b : j.value("bans", Json::array()))
        g.bans.push_back({b.at("user").get<std::string>(), b.value("reason", ""), b.value("by", ""),
            b.value("at", std::int64_t(0))});
    // An invite without "expires" or "limit" loads with 0 in both, which means that it does not
    // expire and has no usage limit.
    for (const auto &i : j.value("invites", Json::array()))
        g.invites.push_back(
            {i.at("slug").get<std::string>(), i.value("creator", ""), i.value("created", std::int64_t(0)),
                i.value("expires", std::int64_t(0)), i.value("limit", 0), i.value("uses", 0)});
    for (const auto &a : j.value("audit", Json::array()))
        g.audit.push_back({a.value("actor", ""), a.value("action", ""), a.value("target", ""), a.value("detail", ""),
            a.value("at", std::int64_t(0))});
    return g;
}

} // namespace localservice
