/*
 * Carries out each chat operation by moving its arguments into one call on the session's chats()
 * or admin() side, waiting for the answer and passing it to the failure log under an operation
 * name. Most results then go back unchanged; list answers are first moved from Qt lists into
 * standard vectors, and a few operations narrow the result to a flag or an optional text. Nothing
 * is cached or retried here, so what the caller gets reflects that single call. The methods share
 * only the session reference and need no order among themselves.
 */
#include "app/session/SessionBackend.h"

#include "services/FailureStyle.h"
#include "services/LiveStream.h"
#include "services/ServerSession.h"

namespace app {

namespace {

using services::Result;
using services::VoidResult;

// Takes the list by value, so a caller that moves its list in hands over the elements and they are
// moved, not copied, into the vector. A list still shared with another owner detaches at the
// non-const begin(), so that owner keeps its elements. Order is kept: three chats give a vector of
// three in the same order, and an empty list gives an empty vector.
template <typename T> std::vector<T> toVector(QList<T> list)
{
    return std::vector<T>(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
}

} // namespace

SessionBackend::SessionBackend(services::ServerSession &session)
    : m_session(session)
{ }

// Logging comes before the success check, so a failure is reported before its type changes. as()
// then turns the failed result into one for the vector type, and result.value is dereferenced only
// once ok() has held. The search methods below follow the same steps.
QCoro::Task<Result<std::vector<model::Chat>>> SessionBackend::fetchChats()
{
    auto result = co_await m_session.chats().fetchChats();
    services::logFailure("fetchChats", result);
    if (!result.ok())
        co_return result.as<std::vector<model::Chat>>();
    co_return Result<std::vector<model::Chat>>::success(toVector(std::move(*result.value)));
}

// Repacks the service's page into the state's own page type, so the state does not depend on the
// service's one. beforeSeq and limit go through unchecked; hasMore is the service's answer and is
// not worked out from the number of messages.
QCoro::Task<Result<state::HistoryPageResult>> SessionBackend::fetchHistory(QString chatId, qint64 beforeSeq, int limit)
{
    auto result = co_await m_session.chats().fetchHistory(std::move(chatId), beforeSeq, limit);
    services::logFailure("fetchHistory", result);
    if (!result.ok())
        co_return result.as<state::HistoryPageResult>();
    state::HistoryPageResult page;
    page.messages = std::move(result.value->messages);
    page.hasMore = result.value->hasMore;
    co_return Result<state::HistoryPageResult>::success(std::move(page));
}

// The reply, thread root and client id travel in SendParts, whose other members keep their
// defaults, so this sends a message without media, poll or sticker. The returned message is the
// service's own.
QCoro::Task<Result<model::Message>> SessionBackend::sendText(
    QString chatId, QString text, std::optional<model::ReplyQuote> reply, QString threadRootId, QString clientId)
{
    services::SendParts parts;
    parts.reply = std::move(reply);
    parts.threadRootId = std::move(threadRootId);
    parts.clientId = std::move(clientId);
    auto result = co_await m_session.chats().sendText(std::move(chatId), std::move(text), std::move(parts));
    services::logFailure("sendText", result); // "(offline?)" when the service was not reached
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::editMessage(QString chatId, QString messageId, QString text)
{
    auto result = co_await m_session.chats().editMessage(std::move(chatId), std::move(messageId), std::move(text));
    services::logFailure("editMessage", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::deleteMessage(QString chatId, QString messageId)
{
    auto result = co_await m_session.chats().deleteMessage(std::move(chatId), std::move(messageId));
    services::logFailure("deleteMessage", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::reactMessage(QString chatId, QString messageId, QString emoji)
{
    auto result = co_await m_session.chats().reactMessage(std::move(chatId), std::move(messageId), std::move(emoji));
    services::logFailure("reactMessage", result);
    co_return result;
}

// One call covers all given messages and all target chats, so there is one result for the whole
// batch and no word on which chat failed.
QCoro::Task<VoidResult> SessionBackend::forwardMessages(
    QString fromChatId, QStringList messageIds, QStringList toChatIds, bool hideCaptions, bool hideSender)
{
    auto result = co_await m_session.chats().forwardMessages(
        std::move(fromChatId), std::move(messageIds), std::move(toChatIds), hideCaptions, hideSender);
    services::logFailure("forwardMessages", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::setDraft(QString chatId, QString text)
{
    auto result = co_await m_session.chats().setDraft(std::move(chatId), std::move(text));
    services::logFailure("setDraft", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::sendTyping(QString chatId, QString action)
{
    auto result = co_await m_session.chats().sendTyping(std::move(chatId), std::move(action));
    services::logFailure("sendTyping", result);
    co_return result;
}

// count is narrowed to int for the session's call while seq keeps its 64 bits, so a count has to
// stay within 2147483647 to arrive unchanged.
QCoro::Task<VoidResult> SessionBackend::markRead(QString chatId, qint64 count, qint64 seq)
{
    auto result = co_await m_session.chats().markRead(std::move(chatId), int(count), seq);
    services::logFailure("markRead", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::markUnread(QString chatId, bool unread)
{
    auto result = co_await m_session.chats().markUnread(std::move(chatId), unread);
    services::logFailure("markUnread", result);
    co_return result;
}

// The three flags are sent together and none can say "leave as it is". A caller that changes only
// mute must pass the current archived and pin values too, or it overwrites them.
QCoro::Task<VoidResult> SessionBackend::setChatPrefs(QString chatId, bool archived, bool mute, bool pin)
{
    auto result = co_await m_session.admin().setChatPrefs(std::move(chatId), archived, mute, pin);
    services::logFailure("setChatPrefs", result);
    co_return result;
}

// The caller gets the optional text that failureWord derives from the result, not the Result
// itself, so the status is not available further up.
QCoro::Task<std::optional<QString>> SessionBackend::removeMember(QString chatId, QString userId)
{
    const auto result = co_await m_session.admin().removeMember(std::move(chatId), std::move(userId));
    co_return services::failureWord("removeMember", result);
}

// Only success or failure reaches the caller; the cause goes no further than the log call, which
// therefore has to come before the result is reduced to ok().
QCoro::Task<bool> SessionBackend::deleteOwnedGroup(QString chatId)
{
    const auto result = co_await m_session.admin().deleteOwnedGroup(std::move(chatId));
    services::logFailure("deleteOwnedGroup", result);
    co_return result.ok();
}

QCoro::Task<Result<model::Chat>> SessionBackend::createChat(QString userId)
{
    auto result = co_await m_session.admin().createChat(std::move(userId));
    services::logFailure("createChat", result);
    co_return result;
}

QCoro::Task<Result<model::UserResult>> SessionBackend::getUser(QString userId)
{
    auto result = co_await m_session.chats().getUser(std::move(userId));
    services::logFailure("getUser", result);
    co_return result;
}

QCoro::Task<Result<model::Chat>> SessionBackend::joinByInvite(QString tag)
{
    auto result = co_await m_session.admin().joinByInvite(std::move(tag));
    services::logFailure("joinByInvite", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::pinMessage(QString chatId, QString messageId)
{
    auto result = co_await m_session.chats().pinMessage(std::move(chatId), std::move(messageId));
    services::logFailure("pinMessage", result);
    co_return result;
}

// Runs on the member listing with the query as its filter argument and an empty third argument.
// Its failures are logged as "getChatMembers", so that is the name to look for, not
// "searchMembers".
QCoro::Task<Result<std::vector<model::ChatMember>>> SessionBackend::searchMembers(QString chatId, QString query)
{
    auto result = co_await m_session.admin().getChatMembers(std::move(chatId), std::move(query), QString());
    services::logFailure("getChatMembers", result);
    if (!result.ok())
        co_return result.as<std::vector<model::ChatMember>>();
    co_return Result<std::vector<model::ChatMember>>::success(toVector(std::move(*result.value)));
}

QCoro::Task<VoidResult> SessionBackend::ring(QString chatId, QString kind, QString mode)
{
    auto result = co_await m_session.chats().ring(std::move(chatId), std::move(kind), std::move(mode));
    services::logFailure("ring", result);
    co_return result;
}

QCoro::Task<Result<std::vector<model::UserResult>>> SessionBackend::searchUsers(QString query)
{
    auto result = co_await m_session.chats().searchUsers(std::move(query));
    services::logFailure("searchUsers", result);
    if (!result.ok())
        co_return result.as<std::vector<model::UserResult>>();
    co_return Result<std::vector<model::UserResult>>::success(toVector(std::move(*result.value)));
}

QCoro::Task<Result<std::vector<model::GroupResult>>> SessionBackend::searchGroups(QString tag)
{
    auto result = co_await m_session.chats().searchGroups(std::move(tag));
    services::logFailure("searchGroups", result);
    if (!result.ok())
        co_return result.as<std::vector<model::GroupResult>>();
    co_return Result<std::vector<model::GroupResult>>::success(toVector(std::move(*result.value)));
}

QCoro::Task<Result<std::vector<model::MessageHit>>> SessionBackend::searchMessages(QString query)
{
    auto result = co_await m_session.chats().searchMessages(std::move(query));
    services::logFailure("searchMessages", result);
    if (!result.ok())
        co_return result.as<std::vector<model::MessageHit>>();
    co_return Result<std::vector<model::MessageHit>>::success(toVector(std::move(*result.value)));
}

// Two different outcomes carry no preview: a failed result, and a successful one whose optional is
// empty. Callers have to check both levels.
QCoro::Task<Result<std::optional<model::LinkPreview>>> SessionBackend::unfurlLink(QString url)
{
    auto result = co_await m_session.chats().unfurlLink(std::move(url));
    services::logFailure("unfurlLink", result);
    co_return result;
}

// Nothing is awaited; co_return is what makes the body a coroutine that can satisfy the Task
// interface. QCoro tasks start at once, so the id is set by the time the call returns.
QCoro::Task<> SessionBackend::setMyUserId(QString userId)
{
    m_session.setMyUserId(userId);
    co_return;
}

QCoro::Task<> SessionBackend::publishE2eeKeys()
{
    co_await m_session.opener().publishE2eeKeys();
}

// The task is finished as soon as renew() returns, so awaiting it does not by itself mean that the
// stream is connected.
QCoro::Task<> SessionBackend::reconnect()
{
    m_session.stream().renew(); // a stream the sign-in opened for this session stays
    co_return;
}

} // namespace app
