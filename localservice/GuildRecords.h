/*
 * Defines a guild as plain records held by value in one StoredGuild, together with the permission
 * bits its roles use. Records refer to each other by string id rather than by pointer, so a guild
 * can be copied, compared and written to JSON as a whole. Nothing here keeps those ids consistent:
 * code that removes a role or a channel has to deal with the ids that still name it. guildJson and
 * guildFrom convert the whole structure.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace localservice {

// Guild permission bits the service enforces.
namespace guildbits {
// Each permission is a single bit, so masks combine with | and are tested with &. Role masks are
// saved as numbers, so changing a value here would change the meaning of roles already stored.
inline constexpr std::int64_t kViewChannels = 1;
inline constexpr std::int64_t kManageChannels = 2;
inline constexpr std::int64_t kManageRoles = 4;
inline constexpr std::int64_t kManageGuild = 8;
inline constexpr std::int64_t kCreateInvites = 16;
inline constexpr std::int64_t kViewAuditLog = 32;
inline constexpr std::int64_t kSendMessages = 256;
inline constexpr std::int64_t kAttachFiles = 1024;
inline constexpr std::int64_t kAddReactions = 2048;
inline constexpr std::int64_t kManageMessages = 8192;
inline constexpr std::int64_t kConnect = 16384;
inline constexpr std::int64_t kSpeak = 32768;
inline constexpr std::int64_t kKickMembers = 1048576;
inline constexpr std::int64_t kBanMembers = 2097152;
inline constexpr std::int64_t kTimeoutMembers = 4194304;
inline constexpr std::int64_t kAdministrator = 8388608;
// The lowest 24 bits, 16777215, with kAdministrator as the highest. A new permission above that
// bit would need a wider kAll, or owners and administrators would not hold it.
inline constexpr std::int64_t kAll = (std::int64_t(1) << 24) - 1;
// What the everyone role of a new guild may do.
inline constexpr std::int64_t kEveryoneDefault
    = kViewChannels | kCreateInvites | kSendMessages | kAttachFiles | kAddReactions | kConnect | kSpeak;
} // namespace guildbits

struct GuildCategoryRecord
{
    std::string id;
    std::string name;
    std::int32_t position = 0;

    // StoredGuild's defaulted comparison compares these records too, so each record type needs its
    // own operator==.
    bool operator==(const GuildCategoryRecord &) const = default;
};

// A channel's place in its guild; its messages live in the chat of the same id.
struct GuildChannelRecord
{
    std::string id;
    std::string kind; // "guild_text", "guild_voice" or "guild_news"
    // Defaults to empty when the JSON has no "parent".
    std::string parentId;
    std::int32_t position = 0;

    bool operator==(const GuildChannelRecord &) const = default;
};

struct GuildRoleRecord
{
    // permsOf relies on this equality to apply the role to every member, so the role's id must
    // stay the same as the guild's.
    std::string id; // the everyone role has the guild's id
    std::string name;
    std::string color;
    bool hoist = false;
    bool mentionable = false;
    // A mask of guildbits values; a member's roles can only add to each other, as no role takes a
    // bit away.
    std::int64_t perms = 0;
    std::int32_t position = 0;

    bool operator==(const GuildRoleRecord &) const = default;
};

struct GuildMemberRecord
{
    std::string userId;
    std::string nick;
    // Only the roles given to this member; the everyone role need not be listed.
    std::vector<std::string> roleIds;
    std::int64_t joinedAt = 0; // ms
    std::int64_t timeoutUntil = 0; // ms

    bool operator==(const GuildMemberRecord &) const = default;
};

// Kept apart from the members, so a ban can be on record for a user who has no member entry.
struct GuildBanRecord
{
    std::string userId;
    std::string reason;
    std::string by;
    std::int64_t at = 0; // ms

    bool operator==(const GuildBanRecord &) const = default;
};

struct GuildInviteRecord
{
    std::string slug;
    std::string creatorId;
    std::int64_t createdAt = 0; // ms
    std::int64_t expiresAt = 0; // ms; 0 never
    std::int32_t usageLimit = 0; // 0 unlimited
    std::int32_t uses = 0;

    bool operator==(const GuildInviteRecord &) const = default;
};

struct GuildAuditRecord
{
    std::string actorId;
    std::string action;
    std::string targetId;
    std::string detail;
    std::int64_t at = 0; // ms

    bool operator==(const GuildAuditRecord &) const = default;
};

struct StoredGuild
{
    std::string id;
    std::string name;
    std::string iconUrl;
    std::string bannerUrl;
    std::string description;
    // This id alone gives full permissions in permsOf, even if the owner has no entry in members.
    std::string ownerId;
    std::string username;
    std::string systemChannelId;
    std::string accent;
    std::int64_t createdAt = 0; // ms
    std::vector<GuildCategoryRecord> categories;
    std::vector<GuildChannelRecord> channels;
    std::vector<GuildRoleRecord> roles;
    std::vector<GuildMemberRecord> members;
    std::vector<GuildBanRecord> bans;
    std::vector<GuildInviteRecord> invites;
    std::vector<GuildAuditRecord> audit; // oldest first, the latest kMaxAudit
    // log enforces the limit after each entry it adds; code that appends to audit directly would
    // bypass it.
    static constexpr std::size_t kMaxAudit = 500;

    // The lookups return null when nothing matches, and their pointers become invalid when the
    // vector behind them grows or shrinks.
    GuildMemberRecord *member(const std::string &userId);
    const GuildMemberRecord *member(const std::string &userId) const;
    GuildChannelRecord *channel(const std::string &channelId);
    GuildRoleRecord *role(const std::string &roleId);
    // The member's mask: the owner and administrators hold every bit.
    std::int64_t permsOf(const std::string &userId) const;
    bool can(const std::string &userId, std::int64_t bit) const;
    // The time is passed in by the caller, in milliseconds like the other times of the guild.
    void log(const std::string &actorId, const std::string &action, const std::string &targetId,
        const std::string &detail, std::int64_t atMs);

    // Compares the lists element by element, so two guilds with the same roles in a different
    // order are not equal.
    bool operator==(const StoredGuild &) const = default;
};

nlohmann::ordered_json guildJson(const StoredGuild &guild);
// Throws on a missing id or a value of the wrong type, so callers must be ready for an exception.
StoredGuild guildFrom(const nlohmann::ordered_json &json);

} // namespace localservice
