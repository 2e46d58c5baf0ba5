/*
 * Separates state code from the service by an abstract class of coroutine calls on guilds,
 * channels, roles, members, invites and comment threads. The class holds no state, so any order
 * between calls comes from the ids they need: a guild id has to be known before its channels or
 * roles can be changed. Calls that read or create hand back model objects, while leaving, deleting
 * and moderating report success or failure alone, and the caller must then bring its own copy up
 * to date.
 */
#pragma once

#include "models/AuditEntry.h"
#include "models/Chat.h"
#include "models/Guild.h"
#include "models/GuildBan.h"
#include "models/GuildCategory.h"
#include "models/GuildInvitePreview.h"
#include "models/GuildMemberInfo.h"
#include "models/GuildRole.h"
#include "models/GuildSnapshot.h"
#include "models/InviteLink.h"
#include "services/GuildOperations.h"
#include "services/ServiceResults.h"
#include "services/result/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace state {

// What guilds and comment threads need of the service. Every call completes on the window's loop with a
// Result; the adapter prints the failure line its operation prescribes.
class GuildBackend
{
public:
    // Virtual so that an adapter deleted through a GuildBackend pointer runs its own destructor.
    virtual ~GuildBackend() = default;

    // Arguments throughout the class are taken by value because a coroutine may still be suspended
    // when the caller's variables are gone; a reference parameter would then dangle.
    virtual QCoro::Task<services::Result<QList<model::Guild>>> fetchGuilds() = 0;
    virtual QCoro::Task<services::Result<model::GuildSnapshot>> getGuild(QString guildId) = 0;
    virtual QCoro::Task<services::Result<QList<model::GuildMemberInfo>>> members(QString guildId) = 0;
    virtual QCoro::Task<services::Result<QList<model::GuildBan>>> bans(QString guildId) = 0;
    virtual QCoro::Task<services::Result<QList<model::AuditEntry>>> auditLog(QString guildId) = 0;
    virtual QCoro::Task<services::Result<model::GuildInvitePreview>> previewInvite(QString slug) = 0;

    // Creating and joining yield the same GuildSnapshot as getGuild, so a caller can treat a new
    // guild like a fetched one without a second request.
    virtual QCoro::Task<services::Result<model::GuildSnapshot>> createGuild(QString name, QString templateName) = 0;
    virtual QCoro::Task<services::Result<model::GuildSnapshot>> joinBySlug(QString slug) = 0;
    virtual QCoro::Task<services::Result<model::Guild>> updateGuild(QString guildId, services::GuildChanges changes)
        = 0;
    virtual QCoro::Task<services::VoidResult> setGuildUsername(QString guildId, QString username) = 0;
    virtual QCoro::Task<services::VoidResult> leaveGuild(QString guildId) = 0;
    virtual QCoro::Task<services::VoidResult> deleteGuild(QString guildId) = 0;
    virtual QCoro::Task<services::Result<model::InviteLink>> createInvite(QString guildId) = 0;

    virtual QCoro::Task<services::Result<model::Chat>> createChannel(
        QString guildId, QString name, QString kind, QString parentId)
        = 0;
    virtual QCoro::Task<services::VoidResult> deleteChannel(QString guildId, QString channelId) = 0;
    virtual QCoro::Task<services::Result<model::GuildCategory>> createCategory(QString guildId, QString name) = 0;
    // Takes all moves in one call with one result, so the caller learns of success or failure for
    // the batch and not for each move.
    virtual QCoro::Task<services::VoidResult> reorderChannels(QString guildId, std::vector<services::ChannelMove> moves)
        = 0;

    virtual QCoro::Task<services::Result<model::GuildRole>> createRole(
        QString guildId, QString name, QString color, qint64 perms)
        = 0;
    virtual QCoro::Task<services::Result<model::GuildRole>> updateRole(
        QString guildId, QString roleId, services::RoleChanges changes)
        = 0;
    virtual QCoro::Task<services::VoidResult> deleteRole(QString guildId, QString roleId) = 0;

    virtual QCoro::Task<services::VoidResult> banMember(QString guildId, QString userId) = 0;
    virtual QCoro::Task<services::VoidResult> unbanMember(QString guildId, QString userId) = 0;
    virtual QCoro::Task<services::VoidResult> kickMember(QString guildId, QString userId) = 0;
    virtual QCoro::Task<services::VoidResult> timeoutMember(QString guildId, QString userId, qint64 untilMs) = 0;

    // The stored media path ("/media/...") of the uploaded bytes.
    virtual QCoro::Task<services::Result<QString>> uploadBytes(QByteArray bytes, QString ext) = 0;

    // Comment threads of channel posts.
    virtual QCoro::Task<services::Result<std::optional<services::DiscussionInfo>>> getDiscussion(
        QString chatId, QString postId)
        = 0;
    // Needs the id of the thread's root message, whereas getDiscussion above starts from the id of
    // the post.
    virtual QCoro::Task<services::Result<services::HistoryPage>> getThread(QString chatId, QString rootMessageId) = 0;
};

} // namespace state
