/*
 * Forwards the guild and thread calls of the state layer to the server session and hands back what
 * the server answered. Nearly all methods share one shape: pick the session's guild or chat
 * operations, move the arguments in, await the reply, pass it to logFailure under the operation's
 * name, and return it unchanged. No guild data is kept between calls, so callers hold the results
 * themselves. Only the icon upload leaves this path and goes through the media cache's host.
 */
#include "app/session/GuildSessionBackend.h"

#include "services/ChatOperations.h"
#include "services/FailureStyle.h"
#include "services/GuildOperations.h"
#include "services/ServerSession.h"
#include "services/media/MediaCache.h"

namespace app {

using services::Result;
using services::VoidResult;

// Only stores its two collaborators and makes no request. The session must outlive this object and
// its running calls; media may be null, which uploadBytes checks for.
GuildSessionBackend::GuildSessionBackend(services::ServerSession &session, services::MediaCache *media)
    : m_session(session)
    , m_media(media)
{ }

QCoro::Task<Result<QList<model::Guild>>> GuildSessionBackend::fetchGuilds()
{
    // The operations object is asked for on each call and not kept. The reply needs a name because
    // it is read twice, first by logFailure and then by co_return.
    auto result = co_await m_session.guilds().fetchGuilds();
    // Successful results are passed in as well, so no branch is needed here. Logging does not
    // consume the failure: the caller still receives it and has to handle it.
    services::logFailure("fetchGuilds", result);
    co_return result;
}

QCoro::Task<Result<model::GuildSnapshot>> GuildSessionBackend::getGuild(QString guildId)
{
    // The id arrived by value and lives in the coroutine frame, so it can be moved on. It must not
    // be read after this line, for example to add it to the log call.
    auto result = co_await m_session.guilds().getGuild(std::move(guildId));
    services::logFailure("getGuild", result);
    co_return result;
}

QCoro::Task<Result<QList<model::GuildMemberInfo>>> GuildSessionBackend::members(QString guildId)
{
    auto result = co_await m_session.guilds().getGuildMembers(std::move(guildId));
    // The label is the name of the session operation, not of this method: a failure of members is
    // logged as getGuildMembers. Keep the label in step with the call above it when either
    // changes.
    services::logFailure("getGuildMembers", result);
    co_return result;
}

QCoro::Task<Result<QList<model::GuildBan>>> GuildSessionBackend::bans(QString guildId)
{
    auto result = co_await m_session.guilds().listGuildBans(std::move(guildId));
    services::logFailure("listGuildBans", result);
    co_return result;
}

QCoro::Task<Result<QList<model::AuditEntry>>> GuildSessionBackend::auditLog(QString guildId)
{
    auto result = co_await m_session.guilds().getGuildAuditLog(std::move(guildId));
    services::logFailure("getGuildAuditLog", result);
    co_return result;
}

QCoro::Task<Result<model::GuildInvitePreview>> GuildSessionBackend::previewInvite(QString slug)
{
    // The slug is sent exactly as given; a full invite link is not cut down to its slug here, so
    // the caller has to do that first.
    auto result = co_await m_session.guilds().previewGuildInvite(std::move(slug));
    services::logFailure("previewGuildInvite", result);
    co_return result;
}

QCoro::Task<Result<model::GuildSnapshot>> GuildSessionBackend::createGuild(QString name, QString templateName)
{
    // Neither the name nor the template name is checked, so empty strings reach the operation as
    // they are.
    auto result = co_await m_session.guilds().createGuild(std::move(name), std::move(templateName));
    services::logFailure("createGuild", result);
    co_return result;
}

QCoro::Task<Result<model::GuildSnapshot>> GuildSessionBackend::joinBySlug(QString slug)
{
    // Joining answers with the same snapshot type as getGuild and createGuild, so a caller can
    // handle all three replies alike, whereas updateGuild returns a plain Guild.
    auto result = co_await m_session.guilds().joinGuildBySlug(std::move(slug));
    services::logFailure("joinGuildBySlug", result);
    co_return result;
}

QCoro::Task<Result<model::Guild>> GuildSessionBackend::updateGuild(QString guildId, services::GuildChanges changes)
{
    auto result = co_await m_session.guilds().updateGuild(std::move(guildId), std::move(changes));
    services::logFailure("updateGuild", result);
    co_return result;
}

QCoro::Task<VoidResult> GuildSessionBackend::setGuildUsername(QString guildId, QString username)
{
    // A success carries no data, as with the other VoidResult methods; the caller has to apply the
    // change to its own state or fetch again.
    auto result = co_await m_session.guilds().setGuildUsername(std::move(guildId), std::move(username));
    services::logFailure("setGuildUsername", result);
    co_return result;
}

QCoro::Task<VoidResult> GuildSessionBackend::leaveGuild(QString guildId)
{
    auto result = co_await m_session.guilds().leaveGuild(std::move(guildId));
    services::logFailure("leaveGuild", result);
    co_return result;
}

QCoro::Task<VoidResult> GuildSessionBackend::deleteGuild(QString guildId)
{
    auto result = co_await m_session.guilds().deleteGuild(std::move(guildId));
    services::logFailure("deleteGuild", result);
    co_return result;
}

QCoro::Task<Result<model::InviteLink>> GuildSessionBackend::createInvite(QString guildId)
{
    // The two zeros are fixed here, so callers of createInvite cannot choose these arguments.
    // Offering them means widening the GuildBackend interface too.
    auto result = co_await m_session.guilds().createGuildInvite(std::move(guildId), 0, 0);
    services::logFailure("createGuildInvite", result);
    co_return result;
}

QCoro::Task<Result<model::Chat>> GuildSessionBackend::createChannel(
    QString guildId, QString name, QString kind, QString parentId)
{
    // All four strings go on in this order. They share one type, so swapping two of them would
    // still compile and send the wrong values.
    auto result = co_await m_session.guilds().createGuildChannel(
        std::move(guildId), std::move(name), std::move(kind), std::move(parentId));
    services::logFailure("createGuildChannel", result);
    co_return result;
}

QCoro::Task<VoidResult> GuildSessionBackend::deleteChannel(QString guildId, QString channelId)
{
    auto result = co_await m_session.guilds().deleteGuildChannel(std::move(guildId), std::move(channelId));
    services::logFailure("deleteGuildChannel", result);
    co_return result;
}

QCoro::Task<Result<model::GuildCategory>> GuildSessionBackend::createCategory(QString guildId, QString name)
{
    auto result = co_await m_session.guilds().createGuildCategory(std::move(guildId), std::move(name));
    services::logFailure("createGuildCategory", result);
    co_return result;
}

QCoro::Task<VoidResult> GuildSessionBackend::reorderChannels(QString guildId, std::vector<services::ChannelMove> moves)
{
    // The whole list of moves travels in one call and gives one result, so no outcome per channel
    // is reported. An empty list is forwarded too.
    auto result = co_await m_session.guilds().reorderChannels(std::move(guildId), std::move(moves));
    services::logFailure("reorderChannels", result);
    co_return result;
}

QCoro::Task<Result<model::GuildRole>> GuildSessionBackend::createRole(
    QString guildId, QString name, QString color, qint64 perms)
{
    // The permissions are a plain 64-bit integer, passed on without masking or a range check.
    auto result = co_await m_session.guilds().createRole(std::move(guildId), std::move(name), std::move(color), perms);
    services::logFailure("createRole", result);
    co_return result;
}

QCoro::Task<Result<model::GuildRole>> GuildSessionBackend::updateRole(
    QString guildId, QString roleId, services::RoleChanges changes)
{
    auto result = co_await m_session.guilds().updateRole(std::move(guildId), std::move(roleId), std::move(changes));
    services::logFailure("updateRole", result);
    co_return result;
}

QCoro::Task<VoidResult> GuildSessionBackend::deleteRole(QString guildId, QString roleId)
{
    auto result = co_await m_session.guilds().deleteRole(std::move(guildId), std::move(roleId));
    services::logFailure("deleteRole", result);
    co_return result;
}

QCoro::Task<VoidResult> GuildSessionBackend::banMember(QString guildId, QString userId)
{
    auto result = co_await m_session.guilds().banGuildMember(std::move(guildId), std::move(userId));
    services::logFailure("banGuildMember", result);
    co_return result;
}

QCoro::Task<VoidResult> GuildSessionBackend::unbanMember(QString guildId, QString userId)
{
    auto result = co_await m_session.guilds().unbanGuildMember(std::move(guildId), std::move(userId));
    services::logFailure("unbanGuildMember", result);
    co_return result;
}

QCoro::Task<VoidResult> GuildSessionBackend::kickMember(QString guildId, QString userId)
{
    auto result = co_await m_session.guilds().kickGuildMember(std::move(guildId), std::move(userId));
    services::logFailure("kickGuildMember", result);
    co_return result;
}

QCoro::Task<VoidResult> GuildSessionBackend::timeoutMember(QString guildId, QString userId, qint64 untilMs)
{
    // The time value is forwarded untouched: it is neither compared with a clock nor limited here.
    auto result = co_await m_session.guilds().timeoutMember(std::move(guildId), std::move(userId), untilMs);
    services::logFailure("timeoutMember", result);
    co_return result;
}

QCoro::Task<Result<std::optional<services::DiscussionInfo>>> GuildSessionBackend::getDiscussion(
    QString chatId, QString postId)
{
    // Discussions and threads come from the session's chat operations, not its guild operations. A
    // successful result may still hold an empty optional, so callers check for failure first and
    // then for a value.
    auto result = co_await m_session.chats().getDiscussion(std::move(chatId), std::move(postId));
    services::logFailure("getDiscussion", result);
    co_return result;
}

QCoro::Task<Result<services::HistoryPage>> GuildSessionBackend::getThread(QString chatId, QString rootMessageId)
{
    // One call returns one HistoryPage; no further page is requested here.
    auto result = co_await m_session.chats().getThread(std::move(chatId), std::move(rootMessageId));
    services::logFailure("getThread", result);
    co_return result;
}

QCoro::Task<Result<QString>> GuildSessionBackend::uploadBytes(QByteArray bytes, QString ext)
{
    // Without a media cache the call ends before any request, with an Offline failure, so callers
    // handle it like other failed results and need no null check of their own.
    if (!m_media)
        co_return Result<QString>::failure(services::Status::Offline, QStringLiteral("no media host"));
    // The bytes are moved to avoid holding a second reference to the picture during the upload. On
    // success the result carries a string from the host, passed on as it came.
    co_return co_await m_media->host().uploadBytes(std::move(bytes), std::move(ext));
}

} // namespace app
