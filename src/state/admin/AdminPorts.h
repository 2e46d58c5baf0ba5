#pragma once

#include "models/AdminActionEntry.h"
#include "models/Chat.h"
#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "models/InviteLink.h"
#include "models/InvitePreview.h"
#include "services/result/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <vector>

namespace state {

// The chat settings the administration writes; every field goes to the service every time.
struct AdminChatSettings
{
    int autodeleteDays = 0;
    bool callsDisabled = false;
    bool historyVisible = false;
    bool membersHidden = false;
    bool signMessages = false;
    int slowmodeSeconds = 0;
};

// The service's word on a public tag.
struct TagCheck
{
    bool valid = false;
    bool available = false;
};

// What chat administration, creation and joining need of the service. Every call completes on the
// window's loop with a Result; the adapter prints the failure line its operation prescribes.
class AdminBackend
{
public:
    virtual ~AdminBackend() = default;

    virtual QCoro::Task<services::Result<model::ChatAdminState>> adminState(QString chatId) = 0;
    // `filter` is "all", "admins" or "banned".
    virtual QCoro::Task<services::Result<std::vector<model::ChatMember>>> members(QString chatId, QString filter) = 0;
    virtual QCoro::Task<services::VoidResult> addMembers(QString chatId, QStringList userIds) = 0;
    virtual QCoro::Task<services::VoidResult> setMemberRole(
        QString chatId, QString userId, bool admin, qint64 rights, QString title, bool anon)
        = 0;
    virtual QCoro::Task<services::VoidResult> restrictMember(
        QString chatId, QString userId, qint64 perms, qint64 until, bool lift)
        = 0;
    virtual QCoro::Task<services::VoidResult> banMember(QString chatId, QString userId) = 0;
    virtual QCoro::Task<services::VoidResult> unbanMember(QString chatId, QString userId) = 0;
    virtual QCoro::Task<services::VoidResult> setDefaultPermissions(QString chatId, qint64 perms) = 0;
    virtual QCoro::Task<services::VoidResult> transferOwnership(QString chatId, QString userId) = 0;
    virtual QCoro::Task<services::VoidResult> setChatSettings(QString chatId, AdminChatSettings settings) = 0;
    virtual QCoro::Task<services::VoidResult> setChatInfo(QString chatId, QString name, QString description) = 0;
    virtual QCoro::Task<services::VoidResult> setChatUsername(QString chatId, QString username) = 0;
    // Whether the tag is well formed and free for this chat.
    virtual QCoro::Task<services::Result<TagCheck>> checkChatUsername(QString chatId, QString username) = 0;
    // The stored media path ("/media/...") of the uploaded bytes.
    virtual QCoro::Task<services::Result<QString>> uploadBytes(QByteArray bytes, QString ext) = 0;
    virtual QCoro::Task<services::VoidResult> setChatAvatar(QString chatId, QString path) = 0;
    // An empty group id unlinks.
    virtual QCoro::Task<services::VoidResult> setDiscussionGroup(QString chatId, QString groupId) = 0;
    virtual QCoro::Task<services::Result<QList<model::InviteLink>>> inviteLinks(QString chatId) = 0;
    virtual QCoro::Task<services::Result<model::InviteLink>> createInviteLink(
        QString chatId, qint64 expiresAt, int usageLimit)
        = 0;
    virtual QCoro::Task<services::VoidResult> revokeInviteLink(QString chatId, QString token) = 0;
    virtual QCoro::Task<services::Result<QList<model::AdminActionEntry>>> recentActions(QString chatId) = 0;
    virtual QCoro::Task<services::Result<model::InvitePreview>> previewInvite(QString code) = 0;
    virtual QCoro::Task<services::Result<model::Chat>> joinByInvite(QString code) = 0;
    virtual QCoro::Task<services::Result<model::Chat>> createGroup(
        QString name, QString description, QStringList memberIds, QString kind)
        = 0;
    virtual QCoro::Task<services::VoidResult> clearHistory(QString chatId) = 0;
};

} // namespace state
