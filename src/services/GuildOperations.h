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
#include "models/VoiceJoin.h"
#include "services/result/Result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace services {

struct ServiceCore;

// One move of a channel: any part left out is not sent.
struct ChannelMove
{
    std::optional<QString> channelId;
    std::optional<QString> parentId;
    std::optional<int> position;
};

// A guild's editable fields; all of them go to the service on every update.
struct GuildChanges
{
    QString accent;
    QString bannerUrl;
    QString description;
    QString iconUrl;
    QString name;
    QString systemChannelId;
};

// A role's editable fields; all of them go to the service on every update.
struct RoleChanges
{
    QString color;
    bool hoist = false;
    bool mentionable = false;
    QString name;
    qint64 perms = 0;
};

// Guild operations of one session: reading, creating, joining and leaving guilds, channels and
// categories, roles, member moderation and voice rooms. Each gives the Result of its one call; what a
// caller shows for a failure is chosen by FailureStyle. Once the session is gone every operation ends
// with Result::closed().
class GuildOperations
{
public:
    explicit GuildOperations(std::weak_ptr<ServiceCore> core);

    QCoro::Task<Result<QList<model::Guild>>> fetchGuilds();
    QCoro::Task<Result<model::GuildSnapshot>> getGuild(QString guildId);
    // The query is not sent: the service lists every member.
    QCoro::Task<Result<QList<model::GuildMemberInfo>>> getGuildMembers(QString guildId, QString query = {});
    QCoro::Task<Result<QList<model::GuildBan>>> listGuildBans(QString guildId);
    QCoro::Task<Result<QList<model::AuditEntry>>> getGuildAuditLog(QString guildId);
    QCoro::Task<Result<model::GuildInvitePreview>> previewGuildInvite(QString slug);

    QCoro::Task<Result<model::GuildSnapshot>> createGuild(QString name, QString templateName);
    QCoro::Task<Result<model::GuildSnapshot>> joinGuildBySlug(QString slug);
    // Every field goes to the service on every update.
    QCoro::Task<Result<model::Guild>> updateGuild(QString guildId, GuildChanges changes);
    QCoro::Task<VoidResult> setGuildUsername(QString guildId, QString username);
    QCoro::Task<VoidResult> leaveGuild(QString guildId);
    QCoro::Task<VoidResult> deleteGuild(QString guildId);
    QCoro::Task<Result<model::InviteLink>> createGuildInvite(QString guildId, qint64 expiresAt = 0, int usageLimit = 0);

    QCoro::Task<Result<model::Chat>> createGuildChannel(QString guildId, QString name, QString kind, QString parentId);
    QCoro::Task<VoidResult> deleteGuildChannel(QString guildId, QString channelId);
    QCoro::Task<Result<model::GuildCategory>> createGuildCategory(QString guildId, QString name);
    // Any part of a move left out is not sent.
    QCoro::Task<VoidResult> reorderChannels(QString guildId, std::vector<ChannelMove> moves);

    QCoro::Task<Result<model::GuildRole>> createRole(QString guildId, QString name, QString color, qint64 perms);
    QCoro::Task<Result<model::GuildRole>> updateRole(QString guildId, QString roleId, RoleChanges changes);
    QCoro::Task<VoidResult> deleteRole(QString guildId, QString roleId);

    QCoro::Task<VoidResult> banGuildMember(QString guildId, QString userId, QString reason = {});
    QCoro::Task<VoidResult> unbanGuildMember(QString guildId, QString userId);
    QCoro::Task<VoidResult> kickGuildMember(QString guildId, QString userId, QString reason = {});
    QCoro::Task<VoidResult> timeoutMember(QString guildId, QString userId, qint64 untilMs, QString reason = {});

    QCoro::Task<Result<model::VoiceJoin>> joinVoice(QString guildId, QString channelId);
    QCoro::Task<VoidResult> leaveVoice(QString guildId, QString channelId);
    QCoro::Task<VoidResult> updateVoiceState(
        QString guildId, QString channelId, bool deafened, bool muted, bool streaming);

private:
    std::weak_ptr<ServiceCore> m_core;
};

} // namespace services
