/*
 * Turns chat administration into single unary service calls. An operation fills a wire request
 * from its arguments and gives it to unaryCall together with m_core and a Chat client method. The
 * task that comes back is wrapped by mapped, with a converter to model types, where the caller
 * gets data, or by discarded where a VoidResult is enough. None of the operations is a coroutine
 * itself: the request is built at once, during the call, and the helper's task is returned. The
 * operations share no state but m_core, so any order between them is up to the caller.
 */
#include "services/AdminOperations.h"

#include "services/OperationCall.h"
#include "services/mapping/OperationMapping.h"
#include "services/mapping/WireMapping.h"

namespace services {

namespace {

using Chat = gen::ChatServiceClient;

// Converter for both createChat and joinByInvite, so it works only while both calls answer with a
// CreateChatResponse.
model::Chat chatOf(const wire::CreateChatResponse &response)
{
    return chatFromWire(response.chat());
}

// Separate from chatOf because createGroup answers with its own message type, though the chat sits
// under the same field name.
model::Chat groupOf(const wire::CreateGroupResponse &response)
{
    return chatFromWire(response.chat());
}

// For calls whose request is a chat id and nothing else: deleteChat, getChatAdminState,
// getRecentActions and listInviteLinks.
wire::ChatIdRequest chatIdRequest(const QString &chatId)
{
    wire::ChatIdRequest request;
    request.set_chat_id(toWireText(chatId));
    return request;
}

} // namespace

// The weak pointer keeps this object from prolonging the core's life. It is not locked in the
// operations but passed on to unaryCall as it is.
AdminOperations::AdminOperations(std::weak_ptr<ServiceCore> core)
    : m_core(std::move(core))
{ }

QCoro::Task<Result<model::Chat>> AdminOperations::createChat(QString userId)
{
    wire::CreateChatRequest request;
    request.set_user_id(toWireText(userId));
    return mapped(unaryCall(m_core, &Chat::createChat, std::move(request)), &chatOf);
}

QCoro::Task<Result<model::Chat>> AdminOperations::createGroup(
    QString name, QString description, QStringList memberIds, QString kind)
{
    wire::CreateGroupRequest request;
    request.set_name(toWireText(name));
    request.set_description(toWireText(description));
    // A list goes into the request's repeated field, which is reached through its mutable pointer
    // and has no plain setter.
    addTexts(request.mutable_member_ids(), memberIds);
    request.set_kind(toWireText(kind));
    return mapped(unaryCall(m_core, &Chat::createGroup, std::move(request)), &groupOf);
}

QCoro::Task<Result<model::InvitePreview>> AdminOperations::previewInvite(QString token)
{
    wire::PreviewInviteRequest request;
    request.set_token(toWireText(token));
    // The converter takes the whole response, so no small unwrapping function like chatOf is
    // needed.
    return mapped(unaryCall(m_core, &Chat::previewInvite, std::move(request)), &invitePreviewFromWire);
}

QCoro::Task<Result<model::Chat>> AdminOperations::joinByInvite(QString token)
{
    wire::JoinByInviteRequest request;
    request.set_token(toWireText(token));
    return mapped(unaryCall(m_core, &Chat::joinByInvite, std::move(request)), &chatOf);
}

QCoro::Task<VoidResult> AdminOperations::setChatInfo(QString chatId, QString name, QString description)
{
    wire::SetChatInfoRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_name(toWireText(name));
    request.set_description(toWireText(description));
    // The request is moved into the call, so every field has to be set before this line. Both
    // texts are set each time; a caller changing only the name still passes a description.
    return discarded(unaryCall(m_core, &Chat::setChatInfo, std::move(request)));
}

QCoro::Task<VoidResult> AdminOperations::setChatUsername(QString chatId, QString username)
{
    wire::SetChatUsernameRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_username(toWireText(username));
    return discarded(unaryCall(m_core, &Chat::setChatUsername, std::move(request)));
}

QCoro::Task<VoidResult> AdminOperations::setChatAvatar(QString chatId, QString avatarUrl)
{
    wire::SetChatAvatarRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_avatar_url(toWireText(avatarUrl));
    return discarded(unaryCall(m_core, &Chat::setChatAvatar, std::move(request)));
}

// A default ChatSettings is not "no change": filling in only slowmodeSeconds = 30 also sends
// autodeleteDays 0 and the four flags as false. Start from the chat's current settings and change
// the wanted field.
QCoro::Task<VoidResult> AdminOperations::setChatSettings(QString chatId, ChatSettings settings)
{
    wire::SetChatSettingsRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_slowmode_seconds(settings.slowmodeSeconds);
    request.set_autodelete_days(settings.autodeleteDays);
    request.set_history_visible(settings.historyVisible);
    request.set_sign_messages(settings.signMessages);
    request.set_calls_disabled(settings.callsDisabled);
    request.set_members_hidden(settings.membersHidden);
    return discarded(unaryCall(m_core, &Chat::setChatSettings, std::move(request)));
}

// The three flags are neighbouring bools, so swapped arguments compile without complaint. The
// order here is archived, mute, pin, while the setters below run the other way round. All three
// are sent even if one changed.
QCoro::Task<VoidResult> AdminOperations::setChatPrefs(QString chatId, bool archived, bool mute, bool pin)
{
    wire::SetChatPrefsRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_pin(pin);
    request.set_mute(mute);
    request.set_archived(archived);
    return discarded(unaryCall(m_core, &Chat::setChatPrefs, std::move(request)));
}

QCoro::Task<VoidResult> AdminOperations::setDefaultPermissions(QString chatId, qint64 perms)
{
    wire::SetDefaultPermissionsRequest request;
    request.set_chat_id(toWireText(chatId));
    // The mask is passed on as a 64-bit value, with no bits checked or changed here.
    request.set_perms(perms);
    return discarded(unaryCall(m_core, &Chat::setDefaultPermissions, std::move(request)));
}

QCoro::Task<VoidResult> AdminOperations::setDiscussionGroup(QString chatId, QString groupId)
{
    wire::SetDiscussionGroupRequest request;
    request.set_chat_id(toWireText(chatId));
    // An empty group id takes the same path as any other, with no branch for unlinking.
    request.set_group_id(toWireText(groupId));
    return discarded(unaryCall(m_core, &Chat::setDiscussionGroup, std::move(request)));
}

QCoro::Task<VoidResult> AdminOperations::transferOwnership(QString chatId, QString userId)
{
    wire::TransferOwnershipRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    return discarded(unaryCall(m_core, &Chat::transferOwnership, std::move(request)));
}

QCoro::Task<VoidResult> AdminOperations::deleteOwnedGroup(QString chatId)
{
    // The client method is deleteChat, and the chat id is all it gets; whether the chat is a group
    // is not looked at here.
    return discarded(unaryCall(m_core, &Chat::deleteChat, chatIdRequest(chatId)));
}

QCoro::Task<Result<QList<model::ChatMember>>> AdminOperations::getChatMembers(
    QString chatId, QString query, QString filter)
{
    wire::GetChatMembersRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_query(toWireText(query));
    // The filter is plain text passed on unchanged, "all" when the caller gives none.
    request.set_filter(toWireText(filter));
    return mapped(
        unaryCall(m_core, &Chat::getChatMembers, std::move(request)),
        +[](const wire::ChatMembersResponse &response) { return mapAll(response.members(), &memberFromWire); });
}

QCoro::Task<Result<model::ChatAdminState>> AdminOperations::getChatAdminState(QString chatId)
{
    return mapped(unaryCall(m_core, &Chat::getChatAdminState, chatIdRequest(chatId)), &adminStateFromWire);
}

QCoro::Task<VoidResult> AdminOperations::addMembers(QString chatId, QStringList userIds)
{
    wire::AddMembersRequest request;
    request.set_chat_id(toWireText(chatId));
    addTexts(request.mutable_user_ids(), userIds);
    return discarded(unaryCall(m_core, &Chat::addMembers, std::move(request)));
}

QCoro::Task<VoidResult> AdminOperations::removeMember(QString chatId, QString userId)
{
    wire::RemoveMemberRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    return discarded(unaryCall(m_core, &Chat::removeMember, std::move(request)));
}

// With the default arguments, setMemberRole(chat, user, false) sends admin false together with
// rights 0, an empty title and anon false.
QCoro::Task<VoidResult> AdminOperations::setMemberRole(
    QString chatId, QString userId, bool admin, bool anon, qint64 rights, QString title)
{
    wire::SetMemberRoleRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    request.set_admin(admin);
    // mutable_rights() creates the nested message inside the request and marks it as present, even
    // if all its fields keep their defaults. The request owns it, so the pointer must not be used
    // after the move below.
    wire::AdminRights *r = request.mutable_rights();
    r->set_rights(rights);
    r->set_title(toWireText(title));
    r->set_anon(anon);
    return discarded(unaryCall(m_core, &Chat::setMemberRole, std::move(request)));
}

// lift does not change what is sent besides it: perms and until go into the request in either
// case.
QCoro::Task<VoidResult> AdminOperations::restrictMember(
    QString chatId, QString userId, qint64 perms, qint64 until, bool lift)
{
    wire::RestrictMemberRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    request.set_perms(perms);
    request.set_until(until);
    request.set_lift(lift);
    return discarded(unaryCall(m_core, &Chat::restrictMember, std::move(request)));
}

// Carries the same two ids as removeMember and unbanMember; only the request type and the client
// method set them apart.
QCoro::Task<VoidResult> AdminOperations::banMember(QString chatId, QString userId)
{
    wire::BanMemberRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    return discarded(unaryCall(m_core, &Chat::banMember, std::move(request)));
}

QCoro::Task<VoidResult> AdminOperations::unbanMember(QString chatId, QString userId)
{
    wire::UnbanMemberRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    return discarded(unaryCall(m_core, &Chat::unbanMember, std::move(request)));
}

// Takes no limit or position, so the caller gets the actions of one response as a single list.
QCoro::Task<Result<QList<model::AdminActionEntry>>> AdminOperations::getRecentActions(QString chatId)
{
    return mapped(
        unaryCall(m_core, &Chat::getRecentActions, chatIdRequest(chatId)),
        +[](const wire::RecentActionsResponse &response) { return mapAll(response.actions(), &adminActionFromWire); });
}

QCoro::Task<Result<QList<model::InviteLink>>> AdminOperations::listInviteLinks(QString chatId)
{
    return mapped(
        unaryCall(m_core, &Chat::listInviteLinks, chatIdRequest(chatId)),
        +[](const wire::InviteLinkList &list) { return mapAll(list.links(), &inviteFromWire); });
}

// expiresAt and usageLimit are both integers, so swapped arguments still compile. Zero gets no
// special handling here and is sent as it is.
QCoro::Task<Result<model::InviteLink>> AdminOperations::createInviteLink(
    QString chatId, qint64 expiresAt, int usageLimit)
{
    wire::CreateInviteLinkRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_expires_at(expiresAt);
    request.set_usage_limit(usageLimit);
    // The answer is the link message itself, so the converter that listInviteLinks applies per
    // element fits here directly.
    return mapped(unaryCall(m_core, &Chat::createInviteLink, std::move(request)), &inviteFromWire);
}

// A link is named by its chat id and token together, unlike previewInvite and joinByInvite, which
// send the token alone.
QCoro::Task<VoidResult> AdminOperations::revokeInviteLink(QString chatId, QString token)
{
    wire::RevokeInviteLinkRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_token(toWireText(token));
    return discarded(unaryCall(m_core, &Chat::revokeInviteLink, std::move(request)));
}

} // namespace services
