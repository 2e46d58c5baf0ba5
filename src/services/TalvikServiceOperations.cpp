// The façade's operations: each forwards to the session's family and shows a failure in the
// operation's own style (FailureStyle). None touches the façade after it starts.
#include "services/FailureStyle.h"
#include "services/ServerSession.h"
#include "services/TalvikServiceImpl.h"

namespace services {

using namespace styled;

// Chats and messages.

QCoro::Task<QList<model::Chat>> TalvikServiceImpl::fetchChats()
{
    // A plain function, not a coroutine: the session is read and the family's function called
    // before this returns, and the task handed back is the one the helper made. Adding a co_await
    // here would turn it into a coroutine that keeps using the façade across suspensions, which
    // the rule at the top of the file rules out.
    return value("fetchChats", m_session->chats().fetchChats());
}

QCoro::Task<HistoryPage> TalvikServiceImpl::fetchHistory(QString chatId, qint64 beforeSeq, int limit)
{
    // chatId is a parameter of this plain function and may be gone before the task ends, so the
    // family's function has to keep its own copy and not a reference. The same holds for the other
    // arguments passed by name below. With only a chat given, the call is (chatId, 0, 0).
    return value("fetchHistory", m_session->chats().fetchHistory(chatId, beforeSeq, limit));
}

QCoro::Task<std::optional<model::Message>> TalvikServiceImpl::sendText(QString chatId, QString text, SendParts parts)
{
    // The qualifier is needed: inside the class a bare sendText finds the member function first
    // and hides the helper of the same name. parts is moved because this is its last use.
    return styled::sendText(m_session->chats().sendText(chatId, text, std::move(parts)));
}

QCoro::Task<void> TalvikServiceImpl::setDraft(QString chatId, QString draft)
{
    // The quoted name is not checked by the compiler, so it has to be changed by hand when the
    // method is renamed.
    return done("setDraft", m_session->chats().setDraft(chatId, draft));
}

QCoro::Task<void> TalvikServiceImpl::markRead(QString chatId, int count, qint64 upToSeq)
{
    // count and upToSeq are both integers and convert to each other silently, so their order needs
    // care.
    return done("markRead", m_session->chats().markRead(chatId, count, upToSeq));
}

QCoro::Task<void> TalvikServiceImpl::markUnread(QString chatId, bool unread)
{
    return done("markUnread", m_session->chats().markUnread(chatId, unread));
}

QCoro::Task<void> TalvikServiceImpl::sendTyping(QString chatId, QString action)
{
    return done("sendTyping", m_session->chats().sendTyping(chatId, action));
}

QCoro::Task<void> TalvikServiceImpl::setActivity(model::Activity activity)
{
    return done("setActivity", m_session->chats().setActivity(std::move(activity)));
}

QCoro::Task<void> TalvikServiceImpl::ring(QString chatId, QString kind, QString mode)
{
    // kind is used by the helper and by the family's call in one expression, and the order in
    // which the two arguments are evaluated is not fixed. Moving it into either could leave the
    // other with an emptied string, so it is passed by name in both. The qualifier avoids the
    // member named ring.
    return styled::ring(kind, m_session->chats().ring(chatId, kind, mode));
}

QCoro::Task<void> TalvikServiceImpl::editMessage(QString chatId, QString messageId, QString text)
{
    // All three arguments are strings, so a swapped message id and text would still compile.
    return done("editMessage", m_session->chats().editMessage(chatId, messageId, text));
}

QCoro::Task<void> TalvikServiceImpl::deleteMessage(QString chatId, QString messageId)
{
    return done("deleteMessage", m_session->chats().deleteMessage(chatId, messageId));
}

QCoro::Task<void> TalvikServiceImpl::pinMessage(QString chatId, QString messageId)
{
    return done("pinMessage", m_session->chats().pinMessage(chatId, messageId));
}

QCoro::Task<void> TalvikServiceImpl::reactMessage(QString chatId, QString messageId, QString emoji)
{
    return done("reactMessage", m_session->chats().reactMessage(chatId, messageId, emoji));
}

QCoro::Task<void> TalvikServiceImpl::clearHistory(QString chatId)
{
    return done("clearHistory", m_session->chats().clearHistory(chatId));
}

QCoro::Task<bool> TalvikServiceImpl::forwardMessages(
    QString fromChatId, QStringList messageIds, QStringList toChatIds, bool hideCaptions, bool hideSender)
{
    // One bool answers for the whole call, whatever the number of messages and target chats; with
    // 3 messages and 2 chats the caller still cannot see from it which of them went through.
    return succeeded("forwardMessages",
        m_session->chats().forwardMessages(fromChatId, messageIds, toChatIds, hideCaptions, hideSender));
}

QCoro::Task<bool> TalvikServiceImpl::toggleFavoriteGif(model::GifData gif)
{
    // Goes through value and not succeeded, unlike the other bool operations in this file: the
    // bool is the operation's own answer, not a sign that the call worked.
    return value("toggleFavoriteGif", m_session->chats().toggleFavoriteGif(std::move(gif)));
}

QCoro::Task<std::optional<model::PollData>> TalvikServiceImpl::votePoll(
    QString chatId, QString messageId, QStringList optionIds)
{
    // Voting, adding an option and closing share one shape: the poll comes back in the optional,
    // so a caller can handle the three results with the same code.
    return orNone("votePoll", m_session->chats().votePoll(chatId, messageId, optionIds));
}

QCoro::Task<std::optional<model::PollData>> TalvikServiceImpl::addPollOption(
    QString chatId, QString messageId, QString text)
{
    return orNone("addPollOption", m_session->chats().addPollOption(chatId, messageId, text));
}

QCoro::Task<std::optional<model::PollData>> TalvikServiceImpl::closePoll(QString chatId, QString messageId)
{
    return orNone("closePoll", m_session->chats().closePoll(chatId, messageId));
}

QCoro::Task<std::optional<model::UserResult>> TalvikServiceImpl::getUser(QString userId)
{
    return orNone("getUser", m_session->chats().getUser(userId));
}

QCoro::Task<QList<model::GifData>> TalvikServiceImpl::listFavoriteGifs()
{
    // The list has no mark for a failure, so an empty one alone does not tell the caller that
    // there are no favourites.
    return orEmpty("listFavoriteGifs", m_session->chats().listFavoriteGifs());
}

QCoro::Task<QList<model::GroupResult>> TalvikServiceImpl::searchGroups(QString query)
{
    return orEmpty("searchGroups", m_session->chats().searchGroups(query));
}

QCoro::Task<QList<model::MessageHit>> TalvikServiceImpl::searchMessages(QString query)
{
    return orEmpty("searchMessages", m_session->chats().searchMessages(query));
}

QCoro::Task<std::optional<TranslationResult>> TalvikServiceImpl::translateText(QString text, QString targetLang)
{
    // Has a helper of its own that takes no operation name, so renaming this method needs no
    // change to a string here.
    return translation(m_session->chats().translateText(text, targetLang));
}

QCoro::Task<std::optional<model::LinkPreview>> TalvikServiceImpl::unfurlLink(QString url)
{
    return orNone("unfurlLink", m_session->chats().unfurlLink(url));
}

QCoro::Task<HistoryPage> TalvikServiceImpl::getThread(QString chatId, QString rootMessageId)
{
    // fetchHistory returns the same HistoryPage through value; keep orEmpty here unless callers of
    // threads are ready for the other failure style.
    return orEmpty("getThread", m_session->chats().getThread(chatId, rootMessageId));
}

QCoro::Task<std::optional<DiscussionInfo>> TalvikServiceImpl::getDiscussion(QString chatId, QString postId)
{
    return orNone("getDiscussion", m_session->chats().getDiscussion(chatId, postId));
}

QCoro::Task<QList<model::UserResult>> TalvikServiceImpl::searchUsers(QString query)
{
    // Uses value, whereas searchGroups and searchMessages use orEmpty, although all three return
    // lists. Code that runs the searches together has to allow for both styles.
    return value("searchUsers", m_session->chats().searchUsers(query));
}

QCoro::Task<QList<model::SuggestionPost>> TalvikServiceImpl::listSuggestions(QString chatId)
{
    return value("listSuggestions", m_session->chats().listSuggestions(chatId));
}

QCoro::Task<void> TalvikServiceImpl::suggestPost(QString chatId, QString text)
{
    // Returns a task without a value, so the new suggestion's id is not available here;
    // listSuggestions is the call that returns posts.
    return done("suggestPost", m_session->chats().suggestPost(chatId, text));
}

QCoro::Task<void> TalvikServiceImpl::approveSuggestion(QString chatId, QString suggestionId)
{
    return done("approveSuggestion", m_session->chats().approveSuggestion(chatId, suggestionId));
}

QCoro::Task<void> TalvikServiceImpl::rejectSuggestion(QString chatId, QString suggestionId)
{
    return done("rejectSuggestion", m_session->chats().rejectSuggestion(chatId, suggestionId));
}

// Administration.

QCoro::Task<model::Chat> TalvikServiceImpl::createChat(QString userId)
{
    // The general value style is enough here, while createGroup, which returns the same Chat type,
    // has its own helper.
    return value("createChat", m_session->admin().createChat(userId));
}

QCoro::Task<model::Chat> TalvikServiceImpl::createGroup(
    QString name, QString description, QStringList memberIds, QString kind)
{
    // name, description and kind are all strings, with the member list between the last two; an
    // empty member list is passed on as it is, with no check at this level.
    return groupCreation(m_session->admin().createGroup(name, description, memberIds, kind));
}

QCoro::Task<std::optional<model::InvitePreview>> TalvikServiceImpl::previewInvite(QString token)
{
    return orNone("previewInvite", m_session->admin().previewInvite(token));
}

QCoro::Task<std::optional<model::Chat>> TalvikServiceImpl::joinByInvite(QString token)
{
    return orNone("joinByInvite", m_session->admin().joinByInvite(token));
}

QCoro::Task<void> TalvikServiceImpl::setChatInfo(QString chatId, QString name, QString description)
{
    return done("setChatInfo", m_session->admin().setChatInfo(chatId, name, description));
}

QCoro::Task<std::optional<QString>> TalvikServiceImpl::setChatUsername(QString chatId, QString username)
{
    // Shared with setGuildUsername, so a change to usernameWord alters both. The result is an
    // optional string and not a bool: callers have to look at the text as well as at whether there
    // is one.
    return usernameWord(m_session->admin().setChatUsername(chatId, username));
}

QCoro::Task<void> TalvikServiceImpl::setChatAvatar(QString chatId, QString avatarUrl)
{
    return done("setChatAvatar", m_session->admin().setChatAvatar(chatId, avatarUrl));
}

QCoro::Task<void> TalvikServiceImpl::setChatSettings(QString chatId, ChatSettings settings)
{
    return done("setChatSettings", m_session->admin().setChatSettings(chatId, settings));
}

QCoro::Task<void> TalvikServiceImpl::setChatPrefs(QString chatId, bool archived, bool mute, bool pin)
{
    // Three bools in a row, in the order archived, mute, pin; the call sends all of them, even
    // when just one has changed.
    return done("setChatPrefs", m_session->admin().setChatPrefs(chatId, archived, mute, pin));
}

QCoro::Task<void> TalvikServiceImpl::setDefaultPermissions(QString chatId, qint64 perms)
{
    // The permission bits pass through as a plain number, with no mask or range check at this
    // level.
    return done("setDefaultPermissions", m_session->admin().setDefaultPermissions(chatId, perms));
}

QCoro::Task<void> TalvikServiceImpl::setDiscussionGroup(QString chatId, QString groupId)
{
    return done("setDiscussionGroup", m_session->admin().setDiscussionGroup(chatId, groupId));
}

QCoro::Task<void> TalvikServiceImpl::transferOwnership(QString chatId, QString userId)
{
    return done("transferOwnership", m_session->admin().transferOwnership(chatId, userId));
}

QCoro::Task<bool> TalvikServiceImpl::deleteOwnedGroup(QString chatId)
{
    return succeeded("deleteOwnedGroup", m_session->admin().deleteOwnedGroup(chatId));
}

QCoro::Task<std::optional<QList<model::ChatMember>>> TalvikServiceImpl::getChatMembers(
    QString chatId, QString query, QString filter)
{
    // orNone keeps the optional around the list, so none and an empty list stay two different
    // results.
    return orNone("getChatMembers", m_session->admin().getChatMembers(chatId, query, filter));
}

QCoro::Task<std::optional<model::ChatAdminState>> TalvikServiceImpl::getChatAdminState(QString chatId)
{
    return orNone("getChatAdminState", m_session->admin().getChatAdminState(chatId));
}

QCoro::Task<void> TalvikServiceImpl::addMembers(QString chatId, QStringList userIds)
{
    return done("addMembers", m_session->admin().addMembers(chatId, userIds));
}

QCoro::Task<std::optional<QString>> TalvikServiceImpl::removeMember(QString chatId, QString userId)
{
    // An optional string as with the usernames, but shaped by another helper; the two kinds of
    // text should not be handled by the same code without checking both.
    return removalWord(m_session->admin().removeMember(chatId, userId));
}

QCoro::Task<void> TalvikServiceImpl::setMemberRole(
    QString chatId, QString userId, bool admin, bool anon, qint64 rights, QString title)
{
    // Nothing is adjusted for the flags: with admin false, the given rights and title are still
    // handed on, so a caller that takes a role away should not leave old values in them.
    return done("setMemberRole", m_session->admin().setMemberRole(chatId, userId, admin, anon, rights, title));
}

QCoro::Task<void> TalvikServiceImpl::restrictMember(
    QString chatId, QString userId, qint64 perms, qint64 until, bool lift)
{
    // perms and until are handed on even when lift is true; this layer does not decide which of
    // them count.
    return done("restrictMember", m_session->admin().restrictMember(chatId, userId, perms, until, lift));
}

QCoro::Task<void> TalvikServiceImpl::banMember(QString chatId, QString userId)
{
    return done("banMember", m_session->admin().banMember(chatId, userId));
}

QCoro::Task<void> TalvikServiceImpl::unbanMember(QString chatId, QString userId)
{
    return done("unbanMember", m_session->admin().unbanMember(chatId, userId));
}

QCoro::Task<QList<model::AdminActionEntry>> TalvikServiceImpl::getRecentActions(QString chatId)
{
    return orEmpty("getRecentActions", m_session->admin().getRecentActions(chatId));
}

QCoro::Task<QList<model::InviteLink>> TalvikServiceImpl::listInviteLinks(QString chatId)
{
    return orEmpty("listInviteLinks", m_session->admin().listInviteLinks(chatId));
}

QCoro::Task<std::optional<model::InviteLink>> TalvikServiceImpl::createInviteLink(
    QString chatId, qint64 expiresAt, int usageLimit)
{
    // Neither limit is checked here, so a zero or negative number reaches the family as given.
    return orNone("createInviteLink", m_session->admin().createInviteLink(chatId, expiresAt, usageLimit));
}

QCoro::Task<void> TalvikServiceImpl::revokeInviteLink(QString chatId, QString token)
{
    return done("revokeInviteLink", m_session->admin().revokeInviteLink(chatId, token));
}

// Guilds.

QCoro::Task<QList<model::Guild>> TalvikServiceImpl::fetchGuilds()
{
    // Uses orEmpty where fetchChats uses value, so the chat list and the guild list do not report
    // a failure in the same way.
    return orEmpty("fetchGuilds", m_session->guilds().fetchGuilds());
}

QCoro::Task<std::optional<model::GuildSnapshot>> TalvikServiceImpl::getGuild(QString guildId)
{
    return orNone("getGuild", m_session->guilds().getGuild(guildId));
}

QCoro::Task<QList<model::GuildMemberInfo>> TalvikServiceImpl::getGuildMembers(QString guildId, QString query)
{
    // Leaving out the query passes an empty string on; there is no separate call for the whole
    // member list.
    return orEmpty("getGuildMembers", m_session->guilds().getGuildMembers(guildId, query));
}

QCoro::Task<QList<model::GuildBan>> TalvikServiceImpl::listGuildBans(QString guildId)
{
    return orEmpty("listGuildBans", m_session->guilds().listGuildBans(guildId));
}

QCoro::Task<QList<model::AuditEntry>> TalvikServiceImpl::getGuildAuditLog(QString guildId)
{
    return orEmpty("getGuildAuditLog", m_session->guilds().getGuildAuditLog(guildId));
}

QCoro::Task<std::optional<model::GuildInvitePreview>> TalvikServiceImpl::previewGuildInvite(QString slug)
{
    return orNone("previewGuildInvite", m_session->guilds().previewGuildInvite(slug));
}

QCoro::Task<std::optional<model::GuildSnapshot>> TalvikServiceImpl::createGuild(QString name, QString templateName)
{
    // Has its own helper, as group creation does, but the result is an optional snapshot and not a
    // bare value.
    return guildCreation(m_session->guilds().createGuild(name, templateName));
}

QCoro::Task<std::optional<model::GuildSnapshot>> TalvikServiceImpl::joinGuildBySlug(QString slug)
{
    // Yields the same snapshot type as getGuild and createGuild, so one path in the caller can
    // take in all three.
    return orNone("joinGuildBySlug", m_session->guilds().joinGuildBySlug(slug));
}

QCoro::Task<std::optional<model::Guild>> TalvikServiceImpl::updateGuild(QString guildId, GuildChanges changes)
{
    // changes is moved because it is not used again; guildId is passed by name.
    return orNone("updateGuild", m_session->guilds().updateGuild(guildId, std::move(changes)));
}

QCoro::Task<std::optional<QString>> TalvikServiceImpl::setGuildUsername(QString guildId, QString username)
{
    return usernameWord(m_session->guilds().setGuildUsername(guildId, username));
}

QCoro::Task<bool> TalvikServiceImpl::leaveGuild(QString guildId)
{
    return succeeded("leaveGuild", m_session->guilds().leaveGuild(guildId));
}

QCoro::Task<bool> TalvikServiceImpl::deleteGuild(QString guildId)
{
    return succeeded("deleteGuild", m_session->guilds().deleteGuild(guildId));
}

QCoro::Task<std::optional<model::InviteLink>> TalvikServiceImpl::createGuildInvite(
    QString guildId, qint64 expiresAt, int usageLimit)
{
    // A call with only the guild id arrives as expiresAt 0 and usageLimit 0, from the defaults in
    // the header.
    return orNone("createGuildInvite", m_session->guilds().createGuildInvite(guildId, expiresAt, usageLimit));
}

QCoro::Task<std::optional<model::Chat>> TalvikServiceImpl::createGuildChannel(
    QString guildId, QString name, QString kind, QString parentId)
{
    // A guild channel comes back as a model::Chat, the same type as a direct chat or a group, so
    // it fits code that handles chats.
    return orNone("createGuildChannel", m_session->guilds().createGuildChannel(guildId, name, kind, parentId));
}

QCoro::Task<bool> TalvikServiceImpl::deleteGuildChannel(QString guildId, QString channelId)
{
    return succeeded("deleteGuildChannel", m_session->guilds().deleteGuildChannel(guildId, channelId));
}

QCoro::Task<std::optional<model::GuildCategory>> TalvikServiceImpl::createGuildCategory(QString guildId, QString name)
{
    return orNone("createGuildCategory", m_session->guilds().createGuildCategory(guildId, name));
}

QCoro::Task<void> TalvikServiceImpl::reorderChannels(QString guildId, std::vector<ChannelMove> moves)
{
    // The moves go out as one batch in the caller's order, and there is one outcome for the whole
    // batch, not one for each move. The vector is moved to spare copying it.
    return done("reorderChannels", m_session->guilds().reorderChannels(guildId, std::move(moves)));
}

QCoro::Task<std::optional<model::GuildRole>> TalvikServiceImpl::createRole(
    QString guildId, QString name, QString color, qint64 perms)
{
    // name and color are neighbouring strings, so a swap compiles; the color text is not checked
    // here.
    return orNone("createRole", m_session->guilds().createRole(guildId, name, color, perms));
}

QCoro::Task<std::optional<model::GuildRole>> TalvikServiceImpl::updateRole(
    QString guildId, QString roleId, RoleChanges changes)
{
    return orNone("updateRole", m_session->guilds().updateRole(guildId, roleId, std::move(changes)));
}

QCoro::Task<bool> TalvikServiceImpl::deleteRole(QString guildId, QString roleId)
{
    return succeeded("deleteRole", m_session->guilds().deleteRole(guildId, roleId));
}

QCoro::Task<void> TalvikServiceImpl::banGuildMember(QString guildId, QString userId, QString reason)
{
    // An omitted reason is passed as an empty string, as it is for kicking and timeouts.
    return done("banGuildMember", m_session->guilds().banGuildMember(guildId, userId, reason));
}

QCoro::Task<void> TalvikServiceImpl::unbanGuildMember(QString guildId, QString userId)
{
    return done("unbanGuildMember", m_session->guilds().unbanGuildMember(guildId, userId));
}

QCoro::Task<void> TalvikServiceImpl::kickGuildMember(QString guildId, QString userId, QString reason)
{
    return done("kickGuildMember", m_session->guilds().kickGuildMember(guildId, userId, reason));
}

QCoro::Task<void> TalvikServiceImpl::timeoutMember(QString guildId, QString userId, qint64 untilMs, QString reason)
{
    // untilMs is handed on without conversion or comparison with the clock, so a time already past
    // is not stopped here.
    return done("timeoutMember", m_session->guilds().timeoutMember(guildId, userId, untilMs, reason));
}

QCoro::Task<std::optional<model::VoiceJoin>> TalvikServiceImpl::joinVoice(QString guildId, QString channelId)
{
    // leaveVoice takes the same guild and channel ids, and the façade does not remember them, so
    // the caller has to keep the pair for as long as it is in the channel.
    return orNone("joinVoice", m_session->guilds().joinVoice(guildId, channelId));
}

QCoro::Task<void> TalvikServiceImpl::leaveVoice(QString guildId, QString channelId)
{
    return done("leaveVoice", m_session->guilds().leaveVoice(guildId, channelId));
}

QCoro::Task<void> TalvikServiceImpl::updateVoiceState(
    QString guildId, QString channelId, bool deafened, bool muted, bool streaming)
{
    // Each call carries the full state, not a change. To mute while neither deafened nor
    // streaming, pass false, true, false; to undeafen later, repeat the current muted and
    // streaming values or they are overwritten.
    return done(
        "updateVoiceState", m_session->guilds().updateVoiceState(guildId, channelId, deafened, muted, streaming));
}

} // namespace services
