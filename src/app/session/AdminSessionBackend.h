/*
 * Implements the state layer's AdminBackend port as coroutines that answer with a Result or
 * VoidResult, so failures come back as values beside the data. ConnectedState builds one only when
 * its server session was created, after the media cache exists, and hands it to the admin state
 * through setBackend. On teardown that pointer is cleared first and this object destroyed next,
 * ahead of the session, the cache and the auth controller it borrows.
 */
#pragma once

#include "state/admin/AdminPorts.h"

#include <QPointer>

namespace services {
class MediaCache;
class ServerSession;
} // namespace services

namespace state {
class AuthController;
}

namespace app {

// Chat administration over one window's session: the admin operations of the server session, the tag
// check through the account actions and the photo upload through the window's media host.
class AdminSessionBackend final : public state::AdminBackend
{
public:
    AdminSessionBackend(services::ServerSession &session, services::MediaCache *media, state::AuthController *auth);

    // Parameters here and below are taken by value: a coroutine keeps its own copies in its frame,
    // while a reference could dangle once the caller's temporary is gone and the call is still
    // waiting.
    QCoro::Task<services::Result<model::ChatAdminState>> adminState(QString chatId) override;
    QCoro::Task<services::Result<std::vector<model::ChatMember>>> members(QString chatId, QString filter) override;
    QCoro::Task<services::VoidResult> addMembers(QString chatId, QStringList userIds) override;
    QCoro::Task<services::VoidResult> setMemberRole(
        QString chatId, QString userId, bool admin, qint64 rights, QString title, bool anon) override;
    QCoro::Task<services::VoidResult> restrictMember(
        QString chatId, QString userId, qint64 perms, qint64 until, bool lift) override;
    QCoro::Task<services::VoidResult> banMember(QString chatId, QString userId) override;
    QCoro::Task<services::VoidResult> unbanMember(QString chatId, QString userId) override;
    QCoro::Task<services::VoidResult> setDefaultPermissions(QString chatId, qint64 perms) override;
    QCoro::Task<services::VoidResult> transferOwnership(QString chatId, QString userId) override;
    QCoro::Task<services::VoidResult> setChatSettings(QString chatId, state::AdminChatSettings settings) override;
    QCoro::Task<services::VoidResult> setChatInfo(QString chatId, QString name, QString description) override;
    QCoro::Task<services::VoidResult> setChatUsername(QString chatId, QString username) override;
    QCoro::Task<services::Result<state::TagCheck>> checkChatUsername(QString chatId, QString username) override;
    // Takes no chat id, so it names no chat to change; setChatAvatar is the separate call that
    // pairs a chat with a path.
    QCoro::Task<services::Result<QString>> uploadBytes(QByteArray bytes, QString ext) override;
    QCoro::Task<services::VoidResult> setChatAvatar(QString chatId, QString path) override;
    QCoro::Task<services::VoidResult> setDiscussionGroup(QString chatId, QString groupId) override;
    QCoro::Task<services::Result<QList<model::InviteLink>>> inviteLinks(QString chatId) override;
    QCoro::Task<services::Result<model::InviteLink>> createInviteLink(
        QString chatId, qint64 expiresAt, int usageLimit) override;
    QCoro::Task<services::VoidResult> revokeInviteLink(QString chatId, QString token) override;
    QCoro::Task<services::Result<QList<model::AdminActionEntry>>> recentActions(QString chatId) override;
    // Keyed by the invite code alone, as is joinByInvite, so the caller needs no chat id
    // beforehand.
    QCoro::Task<services::Result<model::InvitePreview>> previewInvite(QString code) override;
    QCoro::Task<services::Result<model::Chat>> joinByInvite(QString code) override;
    QCoro::Task<services::Result<model::Chat>> createGroup(
        QString name, QString description, QStringList memberIds, QString kind) override;
    QCoro::Task<services::VoidResult> clearHistory(QString chatId) override;

private:
    // Borrowed and not rebindable: this object must be gone before the session is.
    services::ServerSession &m_session;
    // A plain pointer, which does not turn null when the cache is destroyed; the owner's teardown
    // order keeps it valid.
    services::MediaCache *m_media;
    // Turns null by itself when the controller is destroyed, so test it before use and again after
    // each co_await.
    QPointer<state::AuthController> m_auth;
};

} // namespace app
