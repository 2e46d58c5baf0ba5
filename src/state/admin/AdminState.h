#pragma once

#include "models/AdminActionEntry.h"
#include "models/Chat.h"
#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "models/InviteLink.h"
#include "models/InvitePreview.h"
#include "models/UserResult.h"
#include "state/admin/AdminPorts.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class ChatListState;
class HistoryState;
class MessageActions;
class NavigationState;
class PostingRights;
class StateContext;

// Running groups and channels: the administration writes (each followed by the reload of what its page
// shows), the invite links and recent actions of the chat whose page is open, creating groups and channels,
// joining by invite, clearing a history, the chat-info page routing and the permission checks. The checks
// read only what is cached; the service enforces the rights itself.
class AdminState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString chatInfoChatId READ chatInfoChatId NOTIFY changed)
    Q_PROPERTY(QString chatInfoView READ chatInfoView WRITE setChatInfoView NOTIFY changed)
    Q_PROPERTY(QString chatInfoMemberId READ chatInfoMemberId WRITE setChatInfoMemberId NOTIFY changed)
    Q_PROPERTY(QVariantList inviteLinkRows READ inviteLinkRows NOTIFY changed)
    Q_PROPERTY(QVariantList recentActionRows READ recentActionRows NOTIFY changed)
public:
    AdminState(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
        NavigationState &nav, PostingRights &posting, MessageActions &actions, QObject *parent = nullptr);

    void setBackend(AdminBackend *backend) { m_backend = backend; }
    AdminBackend *backend() const { return m_backend; }

    // Writes. Each yields whether the service took it; a failure shows "Не удалось сохранить".
    QCoro::Task<bool> addMembersToChat(QString chatId, QStringList userIds);
    QCoro::Task<bool> promoteAdmin(QString chatId, QString userId, qint64 rights, QString title, bool anonymous);
    QCoro::Task<bool> demoteAdmin(QString chatId, QString userId);
    QCoro::Task<bool> banMember(QString chatId, QString userId);
    QCoro::Task<bool> unbanMember(QString chatId, QString userId);
    QCoro::Task<bool> restrictMember(QString chatId, QString userId, qint64 permissions, qint64 until);
    QCoro::Task<bool> liftRestriction(QString chatId, QString userId);
    QCoro::Task<bool> setDefaultPerms(QString chatId, qint64 permissions);
    QCoro::Task<bool> transferOwnership(QString chatId, QString userId);
    QCoro::Task<bool> setChatSettings(QString chatId, AdminChatSettings settings);
    QCoro::Task<bool> setChatAvatarPhoto(QString chatId, QByteArray bytes, QString extension);
    QCoro::Task<bool> revokeInviteLink(QString chatId, QString token);
    // Name and description; the chat list is reloaded after.
    QCoro::Task<bool> saveChatInfo(QString chatId, QString name, QString description);
    // The public tag ("" removes it), stored trimmed, without its first "@", in lower case: "" once saved,
    // else the service's word "taken", "invalid" or "error".
    QCoro::Task<QString> setChatTag(QString chatId, QString tag);
    static QString normalisedTag(const QString &typed);

    // Links a channel's discussion group ("" unlinks) and shows its own toasts; the chat list is reloaded.
    QCoro::Task<bool> setDiscussionGroup(QString channelId, QString groupId);

    // Reads.
    QCoro::Task<> fetchAdminState(QString chatId);
    QCoro::Task<> fetchMembers(QString chatId, QString filter = QStringLiteral("all"));
    QCoro::Task<> fetchInviteLinks(QString chatId);
    QCoro::Task<bool> createInviteLink(QString chatId, qint64 expiresAt, int usageLimit);
    QCoro::Task<> fetchRecentActions(QString chatId);

    // The people a query finds at the service (one leading "@" dropped); empty on failure, without a service
    // client and below three code points.
    QCoro::Task<std::vector<model::UserResult>> findUsers(QString query);
    // What an invite leads to; none on any failure or without a service client.
    QCoro::Task<std::optional<model::InvitePreview>> previewInvite(QString code);

    // One join at a time: a second press while one runs does nothing (a one-use link is spent once).
    QCoro::Task<bool> joinByInvite(QString code);
    bool joining() const { return m_joining; }
    QCoro::Task<bool> createGroupChat(QString name, QString description, QStringList memberIds, QString kind);
    QCoro::Task<bool> clearHistory(QString chatId);
    Q_INVOKABLE void openChatInfo(const QString &chatId);

    // Permission checks over the cached admin state and the chat record.
    QString myRole(const model::Chat &chat) const;
    bool canIManage(const model::Chat &chat) const;
    bool canIPin(const model::Chat &chat) const;
    bool canIInvite(const model::Chat &chat) const;
    bool canIManageInviteLinks(const model::Chat &chat) const;
    bool canDeleteOthersHere() const;

    const QList<model::InviteLink> &inviteLinks() const { return m_inviteLinks; }
    const QList<model::AdminActionEntry> &recentActions() const { return m_recentActions; }
    // The chat the lists above belong to: a page keyed by chat never shows another chat's list.
    const QString &inviteLinksChatId() const { return m_inviteLinksChatId; }
    const QString &recentActionsChatId() const { return m_recentActionsChatId; }
    QVariantList inviteLinkRows() const;
    QVariantList recentActionRows() const;

    const QString &chatInfoChatId() const { return m_chatInfoChatId; }
    const QString &chatInfoView() const { return m_chatInfoView; }
    void setChatInfoView(const QString &view);
    const QString &chatInfoMemberId() const { return m_chatInfoMemberId; }
    void setChatInfoMemberId(const QString &id);

    void clearSession();

signals:
    void changed();

private:
    bool refusedWithoutBackend(const char *label);
    QCoro::Task<> refreshChatInfo(QString chatId);
    model::Chat chatOf(const QString &chatId) const;

    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    ChatListState &m_chatList;
    NavigationState &m_nav;
    PostingRights &m_posting;
    MessageActions &m_actions;
    AdminBackend *m_backend = nullptr;
    QList<model::InviteLink> m_inviteLinks;
    QString m_inviteLinksChatId;
    QList<model::AdminActionEntry> m_recentActions;
    QString m_recentActionsChatId;
    QString m_chatInfoChatId;
    QString m_chatInfoView = QStringLiteral("info");
    QString m_chatInfoMemberId;
    bool m_joining = false;
    quint64 m_generation = 0; // raised by a new session: older answers are dropped
};

} // namespace state
