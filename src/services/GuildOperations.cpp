#include "services/GuildOperations.h"

#include "services/ServiceCore.h"
#include "services/WireMapping.h"

namespace services {

namespace {

// True on success; a failure is logged.
template <typename T> bool logged(const char *operation, const gen::Reply<T> &reply)
{
    if (!reply.ok())
        ServiceCore::logFail(QLatin1String(operation), reply.status);
    return reply.ok();
}

wire::GuildIdRequest guildIdRequest(const QString &guildId)
{
    wire::GuildIdRequest request;
    request.set_guild_id(toWireText(guildId));
    return request;
}

} // namespace

GuildOperations::GuildOperations(ServiceCore &core)
    : m_core(core)
{ }

QCoro::Task<QList<model::Guild>> GuildOperations::fetchGuilds()
{
    const gen::Reply<wire::GuildList> reply = co_await m_core.guild->getGuilds(wire::Empty());
    QList<model::Guild> guilds;
    if (!logged("fetchGuilds", reply))
        co_return guilds;
    guilds.reserve(reply.value.guilds_size());
    for (const wire::Guild &g : reply.value.guilds())
        guilds.push_back(guildFromWire(g));
    co_return guilds;
}

QCoro::Task<std::optional<model::GuildSnapshot>> GuildOperations::getGuild(QString guildId)
{
    const gen::Reply<wire::GuildResponse> reply = co_await m_core.guild->getGuild(guildIdRequest(guildId));
    if (!logged("getGuild", reply))
        co_return std::nullopt;
    co_return snapshotFromWire(reply.value);
}

QCoro::Task<QList<model::GuildMemberInfo>> GuildOperations::getGuildMembers(QString guildId, QString query)
{
    Q_UNUSED(query);
    wire::GetGuildMembersRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_query(std::string());
    request.set_limit(0);
    request.set_offset(0);
    const gen::Reply<wire::GuildMemberList> reply = co_await m_core.guild->getGuildMembers(std::move(request));
    QList<model::GuildMemberInfo> members;
    if (!logged("getGuildMembers", reply))
        co_return members;
    members.reserve(reply.value.members_size());
    for (const wire::GuildMember &m : reply.value.members())
        members.push_back(guildMemberFromWire(m));
    co_return members;
}

QCoro::Task<QList<model::GuildBan>> GuildOperations::listGuildBans(QString guildId)
{
    const gen::Reply<wire::GuildBanList> reply = co_await m_core.guild->listGuildBans(guildIdRequest(guildId));
    QList<model::GuildBan> bans;
    if (!reply.ok())
        co_return bans;
    bans.reserve(reply.value.bans_size());
    for (const wire::GuildBan &b : reply.value.bans())
        bans.push_back(
            model::GuildBan{wireText(b.user_id()), wireText(b.name()), wireText(b.avatar_url()), wireText(b.reason())});
    co_return bans;
}

QCoro::Task<QList<model::AuditEntry>> GuildOperations::getGuildAuditLog(QString guildId)
{
    const gen::Reply<wire::GuildAuditLog> reply = co_await m_core.guild->getGuildAuditLog(guildIdRequest(guildId));
    QList<model::AuditEntry> entries;
    if (!reply.ok())
        co_return entries;
    entries.reserve(reply.value.entries_size());
    for (const wire::AuditEntry &e : reply.value.entries())
        entries.push_back(
            model::AuditEntry{wireText(e.actor()), wireText(e.action()), wireText(e.target()), wireText(e.detail())});
    co_return entries;
}

QCoro::Task<std::optional<model::GuildInvitePreview>> GuildOperations::previewGuildInvite(QString slug)
{
    wire::GuildSlugRequest request;
    request.set_slug(toWireText(slug));
    const gen::Reply<wire::GuildInvitePreview> reply = co_await m_core.guild->previewGuildInvite(std::move(request));
    if (!reply.ok())
        co_return std::nullopt;
    co_return model::GuildInvitePreview{guildFromWire(reply.value.guild()), reply.value.already_member()};
}

QCoro::Task<std::optional<model::GuildSnapshot>> GuildOperations::createGuild(QString name, QString templateName)
{
    wire::CreateGuildRequest request;
    request.set_name(toWireText(name));
    request.set_icon_url(std::string());
    request.set_template_(toWireText(templateName));
    const gen::Reply<wire::GuildResponse> reply = co_await m_core.guild->createGuild(std::move(request));
    if (reply.ok())
        co_return snapshotFromWire(reply.value);
    // A call that never reached the service is no refusal: its text is not meant for the user.
    if (reply.status.error_code() == grpc::StatusCode::UNAVAILABLE) {
        ServiceCore::logFail(QStringLiteral("createGuild"), reply.status);
        co_return std::nullopt;
    }
    // The service's own refusal text is meant for the user; a bare refusal is dropped quietly.
    const QString message = QString::fromStdString(reply.status.error_message());
    if (!message.isEmpty())
        throw ServiceRefused(message);
    co_return std::nullopt;
}

QCoro::Task<std::optional<model::GuildSnapshot>> GuildOperations::joinGuildBySlug(QString slug)
{
    wire::GuildSlugRequest request;
    request.set_slug(toWireText(slug));
    const gen::Reply<wire::GuildResponse> reply = co_await m_core.guild->joinGuildByInvite(std::move(request));
    if (!logged("joinGuildBySlug", reply))
        co_return std::nullopt;
    co_return snapshotFromWire(reply.value);
}

QCoro::Task<std::optional<model::Guild>> GuildOperations::updateGuild(QString guildId, GuildChanges changes)
{
    wire::UpdateGuildRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_name(toWireText(changes.name));
    request.set_description(toWireText(changes.description));
    request.set_icon_url(toWireText(changes.iconUrl));
    request.set_banner_url(toWireText(changes.bannerUrl));
    request.set_accent(toWireText(changes.accent));
    request.set_system_channel_id(toWireText(changes.systemChannelId));
    const gen::Reply<wire::Guild> reply = co_await m_core.guild->updateGuild(std::move(request));
    if (!logged("updateGuild", reply))
        co_return std::nullopt;
    co_return guildFromWire(reply.value);
}

QCoro::Task<std::optional<QString>> GuildOperations::setGuildUsername(QString guildId, QString username)
{
    wire::SetGuildUsernameRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_username(toWireText(username));
    const gen::Reply<wire::Empty> reply = co_await m_core.guild->setGuildUsername(std::move(request));
    co_return usernameStatus(reply);
}

QCoro::Task<bool> GuildOperations::leaveGuild(QString guildId)
{
    const auto reply = co_await m_core.guild->leaveGuild(guildIdRequest(guildId));
    co_return logged("leaveGuild", reply);
}

QCoro::Task<bool> GuildOperations::deleteGuild(QString guildId)
{
    const auto reply = co_await m_core.guild->deleteGuild(guildIdRequest(guildId));
    co_return logged("deleteGuild", reply);
}

QCoro::Task<std::optional<model::InviteLink>> GuildOperations::createGuildInvite(
    QString guildId, qint64 expiresAt, int usageLimit)
{
    wire::CreateGuildInviteRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_expires_at(expiresAt);
    request.set_usage_limit(usageLimit);
    const gen::Reply<wire::InviteLinkPb> reply = co_await m_core.guild->createGuildInvite(std::move(request));
    if (!logged("createGuildInvite", reply))
        co_return std::nullopt;
    co_return inviteFromWire(reply.value);
}

QCoro::Task<std::optional<model::Chat>> GuildOperations::createGuildChannel(
    QString guildId, QString name, QString kind, QString parentId)
{
    wire::CreateChannelRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_name(toWireText(name));
    request.set_kind(toWireText(kind));
    request.set_parent_id(toWireText(parentId));
    request.set_topic(std::string());
    const gen::Reply<wire::Chat> reply = co_await m_core.guild->createChannel(std::move(request));
    if (!logged("createGuildChannel", reply))
        co_return std::nullopt;
    co_return chatFromWire(reply.value);
}

QCoro::Task<bool> GuildOperations::deleteGuildChannel(QString guildId, QString channelId)
{
    wire::DeleteChannelRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_channel_id(toWireText(channelId));
    const auto reply = co_await m_core.guild->deleteChannel(std::move(request));
    co_return logged("deleteGuildChannel", reply);
}

QCoro::Task<std::optional<model::GuildCategory>> GuildOperations::createGuildCategory(QString guildId, QString name)
{
    wire::CreateCategoryRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_name(toWireText(name));
    const gen::Reply<wire::GuildCategory> reply = co_await m_core.guild->createCategory(std::move(request));
    if (!logged("createGuildCategory", reply))
        co_return std::nullopt;
    co_return categoryFromWire(reply.value);
}

QCoro::Task<void> GuildOperations::reorderChannels(QString guildId, std::vector<ChannelMove> moves)
{
    wire::ReorderChannelsRequest request;
    request.set_guild_id(toWireText(guildId));
    request.mutable_positions()->Reserve(int(moves.size()));
    for (const ChannelMove &move : moves) {
        wire::ChannelPosition *p = request.add_positions();
        if (move.channelId)
            p->set_channel_id(toWireText(*move.channelId));
        if (move.parentId)
            p->set_parent_id(toWireText(*move.parentId));
        if (move.position)
            p->set_position(*move.position);
    }
    const auto reply = co_await m_core.guild->reorderChannels(std::move(request));
    logAndThrow("reorderChannels", reply);
}

QCoro::Task<std::optional<model::GuildRole>> GuildOperations::createRole(
    QString guildId, QString name, QString color, qint64 perms)
{
    wire::CreateRoleRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_name(toWireText(name));
    request.set_color(toWireText(color));
    request.set_perms(perms);
    request.set_hoist(false);
    request.set_mentionable(false);
    const gen::Reply<wire::Role> reply = co_await m_core.guild->createRole(std::move(request));
    if (!logged("createRole", reply))
        co_return std::nullopt;
    co_return roleFromWire(reply.value);
}

QCoro::Task<std::optional<model::GuildRole>> GuildOperations::updateRole(
    QString guildId, QString roleId, RoleChanges changes)
{
    wire::UpdateRoleRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_role_id(toWireText(roleId));
    request.set_name(toWireText(changes.name));
    request.set_color(toWireText(changes.color));
    request.set_perms(changes.perms);
    request.set_hoist(changes.hoist);
    request.set_mentionable(changes.mentionable);
    const gen::Reply<wire::Role> reply = co_await m_core.guild->updateRole(std::move(request));
    if (!logged("updateRole", reply))
        co_return std::nullopt;
    co_return roleFromWire(reply.value);
}

QCoro::Task<bool> GuildOperations::deleteRole(QString guildId, QString roleId)
{
    wire::DeleteRoleRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_role_id(toWireText(roleId));
    const gen::Reply<wire::Empty> reply = co_await m_core.guild->deleteRole(std::move(request));
    co_return reply.ok();
}

QCoro::Task<void> GuildOperations::banGuildMember(QString guildId, QString userId, QString reason)
{
    wire::BanGuildMemberRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_user_id(toWireText(userId));
    request.set_reason(toWireText(reason));
    const auto reply = co_await m_core.guild->banGuildMember(std::move(request));
    logAndThrow("banGuildMember", reply);
}

QCoro::Task<void> GuildOperations::unbanGuildMember(QString guildId, QString userId)
{
    wire::UnbanGuildMemberRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_user_id(toWireText(userId));
    const auto reply = co_await m_core.guild->unbanGuildMember(std::move(request));
    logAndThrow("unbanGuildMember", reply);
}

QCoro::Task<void> GuildOperations::kickGuildMember(QString guildId, QString userId, QString reason)
{
    wire::KickGuildMemberRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_user_id(toWireText(userId));
    request.set_reason(toWireText(reason));
    const auto reply = co_await m_core.guild->kickGuildMember(std::move(request));
    logAndThrow("kickGuildMember", reply);
}

QCoro::Task<void> GuildOperations::timeoutMember(QString guildId, QString userId, qint64 untilMs, QString reason)
{
    wire::TimeoutMemberRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_user_id(toWireText(userId));
    request.set_until_ms(untilMs);
    request.set_reason(toWireText(reason));
    const auto reply = co_await m_core.guild->timeoutMember(std::move(request));
    logAndThrow("timeoutMember", reply);
}

QCoro::Task<std::optional<model::VoiceJoin>> GuildOperations::joinVoice(QString guildId, QString channelId)
{
    wire::JoinVoiceRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_channel_id(toWireText(channelId));
    const gen::Reply<wire::JoinVoiceResponse> reply = co_await m_core.guild->joinVoice(std::move(request));
    if (!logged("joinVoice", reply))
        co_return std::nullopt;
    co_return model::VoiceJoin{wireText(reply.value.url()), wireText(reply.value.token()), reply.value.configured()};
}

QCoro::Task<void> GuildOperations::leaveVoice(QString guildId, QString channelId)
{
    wire::LeaveVoiceRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_channel_id(toWireText(channelId));
    const auto reply = co_await m_core.guild->leaveVoice(std::move(request));
    logged("leaveVoice", reply);
}

QCoro::Task<void> GuildOperations::updateVoiceState(
    QString guildId, QString channelId, bool deafened, bool muted, bool streaming)
{
    wire::UpdateVoiceStateRequest request;
    request.set_guild_id(toWireText(guildId));
    request.set_channel_id(toWireText(channelId));
    request.set_muted(muted);
    request.set_deafened(deafened);
    request.set_streaming(streaming);
    request.set_video(false);
    const auto reply = co_await m_core.guild->updateVoiceState(std::move(request));
    logged("updateVoiceState", reply);
}

} // namespace services
