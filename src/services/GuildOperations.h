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

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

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

// Guild operations of the server client: reading, creating, joining and leaving guilds, channels and
// categories, roles, member moderation and voice rooms. Reads give nothing or an empty list (most log
// the failure); member moderation logs and throws ServiceError.
class GuildOperations
{
public:
    explicit GuildOperations(ServiceCore &core);

    QCoro::Task<QList<model::Guild>> fetchGuilds();
    QCoro::Task<std::optional<model::GuildSnapshot>> getGuild(QString guildId);
    // The query is not sent: the service lists every member.
    QCoro::Task<QList<model::GuildMemberInfo>> getGuildMembers(QString guildId, QString query = {});
    QCoro::Task<QList<model::GuildBan>> listGuildBans(QString guildId);
    QCoro::Task<QList<model::AuditEntry>> getGuildAuditLog(QString guildId);
    QCoro::Task<std::optional<model::GuildInvitePreview>> previewGuildInvite(QString slug);

    // A refusal with a text of the service is thrown as ServiceRefused; other failures give nothing.
    QCoro::Task<std::optional<model::GuildSnapshot>> createGuild(QString name, QString templateName);
    QCoro::Task<std::optional<model::GuildSnapshot>> joinGuildBySlug(QString slug);
    QCoro::Task<std::optional<model::Guild>> updateGuild(QString guildId, GuildChanges changes);
    // Nothing on success, else "taken", "invalid" or "error".
    QCoro::Task<std::optional<QString>> setGuildUsername(QString guildId, QString username);
    QCoro::Task<bool> leaveGuild(QString guildId);
    QCoro::Task<bool> deleteGuild(QString guildId);
    QCoro::Task<std::optional<model::InviteLink>> createGuildInvite(
        QString guildId, qint64 expiresAt = 0, int usageLimit = 0);

    QCoro::Task<std::optional<model::Chat>> createGuildChannel(
        QString guildId, QString name, QString kind, QString parentId);
    QCoro::Task<bool> deleteGuildChannel(QString guildId, QString channelId);
    QCoro::Task<std::optional<model::GuildCategory>> createGuildCategory(QString guildId, QString name);
    QCoro::Task<void> reorderChannels(QString guildId, std::vector<ChannelMove> moves);

    QCoro::Task<std::optional<model::GuildRole>> createRole(QString guildId, QString name, QString color, qint64 perms);
    QCoro::Task<std::optional<model::GuildRole>> updateRole(QString guildId, QString roleId, RoleChanges changes);
    QCoro::Task<bool> deleteRole(QString guildId, QString roleId);

    QCoro::Task<void> banGuildMember(QString guildId, QString userId, QString reason = {});
    QCoro::Task<void> unbanGuildMember(QString guildId, QString userId);
    QCoro::Task<void> kickGuildMember(QString guildId, QString userId, QString reason = {});
    QCoro::Task<void> timeoutMember(QString guildId, QString userId, qint64 untilMs, QString reason = {});

    QCoro::Task<std::optional<model::VoiceJoin>> joinVoice(QString guildId, QString channelId);
    QCoro::Task<void> leaveVoice(QString guildId, QString channelId);
    QCoro::Task<void> updateVoiceState(QString guildId, QString channelId, bool deafened, bool muted, bool streaming);

protected:
    ServiceCore &m_core;
};

} // namespace services
