/*
 * Turns guild, channel, role, moderation and voice operations into single calls on the guild
 * service. Each method copies its arguments into a wire request, hands it to unaryCall with the
 * matching client method, and returns the resulting task. Answers with content pass through
 * mapped, which is given a converter to the model type, and the others go through discarded, which
 * leaves a VoidResult. The only state is a weak reference to the core, so the methods do not
 * depend on one another and can be called in any order.
 */
#include "services/GuildOperations.h"

#include "services/OperationCall.h"
#include "services/mapping/OperationMapping.h"
#include "services/mapping/WireMapping.h"

namespace services {

namespace {

using Guild = gen::GuildServiceClient;

// Shared by the calls whose request is nothing but the guild's id.
wire::GuildIdRequest guildIdRequest(const QString &guildId)
{
    wire::GuildIdRequest request;
    request.set_guild_id(toWireText(guildId));
    return request;
}

} // namespace

// A weak reference, so this object does not keep the core alive. It is handed to unaryCall as it
// is, and no method here locks it.
GuildOperations::GuildOperations(std::weak_ptr<ServiceCore> core)
    : m_core(std::move(core))
{ }

QCoro::Task<Result<QList<model::Guild>>> GuildOperations::fetchGuilds()
{
    // The unary plus turns the captureless lambda into a plain function pointer, the same kind of
    // argument as the named converters passed elsewhere.
    return mapped(
        unaryCall(m_core, &Guild::getGuilds, wire::Empty()),
        +[](const wire::GuildList &list) { return mapAll(list.guilds(), &guildFromWire); });
}

// Not a coroutine itself: the request is complete before the task is returned, so nothing refers
// to the parameters afterwards. The other methods here work the same way.
QCoro::Task<Result<model::GuildSnapshot>> GuildOperations::getGuild(QString guildId)
{
    return mapped(unaryCall(m_core, &Guild::getGuild, guildIdRequest(guildId)), &snapshotFromWire);
}

QCoro::Task<Result<QList<model::GuildMemberInfo>>> GuildOperations::getGuildMembers(QString guildId, QString query)
{
    Q_UNUSED(query);
    wire::GetGuildMembersRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_query(std::string());
    request.set_limit(0);
    request.set_offset(0);
    return mapped(
        unaryCall(m_core, &Guild::getGuildMembers, std::move(request)),
        +[](const wire::GuildMemberList &list) { return mapAll(list.members(), &guildMemberFromWire); });
}

QCoro::Task<Result<QList<model::GuildBan>>> GuildOperations::listGuildBans(QString guildId)
{
    // The answer wraps its entries in a list message, so the lambda unpacks it and converts them
    // one by one.
    return mapped(
        unaryCall(m_core, &Guild::listGuildBans, guildIdRequest(guildId)),
        +[](const wire::GuildBanList &list) { return mapAll(list.bans(), &guildBanFromWire); });
}

QCoro::Task<Result<QList<model::AuditEntry>>> GuildOperations::getGuildAuditLog(QString guildId)
{
    return mapped(
        unaryCall(m_core, &Guild::getGuildAuditLog, guildIdRequest(guildId)),
        +[](const wire::GuildAuditLog &log) { return mapAll(log.entries(), &auditEntryFromWire); });
}

QCoro::Task<Result<model::GuildInvitePreview>> GuildOperations::previewGuildInvite(QString slug)
{
    wire::GuildSlugRequest request;
    request.set_slug(toWireText(slug));
    // Only fetches a preview. Joining is a separate call, joinGuildBySlug, which sends the same
    // kind of request with the same slug.
    return mapped(unaryCall(m_core, &Guild::previewGuildInvite, std::move(request)), &guildInvitePreviewFromWire);
}

QCoro::Task<Result<model::GuildSnapshot>> GuildOperations::createGuild(QString name, QString templateName)
{
    wire::CreateGuildRequest request;
    request.set_name(toWireText(name));
    request.set_icon_url(std::string());
    // The setter ends in an underscore because template is a reserved word in C++.
    request.set_template_(toWireText(templateName));
    return mapped(unaryCall(m_core, &Guild::createGuild, std::move(request)), &snapshotFromWire);
}

QCoro::Task<Result<model::GuildSnapshot>> GuildOperations::joinGuildBySlug(QString slug)
{
    wire::GuildSlugRequest request;
    request.set_slug(toWireText(slug));
    // The client method is named after the invite, but what it receives is the slug.
    return mapped(unaryCall(m_core, &Guild::joinGuildByInvite, std::move(request)), &snapshotFromWire);
}

// All six texts are set whatever they hold, so an empty one is written into the request as well.
// Nothing here marks a field as unchanged, unlike reorderChannels, which leaves absent values out.
QCoro::Task<Result<model::Guild>> GuildOperations::updateGuild(QString guildId, GuildChanges changes)
{
    wire::UpdateGuildRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_name(toWireText(changes.name));
    request.set_description(toWireText(changes.description));
    request.set_icon_url(toWireText(changes.iconUrl));
    request.set_banner_url(toWireText(changes.bannerUrl));
    request.set_accent(toWireText(changes.accent));
    request.set_system_channel_id(toWireText(changes.systemChannelId));
    return mapped(unaryCall(m_core, &Guild::updateGuild, std::move(request)), &guildFromWire);
}

// For this operation failureWord reads the code of a failed VoidResult: 6 becomes "taken", 3
// becomes "invalid" and any other failure "error". The operation name in that table must stay the
// same as this method's name.
QCoro::Task<VoidResult> GuildOperations::setGuildUsername(QString guildId, QString username)
{
    wire::SetGuildUsernameRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_username(toWireText(username));
    return discarded(unaryCall(m_core, &Guild::setGuildUsername, std::move(request)));
}

QCoro::Task<VoidResult> GuildOperations::leaveGuild(QString guildId)
{
    return discarded(unaryCall(m_core, &Guild::leaveGuild, guildIdRequest(guildId)));
}

QCoro::Task<VoidResult> GuildOperations::deleteGuild(QString guildId)
{
    return discarded(unaryCall(m_core, &Guild::deleteGuild, guildIdRequest(guildId)));
}

QCoro::Task<Result<model::InviteLink>> GuildOperations::createGuildInvite(
    QString guildId, qint64 expiresAt, int usageLimit)
{
    wire::CreateGuildInviteRequest request;
    request.set_guild_id(toWireText(guildId));
    // The expiry and the usage limit go out exactly as given, with no unit conversion or range
    // check here.
    request.set_expires_at(expiresAt);
    request.set_usage_limit(usageLimit);
    return mapped(unaryCall(m_core, &Guild::createGuildInvite, std::move(request)), &inviteFromWire);
}

// The new channel comes back as a model::Chat, converted by chatFromWire, so callers handle it
// with the same type as other chats.
QCoro::Task<Result<model::Chat>> GuildOperations::createGuildChannel(
    QString guildId, QString name, QString kind, QString parentId)
{
    wire::CreateChannelRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_name(toWireText(name));
    request.set_kind(toWireText(kind));
    request.set_parent_id(toWireText(parentId));
    // The topic is always sent empty, since callers have no parameter for one.
    request.set_topic(std::string());
    return mapped(unaryCall(m_core, &Guild::createChannel, std::move(request)), &chatFromWire);
}

QCoro::Task<VoidResult> GuildOperations::deleteGuildChannel(QString guildId, QString channelId)
{
    wire::DeleteChannelRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_channel_id(toWireText(channelId));
    return discarded(unaryCall(m_core, &Guild::deleteChannel, std::move(request)));
}

QCoro::Task<Result<model::GuildCategory>> GuildOperations::createGuildCategory(QString guildId, QString name)
{
    wire::CreateCategoryRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_name(toWireText(name));
    return mapped(unaryCall(m_core, &Guild::createCategory, std::move(request)), &categoryFromWire);
}

// Sends all moves in one request, in the order given. An empty vector still makes the call, with
// no positions in it.
QCoro::Task<VoidResult> GuildOperations::reorderChannels(QString guildId, std::vector<ChannelMove> moves)
{
    wire::ReorderChannelsRequest request;
    request.set_guild_id(toWireText(guildId));
    // Makes room for all positions at once, so adding them does not grow the field step by step.
    request.mutable_positions()->Reserve(int(moves.size()));
    // Each part of a move is optional and is written only when present. A move with a channel id
    // and position 0 but no parent sends the id and the 0 and leaves parent_id unset, because the
    // test asks whether a value exists, not whether it is zero.
    for (const ChannelMove &move : moves) {
        wire::ChannelPosition *p = request.add_positions();
        if (move.channelId)
            p->set_channel_id(toWireText(*move.channelId));
        if (move.parentId)
            p->set_parent_id(toWireText(*move.parentId));
        if (move.position)
            p->set_position(*move.position);
    }
    return discarded(unaryCall(m_core, &Guild::reorderChannels, std::move(request)));
}

// Takes only name, colour and permissions. The hoist and mentionable flags start as false, and
// updateRole is the method here that can send them as true.
QCoro::Task<Result<model::GuildRole>> GuildOperations::createRole(
    QString guildId, QString name, QString color, qint64 perms)
{
    wire::CreateRoleRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_name(toWireText(name));
    request.set_color(toWireText(color));
    request.set_perms(perms);
    request.set_hoist(false);
    request.set_mentionable(false);
    return mapped(unaryCall(m_core, &Guild::createRole, std::move(request)), &roleFromWire);
}

// Sends the complete set of role fields each time, not a difference. A caller changing only the
// colour must also fill in the name, permissions and both flags with the values they should have
// afterwards.
QCoro::Task<Result<model::GuildRole>> GuildOperations::updateRole(QString guildId, QString roleId, RoleChanges changes)
{
    wire::UpdateRoleRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_role_id(toWireText(roleId));
    request.set_name(toWireText(changes.name));
    request.set_color(toWireText(changes.color));
    request.set_perms(changes.perms);
    request.set_hoist(changes.hoist);
    request.set_mentionable(changes.mentionable);
    return mapped(unaryCall(m_core, &Guild::updateRole, std::move(request)), &roleFromWire);
}

QCoro::Task<VoidResult> GuildOperations::deleteRole(QString guildId, QString roleId)
{
    wire::DeleteRoleRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_role_id(toWireText(roleId));
    return discarded(unaryCall(m_core, &Guild::deleteRole, std::move(request)));
}

// The reason is copied without a check, so an empty one is sent as empty text. Kick and timeout
// treat theirs the same way.
QCoro::Task<VoidResult> GuildOperations::banGuildMember(QString guildId, QString userId, QString reason)
{
    wire::BanGuildMemberRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_user_id(toWireText(userId));
    request.set_reason(toWireText(reason));
    return discarded(unaryCall(m_core, &Guild::banGuildMember, std::move(request)));
}

// Takes no reason, unlike the ban it lifts.
QCoro::Task<VoidResult> GuildOperations::unbanGuildMember(QString guildId, QString userId)
{
    wire::UnbanGuildMemberRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_user_id(toWireText(userId));
    return discarded(unaryCall(m_core, &Guild::unbanGuildMember, std::move(request)));
}

QCoro::Task<VoidResult> GuildOperations::kickGuildMember(QString guildId, QString userId, QString reason)
{
    wire::KickGuildMemberRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_user_id(toWireText(userId));
    request.set_reason(toWireText(reason));
    return discarded(unaryCall(m_core, &Guild::kickGuildMember, std::move(request)));
}

QCoro::Task<VoidResult> GuildOperations::timeoutMember(QString guildId, QString userId, qint64 untilMs, QString reason)
{
    wire::TimeoutMemberRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_user_id(toWireText(userId));
    // Passed on unchanged. It is not compared with the clock here, so a time already past is sent
    // too.
    request.set_until_ms(untilMs);
    request.set_reason(toWireText(reason));
    return discarded(unaryCall(m_core, &Guild::timeoutMember, std::move(request)));
}

// The answer is returned as a model::VoiceJoin and nothing about it is remembered here, so the
// caller must keep the guild and channel ids for leaveVoice and updateVoiceState.
QCoro::Task<Result<model::VoiceJoin>> GuildOperations::joinVoice(QString guildId, QString channelId)
{
    wire::JoinVoiceRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_channel_id(toWireText(channelId));
    return mapped(unaryCall(m_core, &Guild::joinVoice, std::move(request)), &voiceJoinFromWire);
}

QCoro::Task<VoidResult> GuildOperations::leaveVoice(QString guildId, QString channelId)
{
    wire::LeaveVoiceRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_channel_id(toWireText(channelId));
    return discarded(unaryCall(m_core, &Guild::leaveVoice, std::move(request)));
}

// The three flags are neighbouring bools with deafened before muted, so swapping them at a call
// site compiles without complaint. All three are sent on every call, so a caller changing one must
// pass the current values of the other two.
QCoro::Task<VoidResult> GuildOperations::updateVoiceState(
    QString guildId, QString channelId, bool deafened, bool muted, bool streaming)
{
    wire::UpdateVoiceStateRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_channel_id(toWireText(channelId));
    request.set_muted(muted);
    request.set_deafened(deafened);
    request.set_streaming(streaming);
    // Video is always reported as off, as there is no parameter for it.
    request.set_video(false);
    return discarded(unaryCall(m_core, &Guild::updateVoiceState, std::move(request)));
}

} // namespace services
