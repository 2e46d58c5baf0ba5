#pragma once

#include "models/AdminActionEntry.h"
#include "models/Chat.h"
#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "models/InviteLink.h"
#include "models/InvitePreview.h"
#include "services/result/Result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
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
// restrictions, bans and invite links. Each gives the Result of its one call; what a caller shows for a
// failure is chosen by FailureStyle. Once the session is gone every operation ends with Result::closed().
class AdminOperations
{
public:
    explicit AdminOperations(std::weak_ptr<ServiceCore> core);

    QCoro::Task<Result<model::Chat>> createChat(QString userId);
    QCoro::Task<Result<model::Chat>> createGroup(
        QString name, QString description, QStringList memberIds, QString kind);
    QCoro::Task<Result<model::InvitePreview>> previewInvite(QString token);
    QCoro::Task<Result<model::Chat>> joinByInvite(QString token);

    QCoro::Task<VoidResult> setChatInfo(QString chatId, QString name, QString description);
    QCoro::Task<VoidResult> setChatUsername(QString chatId, QString username);
    QCoro::Task<VoidResult> setChatAvatar(QString chatId, QString avatarUrl);
    // Every field goes to the service every time.
    QCoro::Task<VoidResult> setChatSettings(QString chatId, ChatSettings settings);
    QCoro::Task<VoidResult> setChatPrefs(QString chatId, bool archived, bool mute, bool pin);
    QCoro::Task<VoidResult> setDefaultPermissions(QString chatId, qint64 perms);
    // An empty group id unlinks.
    QCoro::Task<VoidResult> setDiscussionGroup(QString chatId, QString groupId);
    QCoro::Task<VoidResult> transferOwnership(QString chatId, QString userId);
    QCoro::Task<VoidResult> deleteOwnedGroup(QString chatId);

    QCoro::Task<Result<QList<model::ChatMember>>> getChatMembers(
        QString chatId, QString query, QString filter = QStringLiteral("all"));
    QCoro::Task<Result<model::ChatAdminState>> getChatAdminState(QString chatId);
    QCoro::Task<VoidResult> addMembers(QString chatId, QStringList userIds);
    QCoro::Task<VoidResult> removeMember(QString chatId, QString userId);
    // The rights go with a demotion too: the service clears them from it.
    QCoro::Task<VoidResult> setMemberRole(
        QString chatId, QString userId, bool admin, bool anon = false, qint64 rights = 0, QString title = {});
    QCoro::Task<VoidResult> restrictMember(
        QString chatId, QString userId, qint64 perms, qint64 until, bool lift = false);
    QCoro::Task<VoidResult> banMember(QString chatId, QString userId);
    QCoro::Task<VoidResult> unbanMember(QString chatId, QString userId);
    QCoro::Task<Result<QList<model::AdminActionEntry>>> getRecentActions(QString chatId);

    QCoro::Task<Result<QList<model::InviteLink>>> listInviteLinks(QString chatId);
    QCoro::Task<Result<model::InviteLink>> createInviteLink(QString chatId, qint64 expiresAt, int usageLimit);
    QCoro::Task<VoidResult> revokeInviteLink(QString chatId, QString token);

private:
    std::weak_ptr<ServiceCore> m_core;
};

} // namespace services
