#pragma once

#include "guilds.grpc.pb.h"

#include <grpcpp/support/status.h>

#include <map>
#include <string>
#include <vector>

namespace localservice {

class LocalService;
struct State;
struct StoredChat;
struct StoredGuild;

// Guilds: creating from a template, the list and snapshots, channels in categories, roles with
// positions, colours and permission masks, members with roles and time-outs, bans, invites by slug with
// their preview, the audit log and the guild events of the live stream. The service checks every right
// itself from the caller's roles; a refused or malformed request changes nothing. Voice channels keep who
// is in them in memory and announce each change as a "voice" event to the guild's members.
class GuildServiceImpl : public talvik::GuildService::CallbackService
{
public:
    explicit GuildServiceImpl(LocalService &service)
        : m_service(service)
    { }

    using Reactor = grpc::ServerUnaryReactor;
    using Context = grpc::CallbackServerContext;

    Reactor *CreateGuild(Context *, const talvik::CreateGuildRequest *, talvik::GuildResponse *) override;
    Reactor *GetGuilds(Context *, const talvik::Empty *, talvik::GuildList *) override;
    Reactor *GetGuild(Context *, const talvik::GuildIdRequest *, talvik::GuildResponse *) override;
    Reactor *UpdateGuild(Context *, const talvik::UpdateGuildRequest *, talvik::Guild *) override;
    Reactor *DeleteGuild(Context *, const talvik::GuildIdRequest *, talvik::Empty *) override;
    Reactor *LeaveGuild(Context *, const talvik::GuildIdRequest *, talvik::Empty *) override;
    Reactor *CreateChannel(Context *, const talvik::CreateChannelRequest *, talvik::Chat *) override;
    Reactor *DeleteChannel(Context *, const talvik::DeleteChannelRequest *, talvik::Empty *) override;
    Reactor *CreateCategory(Context *, const talvik::CreateCategoryRequest *, talvik::GuildCategory *) override;
    Reactor *ReorderChannels(Context *, const talvik::ReorderChannelsRequest *, talvik::Empty *) override;
    Reactor *GetGuildMembers(Context *, const talvik::GetGuildMembersRequest *, talvik::GuildMemberList *) override;
    Reactor *CreateGuildInvite(Context *, const talvik::CreateGuildInviteRequest *, talvik::InviteLinkPb *) override;
    Reactor *PreviewGuildInvite(Context *, const talvik::GuildSlugRequest *, talvik::GuildInvitePreview *) override;
    Reactor *JoinGuildByInvite(Context *, const talvik::GuildSlugRequest *, talvik::GuildResponse *) override;
    Reactor *SetGuildUsername(Context *, const talvik::SetGuildUsernameRequest *, talvik::Empty *) override;
    Reactor *CreateRole(Context *, const talvik::CreateRoleRequest *, talvik::Role *) override;
    Reactor *UpdateRole(Context *, const talvik::UpdateRoleRequest *, talvik::Role *) override;
    Reactor *DeleteRole(Context *, const talvik::DeleteRoleRequest *, talvik::Empty *) override;
    Reactor *KickGuildMember(Context *, const talvik::KickGuildMemberRequest *, talvik::Empty *) override;
    Reactor *BanGuildMember(Context *, const talvik::BanGuildMemberRequest *, talvik::Empty *) override;
    Reactor *UnbanGuildMember(Context *, const talvik::UnbanGuildMemberRequest *, talvik::Empty *) override;
    Reactor *ListGuildBans(Context *, const talvik::GuildIdRequest *, talvik::GuildBanList *) override;
    Reactor *TimeoutMember(Context *, const talvik::TimeoutMemberRequest *, talvik::Empty *) override;
    Reactor *GetGuildAuditLog(Context *, const talvik::GuildIdRequest *, talvik::GuildAuditLog *) override;

    // Voice rooms (GuildServiceVoice.cpp): presence in a guild's voice channels and the room token.
    Reactor *JoinVoice(Context *, const talvik::JoinVoiceRequest *, talvik::JoinVoiceResponse *) override;
    Reactor *UpdateVoiceState(Context *, const talvik::UpdateVoiceStateRequest *, talvik::Empty *) override;
    Reactor *LeaveVoice(Context *, const talvik::LeaveVoiceRequest *, talvik::Empty *) override;

    // The session's live stream ended and it has no other: it is in no voice room any more (store lock held).
    void dropSessionVoice(State &state, const std::string &sessionId);

private:
    // Who is in a voice channel now; kept in memory only, so a restart empties every room.
    struct VoicePresence
    {
        std::string channelId;
        std::string userId;
        std::string sessionId; // the session that joined
        bool muted = false;
        bool deafened = false;
        bool streaming = false;
    };
    // The voice states of a guild as its snapshot lists them.
    void addVoiceStates(State &state, const StoredGuild &guild, talvik::GuildResponse &out) const;
    // Ends a user's presence in the guild's voice channels (leaving, kicked, banned) and tells the members.
    void dropVoicePresence(State &state, const StoredGuild &guild, const std::string &userId);
    void announceVoice(State &state, const StoredGuild &guild, const VoicePresence &presence, bool present);
    static talvik::VoiceState voiceView(
        State &state, const StoredGuild &guild, const VoicePresence &presence, bool present);

    LocalService &m_service;
    std::map<std::string, std::vector<VoicePresence>> m_voice; // guild id → presence, under the store lock
};

// The guild a channel chat belongs to, or none.
StoredGuild *guildOfChannel(State &state, const std::string &channelId);
// Whether the user may post in a guild channel now (send bit, news bit, time-out).
grpc::Status guildMayPost(State &state, const StoredChat &channel, const std::string &userId, std::int64_t nowMs);
// A new guild made from a template word ("scratch", "friends", "gaming", "community"), owned by `ownerId`.
StoredGuild &makeGuild(
    State &state, const std::string &name, const std::string &templateWord, const std::string &ownerId);
// Adds a user to the guild and to every channel chat.
void addGuildMember(State &state, StoredGuild &guild, const std::string &userId);

} // namespace localservice
