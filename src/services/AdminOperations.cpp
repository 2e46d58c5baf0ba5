#include "services/AdminOperations.h"

#include "services/ServiceCore.h"
#include "services/WireMapping.h"

namespace services {

namespace {

model::ChatMember memberFromWire(const wire::ChatMember &m)
{
    model::ChatMember member;
    member.id = wireText(m.id());
    member.name = wireText(m.name());
    member.avatar = wireText(m.avatar());
    member.initials = wireText(m.initials());
    member.avatarUrl = wireText(m.avatar_url());
    member.username = wireText(m.username());
    member.role = wireText(m.role());
    if (m.has_admin()) {
        member.adminRights = m.admin().rights();
        member.adminTitle = wireText(m.admin().title());
        member.adminAnon = m.admin().anon();
    }
    member.restrictedUntil = m.restricted_until();
    member.perms = m.perms();
    return member;
}

model::ChatAdminState adminStateFromWire(const wire::ChatAdminState &s)
{
    model::ChatAdminState state;
    state.kind = wireText(s.kind());
    state.ownerId = wireText(s.owner_id());
    state.myRole = wireText(s.my_role());
    state.myRights = s.my_rights();
    state.defaultPerms = s.default_perms();
    state.myRestrictedUntil = s.my_restricted_until();
    state.slowmodeSeconds = s.slowmode_seconds();
    state.autodeleteDays = s.autodelete_days();
    state.historyVisible = s.history_visible();
    state.membersHidden = s.members_hidden();
    return state;
}

} // namespace

AdminOperations::AdminOperations(ServiceCore &core)
    : m_core(core)
{ }

QCoro::Task<model::Chat> AdminOperations::createChat(QString userId)
{
    wire::CreateChatRequest request;
    request.set_user_id(toWireText(userId));
    const gen::Reply<wire::CreateChatResponse> reply = co_await m_core.chat->createChat(std::move(request));
    throwIfFailed(reply);
    co_return chatFromWire(reply.value.chat());
}

QCoro::Task<model::Chat> AdminOperations::createGroup(
    QString name, QString description, QStringList memberIds, QString kind)
{
    wire::CreateGroupRequest request;
    request.set_name(toWireText(name));
    request.set_description(toWireText(description));
    addTexts(request.mutable_member_ids(), memberIds);
    request.set_kind(toWireText(kind));
    const gen::Reply<wire::CreateGroupResponse> reply = co_await m_core.chat->createGroup(std::move(request));
    if (!reply.ok()) {
        // The service's own refusal text is meant for the user; the text of a call that never
        // reached the service is not.
        const QString message = QString::fromStdString(reply.status.error_message());
        if (!message.isEmpty() && reply.status.error_code() != grpc::StatusCode::UNAVAILABLE)
            throw ServiceRefused(message);
        throw ServiceError::fromStatus(reply.status);
    }
    co_return chatFromWire(reply.value.chat());
}

QCoro::Task<std::optional<model::InvitePreview>> AdminOperations::previewInvite(QString token)
{
    wire::PreviewInviteRequest request;
    request.set_token(toWireText(token));
    const gen::Reply<wire::InvitePreview> reply = co_await m_core.chat->previewInvite(std::move(request));
    if (!reply.ok())
        co_return std::nullopt;
    co_return model::InvitePreview{
        chatFromWire(reply.value.chat()), reply.value.member_count(), reply.value.already_member()};
}

QCoro::Task<std::optional<model::Chat>> AdminOperations::joinByInvite(QString token)
{
    wire::JoinByInviteRequest request;
    request.set_token(toWireText(token));
    const gen::Reply<wire::CreateChatResponse> reply = co_await m_core.chat->joinByInvite(std::move(request));
    if (!reply.ok())
        co_return std::nullopt;
    co_return chatFromWire(reply.value.chat());
}

QCoro::Task<void> AdminOperations::setChatInfo(QString chatId, QString name, QString description)
{
    wire::SetChatInfoRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_name(toWireText(name));
    request.set_description(toWireText(description));
    const auto reply = co_await m_core.chat->setChatInfo(std::move(request));
    logAndThrow("setChatInfo", reply);
}

QCoro::Task<std::optional<QString>> AdminOperations::setChatUsername(QString chatId, QString username)
{
    wire::SetChatUsernameRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_username(toWireText(username));
    const gen::Reply<wire::Empty> reply = co_await m_core.chat->setChatUsername(std::move(request));
    co_return usernameStatus(reply);
}

QCoro::Task<void> AdminOperations::setChatAvatar(QString chatId, QString avatarUrl)
{
    wire::SetChatAvatarRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_avatar_url(toWireText(avatarUrl));
    const auto reply = co_await m_core.chat->setChatAvatar(std::move(request));
    logAndThrow("setChatAvatar", reply);
}

QCoro::Task<void> AdminOperations::setChatSettings(QString chatId, ChatSettings settings)
{
    wire::SetChatSettingsRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_slowmode_seconds(settings.slowmodeSeconds);
    request.set_autodelete_days(settings.autodeleteDays);
    request.set_history_visible(settings.historyVisible);
    request.set_sign_messages(settings.signMessages);
    request.set_calls_disabled(settings.callsDisabled);
    request.set_members_hidden(settings.membersHidden);
    const auto reply = co_await m_core.chat->setChatSettings(std::move(request));
    logAndThrow("setChatSettings", reply);
}

QCoro::Task<void> AdminOperations::setChatPrefs(QString chatId, bool archived, bool mute, bool pin)
{
    wire::SetChatPrefsRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_pin(pin);
    request.set_mute(mute);
    request.set_archived(archived);
    const gen::Reply<wire::Empty> reply = co_await m_core.chat->setChatPrefs(std::move(request));
    if (!reply.ok())
        ServiceCore::logFail(QStringLiteral("setChatPrefs"), reply.status);
}

QCoro::Task<void> AdminOperations::setDefaultPermissions(QString chatId, qint64 perms)
{
    wire::SetDefaultPermissionsRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_perms(perms);
    const auto reply = co_await m_core.chat->setDefaultPermissions(std::move(request));
    logAndThrow("setDefaultPermissions", reply);
}

QCoro::Task<void> AdminOperations::setDiscussionGroup(QString chatId, QString groupId)
{
    wire::SetDiscussionGroupRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_group_id(toWireText(groupId));
    const auto reply = co_await m_core.chat->setDiscussionGroup(std::move(request));
    throwIfFailed(reply);
}

QCoro::Task<void> AdminOperations::transferOwnership(QString chatId, QString userId)
{
    wire::TransferOwnershipRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    const auto reply = co_await m_core.chat->transferOwnership(std::move(request));
    logAndThrow("transferOwnership", reply);
}

QCoro::Task<bool> AdminOperations::deleteOwnedGroup(QString chatId)
{
    wire::ChatIdRequest request;
    request.set_chat_id(toWireText(chatId));
    const gen::Reply<wire::Empty> reply = co_await m_core.chat->deleteChat(std::move(request));
    co_return reply.ok();
}

QCoro::Task<std::optional<QList<model::ChatMember>>> AdminOperations::getChatMembers(
    QString chatId, QString query, QString filter)
{
    wire::GetChatMembersRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_query(toWireText(query));
    request.set_filter(toWireText(filter));
    const gen::Reply<wire::ChatMembersResponse> reply = co_await m_core.chat->getChatMembers(std::move(request));
    if (!reply.ok())
        co_return std::nullopt;
    QList<model::ChatMember> members;
    members.reserve(reply.value.members_size());
    for (const wire::ChatMember &m : reply.value.members())
        members.push_back(memberFromWire(m));
    co_return members;
}

QCoro::Task<std::optional<model::ChatAdminState>> AdminOperations::getChatAdminState(QString chatId)
{
    wire::ChatIdRequest request;
    request.set_chat_id(toWireText(chatId));
    const gen::Reply<wire::ChatAdminState> reply = co_await m_core.chat->getChatAdminState(std::move(request));
    if (!reply.ok())
        co_return std::nullopt;
    co_return adminStateFromWire(reply.value);
}

QCoro::Task<void> AdminOperations::addMembers(QString chatId, QStringList userIds)
{
    wire::AddMembersRequest request;
    request.set_chat_id(toWireText(chatId));
    addTexts(request.mutable_user_ids(), userIds);
    const auto reply = co_await m_core.chat->addMembers(std::move(request));
    logAndThrow("addMembers", reply);
}

QCoro::Task<std::optional<QString>> AdminOperations::removeMember(QString chatId, QString userId)
{
    wire::RemoveMemberRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    const gen::Reply<wire::Empty> reply = co_await m_core.chat->removeMember(std::move(request));
    if (reply.ok())
        co_return std::nullopt;
    if (reply.status.error_code() == grpc::StatusCode::FAILED_PRECONDITION)
        co_return QStringLiteral("owner");
    co_return QStringLiteral("error");
}

QCoro::Task<void> AdminOperations::setMemberRole(
    QString chatId, QString userId, bool admin, bool anon, qint64 rights, QString title)
{
    wire::SetMemberRoleRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    request.set_admin(admin);
    // The rights message goes with a demotion too: the service clears them from it.
    wire::AdminRights *r = request.mutable_rights();
    r->set_rights(rights);
    r->set_title(toWireText(title));
    r->set_anon(anon);
    const auto reply = co_await m_core.chat->setMemberRole(std::move(request));
    logAndThrow("setMemberRole", reply);
}

QCoro::Task<void> AdminOperations::restrictMember(QString chatId, QString userId, qint64 perms, qint64 until, bool lift)
{
    wire::RestrictMemberRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    request.set_perms(perms);
    request.set_until(until);
    request.set_lift(lift);
    const auto reply = co_await m_core.chat->restrictMember(std::move(request));
    logAndThrow("restrictMember", reply);
}

QCoro::Task<void> AdminOperations::banMember(QString chatId, QString userId)
{
    wire::BanMemberRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    const auto reply = co_await m_core.chat->banMember(std::move(request));
    logAndThrow("banMember", reply);
}

QCoro::Task<void> AdminOperations::unbanMember(QString chatId, QString userId)
{
    wire::UnbanMemberRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_user_id(toWireText(userId));
    const auto reply = co_await m_core.chat->unbanMember(std::move(request));
    logAndThrow("unbanMember", reply);
}

QCoro::Task<QList<model::AdminActionEntry>> AdminOperations::getRecentActions(QString chatId)
{
    wire::ChatIdRequest request;
    request.set_chat_id(toWireText(chatId));
    const gen::Reply<wire::RecentActionsResponse> reply = co_await m_core.chat->getRecentActions(std::move(request));
    QList<model::AdminActionEntry> actions;
    if (!reply.ok())
        co_return actions;
    actions.reserve(reply.value.actions_size());
    for (const wire::AdminActionPb &a : reply.value.actions())
        actions.push_back(
            model::AdminActionEntry{wireText(a.actor()), wireText(a.action()), wireText(a.target()), a.at()});
    co_return actions;
}

QCoro::Task<QList<model::InviteLink>> AdminOperations::listInviteLinks(QString chatId)
{
    wire::ChatIdRequest request;
    request.set_chat_id(toWireText(chatId));
    const gen::Reply<wire::InviteLinkList> reply = co_await m_core.chat->listInviteLinks(std::move(request));
    QList<model::InviteLink> links;
    if (!reply.ok())
        co_return links;
    links.reserve(reply.value.links_size());
    for (const wire::InviteLinkPb &link : reply.value.links())
        links.push_back(inviteFromWire(link));
    co_return links;
}

QCoro::Task<std::optional<model::InviteLink>> AdminOperations::createInviteLink(
    QString chatId, qint64 expiresAt, int usageLimit)
{
    wire::CreateInviteLinkRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_expires_at(expiresAt);
    request.set_usage_limit(usageLimit);
    const gen::Reply<wire::InviteLinkPb> reply = co_await m_core.chat->createInviteLink(std::move(request));
    if (!reply.ok())
        co_return std::nullopt;
    co_return inviteFromWire(reply.value);
}

QCoro::Task<void> AdminOperations::revokeInviteLink(QString chatId, QString token)
{
    wire::RevokeInviteLinkRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_token(toWireText(token));
    const auto reply = co_await m_core.chat->revokeInviteLink(std::move(request));
    logAndThrow("revokeInviteLink", reply);
}

} // namespace services
