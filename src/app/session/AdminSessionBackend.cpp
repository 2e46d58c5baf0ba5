/*
 * Carries out chat administration requests on the server session. Most methods take the same path:
 * await the matching operation, log a failure under that operation's name and hand the result back
 * unchanged, so callers still have to test it. members() and setChatSettings() also convert
 * between types, while checkChatUsername() and uploadBytes() depend on the account and the media
 * cache instead of the session.
 */
#include "app/session/AdminSessionBackend.h"

#include "services/AdminOperations.h"
#include "services/ChatOperations.h"
#include "services/FailureStyle.h"
#include "services/ServerSession.h"
#include "services/media/MediaCache.h"
#include "state/auth/AccountActions.h"
#include "state/auth/AuthController.h"

namespace app {

using services::Result;
using services::VoidResult;

// Media and auth may be null: uploadBytes() and checkChatUsername() then answer with a failure,
// and the other methods do not use them.
AdminSessionBackend::AdminSessionBackend(
    services::ServerSession &session, services::MediaCache *media, state::AuthController *auth)
    : m_session(session)
    , m_media(media)
    , m_auth(auth)
{ }

// Arguments are taken by value here and below because a coroutine keeps them in its frame; a
// reference could dangle once the caller moves on. From the frame they are moved into the
// operation.
QCoro::Task<Result<model::ChatAdminState>> AdminSessionBackend::adminState(QString chatId)
{
    auto result = co_await m_session.admin().getChatAdminState(std::move(chatId));
    services::logFailure("getChatAdminState", result);
    co_return result;
}

QCoro::Task<Result<QList<model::InviteLink>>> AdminSessionBackend::inviteLinks(QString chatId)
{
    auto result = co_await m_session.admin().listInviteLinks(std::move(chatId));
    services::logFailure("listInviteLinks", result);
    co_return result;
}

// Neither expiresAt nor usageLimit is examined here; a zero goes on as given.
QCoro::Task<Result<model::InviteLink>> AdminSessionBackend::createInviteLink(
    QString chatId, qint64 expiresAt, int usageLimit)
{
    auto result = co_await m_session.admin().createInviteLink(std::move(chatId), expiresAt, usageLimit);
    services::logFailure("createInviteLink", result);
    co_return result;
}

QCoro::Task<VoidResult> AdminSessionBackend::revokeInviteLink(QString chatId, QString token)
{
    auto result = co_await m_session.admin().revokeInviteLink(std::move(chatId), std::move(token));
    services::logFailure("revokeInviteLink", result);
    co_return result;
}

QCoro::Task<Result<QList<model::AdminActionEntry>>> AdminSessionBackend::recentActions(QString chatId)
{
    auto result = co_await m_session.admin().getRecentActions(std::move(chatId));
    services::logFailure("getRecentActions", result);
    co_return result;
}

QCoro::Task<Result<model::InvitePreview>> AdminSessionBackend::previewInvite(QString code)
{
    auto result = co_await m_session.admin().previewInvite(std::move(code));
    services::logFailure("previewInvite", result);
    co_return result;
}

QCoro::Task<Result<model::Chat>> AdminSessionBackend::joinByInvite(QString code)
{
    auto result = co_await m_session.admin().joinByInvite(std::move(code));
    services::logFailure("joinByInvite", result);
    co_return result;
}

// The kind is a plain string and is not checked here.
QCoro::Task<Result<model::Chat>> AdminSessionBackend::createGroup(
    QString name, QString description, QStringList memberIds, QString kind)
{
    auto result = co_await m_session.admin().createGroup(
        std::move(name), std::move(description), std::move(memberIds), std::move(kind));
    services::logFailure("createGroup", result);
    co_return result;
}

// Unlike its neighbours, this goes to the session's chat operations and not to the admin ones.
QCoro::Task<VoidResult> AdminSessionBackend::clearHistory(QString chatId)
{
    auto result = co_await m_session.chats().clearHistory(std::move(chatId));
    services::logFailure("clearHistory", result);
    co_return result;
}

// The ids go out in one call, so a single result stands for the whole list.
QCoro::Task<VoidResult> AdminSessionBackend::addMembers(QString chatId, QStringList userIds)
{
    auto result = co_await m_session.admin().addMembers(std::move(chatId), std::move(userIds));
    services::logFailure("addMembers", result);
    co_return result;
}

QCoro::Task<VoidResult> AdminSessionBackend::setMemberRole(
    QString chatId, QString userId, bool admin, qint64 rights, QString title, bool anon)
{
    // The operation wants anon before rights and title, unlike this method's own order. Since bool
    // and qint64 convert into each other, a mix-up would still compile.
    auto result = co_await m_session.admin().setMemberRole(
        std::move(chatId), std::move(userId), admin, anon, rights, std::move(title));
    services::logFailure("setMemberRole", result);
    co_return result;
}

QCoro::Task<VoidResult> AdminSessionBackend::restrictMember(
    QString chatId, QString userId, qint64 perms, qint64 until, bool lift)
{
    // perms and until have the same type, so the compiler would not notice them swapped.
    auto result = co_await m_session.admin().restrictMember(std::move(chatId), std::move(userId), perms, until, lift);
    services::logFailure("restrictMember", result);
    co_return result;
}

// Banning and its reversal are two operations, whereas restrictMember() has one call with a lift
// flag.
QCoro::Task<VoidResult> AdminSessionBackend::banMember(QString chatId, QString userId)
{
    auto result = co_await m_session.admin().banMember(std::move(chatId), std::move(userId));
    services::logFailure("banMember", result);
    co_return result;
}

QCoro::Task<VoidResult> AdminSessionBackend::unbanMember(QString chatId, QString userId)
{
    auto result = co_await m_session.admin().unbanMember(std::move(chatId), std::move(userId));
    services::logFailure("unbanMember", result);
    co_return result;
}

// The value is passed on whole; nothing here merges it with the permissions in force.
QCoro::Task<VoidResult> AdminSessionBackend::setDefaultPermissions(QString chatId, qint64 perms)
{
    auto result = co_await m_session.admin().setDefaultPermissions(std::move(chatId), perms);
    services::logFailure("setDefaultPermissions", result);
    co_return result;
}

// Chat id first, then user id: both are strings, so only the order tells them apart.
QCoro::Task<VoidResult> AdminSessionBackend::transferOwnership(QString chatId, QString userId)
{
    auto result = co_await m_session.admin().transferOwnership(std::move(chatId), std::move(userId));
    services::logFailure("transferOwnership", result);
    co_return result;
}

// Name and description travel together, so a caller changing one must pass the current text of the
// other as well.
QCoro::Task<VoidResult> AdminSessionBackend::setChatInfo(QString chatId, QString name, QString description)
{
    auto result = co_await m_session.admin().setChatInfo(std::move(chatId), std::move(name), std::move(description));
    services::logFailure("setChatInfo", result);
    co_return result;
}

// Does not ask first whether the name is free; checkChatUsername() is a separate call.
QCoro::Task<VoidResult> AdminSessionBackend::setChatUsername(QString chatId, QString username)
{
    auto result = co_await m_session.admin().setChatUsername(std::move(chatId), std::move(username));
    services::logFailure("setChatUsername", result);
    co_return result;
}

// Takes a path and not the picture itself; sending bytes is the work of uploadBytes().
QCoro::Task<VoidResult> AdminSessionBackend::setChatAvatar(QString chatId, QString path)
{
    auto result = co_await m_session.admin().setChatAvatar(std::move(chatId), std::move(path));
    services::logFailure("setChatAvatar", result);
    co_return result;
}

QCoro::Task<VoidResult> AdminSessionBackend::setDiscussionGroup(QString chatId, QString groupId)
{
    auto result = co_await m_session.admin().setDiscussionGroup(std::move(chatId), std::move(groupId));
    services::logFailure("setDiscussionGroup", result);
    co_return result;
}

QCoro::Task<Result<std::vector<model::ChatMember>>> AdminSessionBackend::members(QString chatId, QString filter)
{
    auto result = co_await m_session.admin().getChatMembers(std::move(chatId), QString(), std::move(filter));
    services::logFailure("getChatMembers", result);
    // A failure is rebuilt with the same status and message because the result type differs.
    // Leaving here also matters for the code below, which dereferences the value.
    if (!result.ok())
        co_return Result<std::vector<model::ChatMember>>::failure(result.status, result.message);
    // The members are copied one by one into the vector the state layer expects.
    co_return Result<std::vector<model::ChatMember>>::success(
        std::vector<model::ChatMember>(result.value->begin(), result.value->end()));
}

QCoro::Task<VoidResult> AdminSessionBackend::setChatSettings(QString chatId, state::AdminChatSettings settings)
{
    // Copied field by field between the two layers' types. A setting added to both must be added
    // here too, or it would silently keep its default on the way out.
    services::ChatSettings wire;
    wire.autodeleteDays = settings.autodeleteDays;
    wire.callsDisabled = settings.callsDisabled;
    wire.historyVisible = settings.historyVisible;
    wire.membersHidden = settings.membersHidden;
    wire.signMessages = settings.signMessages;
    wire.slowmodeSeconds = settings.slowmodeSeconds;
    auto result = co_await m_session.admin().setChatSettings(std::move(chatId), wire);
    services::logFailure("setChatSettings", result);
    co_return result;
}

QCoro::Task<Result<state::TagCheck>> AdminSessionBackend::checkChatUsername(QString chatId, QString username)
{
    // The username check runs through the signed-in account, so without a controller or an account
    // it ends before anything is asked.
    if (!m_auth || !m_auth->account())
        co_return Result<state::TagCheck>::failure(services::Status::Unauthenticated, QStringLiteral("signed out"));
    // The order is reversed here: the username comes first and the chat id second.
    const auto check = co_await m_auth->account()->checkUsername(std::move(username), std::move(chatId));
    // No answer at all is a failure, while a taken or malformed name is a success whose flags say
    // so.
    if (!check)
        co_return Result<state::TagCheck>::failure(services::Status::Offline, QStringLiteral("no answer"));
    co_return Result<state::TagCheck>::success({check->valid, check->available});
}

QCoro::Task<Result<QString>> AdminSessionBackend::uploadBytes(QByteArray bytes, QString ext)
{
    if (!m_media)
        co_return Result<QString>::failure(services::Status::Offline, QStringLiteral("no media host"));
    // The host's result goes straight back, and no failure is logged at this level.
    co_return co_await m_media->host().uploadBytes(std::move(bytes), std::move(ext));
}

} // namespace app
