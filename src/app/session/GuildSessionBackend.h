/*
 * Declares the session-backed implementation of the guild interface that the state layer calls.
 * Calls come in through GuildBackend, run as coroutines on the borrowed session or media cache,
 * and end in a Result or VoidResult that the caller awaits. The object holds nothing but those two
 * borrowed links, so its lifetime must fit inside theirs.
 */
#pragma once

#include "state/GuildPorts.h"

namespace services {
// Forward declarations suffice because the class keeps only a reference and a pointer; the source
// file includes the full definitions.
class MediaCache;
class ServerSession;
} // namespace services

namespace app {

// Guilds and comment threads over one window's session: the guild and chat operations of the server session
// and the icon upload through the window's media host; each failure prints the line its operation prescribes.
class GuildSessionBackend final : public state::GuildBackend
{
public:
    // The session is required, hence the reference; the media cache is optional, hence the
    // pointer, and without it only uploads fail.
    GuildSessionBackend(services::ServerSession &session, services::MediaCache *media);

    QCoro::Task<services::Result<QList<model::Guild>>> fetchGuilds() override;
    // Arguments are taken by value throughout because these are coroutines: a reference parameter
    // could dangle once the caller's string is gone while the call is suspended.
    QCoro::Task<services::Result<model::GuildSnapshot>> getGuild(QString guildId) override;
    QCoro::Task<services::Result<QList<model::GuildMemberInfo>>> members(QString guildId) override;
    QCoro::Task<services::Result<QList<model::GuildBan>>> bans(QString guildId) override;
    QCoro::Task<services::Result<QList<model::AuditEntry>>> auditLog(QString guildId) override;
    QCoro::Task<services::Result<model::GuildInvitePreview>> previewInvite(QString slug) override;
    QCoro::Task<services::Result<model::GuildSnapshot>> createGuild(QString name, QString templateName) override;
    QCoro::Task<services::Result<model::GuildSnapshot>> joinBySlug(QString slug) override;
    QCoro::Task<services::Result<model::Guild>> updateGuild(QString guildId, services::GuildChanges changes) override;
    QCoro::Task<services::VoidResult> setGuildUsername(QString guildId, QString username) override;
    QCoro::Task<services::VoidResult> leaveGuild(QString guildId) override;
    QCoro::Task<services::VoidResult> deleteGuild(QString guildId) override;
    QCoro::Task<services::Result<model::InviteLink>> createInvite(QString guildId) override;
    QCoro::Task<services::Result<model::Chat>> createChannel(
        QString guildId, QString name, QString kind, QString parentId) override;
    QCoro::Task<services::VoidResult> deleteChannel(QString guildId, QString channelId) override;
    QCoro::Task<services::Result<model::GuildCategory>> createCategory(QString guildId, QString name) override;
    QCoro::Task<services::VoidResult> reorderChannels(
        QString guildId, std::vector<services::ChannelMove> moves) override;
    QCoro::Task<services::Result<model::GuildRole>> createRole(
        QString guildId, QString name, QString color, qint64 perms) override;
    QCoro::Task<services::Result<model::GuildRole>> updateRole(
        QString guildId, QString roleId, services::RoleChanges changes) override;
    QCoro::Task<services::VoidResult> deleteRole(QString guildId, QString roleId) override;
    QCoro::Task<services::VoidResult> banMember(QString guildId, QString userId) override;
    QCoro::Task<services::VoidResult> unbanMember(QString guildId, QString userId) override;
    QCoro::Task<services::VoidResult> kickMember(QString guildId, QString userId) override;
    QCoro::Task<services::VoidResult> timeoutMember(QString guildId, QString userId, qint64 untilMs) override;
    // Has two layers to unpack: the Result tells whether the call worked, the optional whether
    // there is a discussion.
    QCoro::Task<services::Result<std::optional<services::DiscussionInfo>>> getDiscussion(
        QString chatId, QString postId) override;
    QCoro::Task<services::Result<services::HistoryPage>> getThread(QString chatId, QString rootMessageId) override;
    QCoro::Task<services::Result<QString>> uploadBytes(QByteArray bytes, QString ext) override;

private:
    // Not owned. ConnectedState declares its session before this backend, so reverse member
    // destruction removes the backend first; keep that order.
    services::ServerSession &m_session;
    // Not owned and may be null; it is tested at each upload.
    services::MediaCache *m_media;
};

} // namespace app
