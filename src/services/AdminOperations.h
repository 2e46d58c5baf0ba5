#pragma once

#include "models/AdminActionEntry.h"
#include "models/Chat.h"
#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "models/InviteLink.h"
#include "models/InvitePreview.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace services {

struct ServiceCore;

// Chat settings as the administration writes them: every field goes to the service every time.
struct ChatSettings
{
    int autodeleteDays = 0;
    bool callsDisabled = false;
    bool historyVisible = false;
    bool membersHidden = false;
    bool signMessages = false;
    int slowmodeSeconds = 0;
};

// Creating and joining chats and groups, and administering them: properties, members, rights,
// restrictions, bans and invite links. Most writes log a failure and throw ServiceError; reads give
// nothing or an empty list; the username setter and member removal answer a status word.
class AdminOperations
{
public:
    explicit AdminOperations(ServiceCore &core);

    // A failure is thrown as ServiceError, unlogged.
    QCoro::Task<model::Chat> createChat(QString userId);
    // A refusal with a text of the service is thrown as ServiceRefused; other failures as ServiceError.
    QCoro::Task<model::Chat> createGroup(QString name, QString description, QStringList memberIds, QString kind);
    QCoro::Task<std::optional<model::InvitePreview>> previewInvite(QString token);
    QCoro::Task<std::optional<model::Chat>> joinByInvite(QString token);

    QCoro::Task<void> setChatInfo(QString chatId, QString name, QString description);
    // Nothing on success, else "taken", "invalid" or "error".
    QCoro::Task<std::optional<QString>> setChatUsername(QString chatId, QString username);
    QCoro::Task<void> setChatAvatar(QString chatId, QString avatarUrl);
    QCoro::Task<void> setChatSettings(QString chatId, ChatSettings settings);
    // Logged only: the caller keeps its local change either way.
    QCoro::Task<void> setChatPrefs(QString chatId, bool archived, bool mute, bool pin);
    QCoro::Task<void> setDefaultPermissions(QString chatId, qint64 perms);
    // An empty group id unlinks; a failure is thrown unlogged.
    QCoro::Task<void> setDiscussionGroup(QString chatId, QString groupId);
    QCoro::Task<void> transferOwnership(QString chatId, QString userId);
    QCoro::Task<bool> deleteOwnedGroup(QString chatId);

    QCoro::Task<std::optional<QList<model::ChatMember>>> getChatMembers(
        QString chatId, QString query, QString filter = QStringLiteral("all"));
    QCoro::Task<std::optional<model::ChatAdminState>> getChatAdminState(QString chatId);
    QCoro::Task<void> addMembers(QString chatId, QStringList userIds);
    // Nothing on success, else "owner" or "error".
    QCoro::Task<std::optional<QString>> removeMember(QString chatId, QString userId);
    QCoro::Task<void> setMemberRole(
        QString chatId, QString userId, bool admin, bool anon = false, qint64 rights = 0, QString title = {});
    QCoro::Task<void> restrictMember(QString chatId, QString userId, qint64 perms, qint64 until, bool lift = false);
    QCoro::Task<void> banMember(QString chatId, QString userId);
    QCoro::Task<void> unbanMember(QString chatId, QString userId);
    QCoro::Task<QList<model::AdminActionEntry>> getRecentActions(QString chatId);

    QCoro::Task<QList<model::InviteLink>> listInviteLinks(QString chatId);
    QCoro::Task<std::optional<model::InviteLink>> createInviteLink(QString chatId, qint64 expiresAt, int usageLimit);
    QCoro::Task<void> revokeInviteLink(QString chatId, QString token);

protected:
    ServiceCore &m_core;
};

} // namespace services
