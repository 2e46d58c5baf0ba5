/*
 * Adapts the services of one ServerSession to the coroutine calls made by the state classes. A
 * typical method moves its arguments into a call on chats() or admin(), awaits the result, passes
 * it to logged() and returns it, so callers learn of a failure by checking ok(). Lists arrive as
 * QList and leave as std::vector. removeMember, deleteOwnedGroup and sendText go through the
 * styled helpers instead of logged().
 */
#include "state/SessionBackend.h"

#include "services/FailureStyle.h"
#include "services/LiveStream.h"
#include "services/ServerSession.h"

namespace state {

namespace {

using services::Result;
using services::VoidResult;

// Prints the failure line of the operation's style; the state decides what the user sees.
template <typename T> void logged(const char *operation, const Result<T> &result)
{
    // Runs for successful results too, since callers log before they check ok(). A style may
    // report a failure by throwing ServiceError; it stops here because the same failure goes back
    // in the result.
    try {
        services::applyFailure(operation, result);
    } catch (const services::ServiceError &) {
        // a passing style: the caller has the result
    }
}

// Wraps a finished result in a task, the form in which styled::sendText is given it.
QCoro::Task<Result<model::Message>> ready(Result<model::Message> result)
{
    co_return result;
}

template <typename T> std::vector<T> toVector(QList<T> list)
{
    // The elements are moved, not copied. A non-const begin() detaches a shared QList first, so
    // another holder of the same data keeps its elements.
    return std::vector<T>(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
}

} // namespace

// Only a reference is kept, so the session must outlive this object and its suspended calls.
SessionBackend::SessionBackend(services::ServerSession &session)
    : m_session(session)
{ }

QCoro::Task<Result<std::vector<model::Chat>>> SessionBackend::fetchChats()
{
    auto result = co_await m_session.chats().fetchChats();
    logged("fetchChats", result);
    // A failed result has no list to convert; as() carries the failure over to the vector type.
    if (!result.ok())
        co_return result.as<std::vector<model::Chat>>();
    co_return Result<std::vector<model::Chat>>::success(toVector(std::move(*result.value)));
}

QCoro::Task<Result<HistoryPageResult>> SessionBackend::fetchHistory(QString chatId, qint64 beforeSeq, int limit)
{
    // The arguments are this coroutine's own copies and are not used again, so they can be moved
    // on.
    auto result = co_await m_session.chats().fetchHistory(std::move(chatId), beforeSeq, limit);
    logged("fetchHistory", result);
    if (!result.ok())
        co_return result.as<HistoryPageResult>();
    HistoryPageResult page;
    // The messages are moved out of the service's page, which is discarded when the coroutine
    // ends.
    page.messages = std::move(result.value->messages);
    page.hasMore = result.value->hasMore;
    co_return Result<HistoryPageResult>::success(std::move(page));
}

QCoro::Task<Result<model::Message>> SessionBackend::sendText(
    QString chatId, QString text, std::optional<model::ReplyQuote> reply, QString threadRootId)
{
    services::SendParts parts;
    parts.reply = std::move(reply);
    parts.threadRootId = std::move(threadRootId);
    auto result = co_await m_session.chats().sendText(std::move(chatId), std::move(text), std::move(parts));
    // A closed result gets no failure line. For other failures ready() receives a copy, so the
    // result returned below is still intact, and whatever the styled call yields is ignored.
    if (!result.ok() && !result.isClosed()) {
        // The send's own line ("(offline?)" when the service was not reached).
        co_await services::styled::sendText(ready(result));
    }
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::editMessage(QString chatId, QString messageId, QString text)
{
    auto result = co_await m_session.chats().editMessage(std::move(chatId), std::move(messageId), std::move(text));
    logged("editMessage", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::deleteMessage(QString chatId, QString messageId)
{
    auto result = co_await m_session.chats().deleteMessage(std::move(chatId), std::move(messageId));
    logged("deleteMessage", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::reactMessage(QString chatId, QString messageId, QString emoji)
{
    auto result = co_await m_session.chats().reactMessage(std::move(chatId), std::move(messageId), std::move(emoji));
    logged("reactMessage", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::forwardMessages(
    QString fromChatId, QStringList messageIds, QStringList toChatIds, bool hideCaptions, bool hideSender)
{
    // Both flags are plain bools in a row, so the compiler would not notice if captions and sender
    // were swapped.
    auto result = co_await m_session.chats().forwardMessages(
        std::move(fromChatId), std::move(messageIds), std::move(toChatIds), hideCaptions, hideSender);
    logged("forwardMessages", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::setDraft(QString chatId, QString text)
{
    auto result = co_await m_session.chats().setDraft(std::move(chatId), std::move(text));
    logged("setDraft", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::sendTyping(QString chatId, QString action)
{
    auto result = co_await m_session.chats().sendTyping(std::move(chatId), std::move(action));
    logged("sendTyping", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::markRead(QString chatId, qint64 count, qint64 seq)
{
    // The service takes the count as an int, so it must fit that range; seq stays 64-bit.
    auto result = co_await m_session.chats().markRead(std::move(chatId), int(count), seq);
    logged("markRead", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::markUnread(QString chatId, bool unread)
{
    auto result = co_await m_session.chats().markUnread(std::move(chatId), unread);
    logged("markUnread", result);
    co_return result;
}

QCoro::Task<VoidResult> SessionBackend::setChatPrefs(QString chatId, bool archived, bool mute, bool pin)
{
    // All three flags go out together, so a caller that changes one has to pass the current value
    // of the other two.
    auto result = co_await m_session.admin().setChatPrefs(std::move(chatId), archived, mute, pin);
    logged("setChatPrefs", result);
    co_return result;
}

QCoro::Task<std::optional<QString>> SessionBackend::removeMember(QString chatId, QString userId)
{
    // The task is handed over without being awaited first; the helper awaits it and turns the
    // outcome into an optional word.
    co_return co_await services::styled::removalWord(
        m_session.admin().removeMember(std::move(chatId), std::move(userId)));
}

QCoro::Task<bool> SessionBackend::deleteOwnedGroup(QString chatId)
{
    // The outcome is reduced to a bool, so the caller cannot see the reason for a failure.
    co_return co_await services::styled::succeeded(
        "deleteOwnedGroup", m_session.admin().deleteOwnedGroup(std::move(chatId)));
}

QCoro::Task<Result<model::Chat>> SessionBackend::createChat(QString userId)
{
    // NavigationState::openSavedMessages calls this with the user's own id to obtain the
    // saved-messages chat.
    auto result = co_await m_session.admin().createChat(std::move(userId));
    logged("createChat", result);
    co_return result;
}

QCoro::Task<Result<model::UserResult>> SessionBackend::getUser(QString userId)
{
    auto result = co_await m_session.chats().getUser(std::move(userId));
    logged("getUser", result);
    co_return result;
}

QCoro::Task<Result<model::Chat>> SessionBackend::joinByInvite(QString tag)
{
    // The tag passed by NavigationState::joinPreview is the username of the previewed chat.
    auto result = co_await m_session.admin().joinByInvite(std::move(tag));
    logged("joinByInvite", result);
    co_return result;
}

QCoro::Task<Result<model::ChatAdminState>> SessionBackend::fetchAdminState(QString chatId)
{
    auto result = co_await m_session.admin().getChatAdminState(std::move(chatId));
    // The name given to logged() is that of the service call, not of this method; fetchMembers
    // does the same.
    logged("getChatAdminState", result);
    co_return result;
}

QCoro::Task<Result<std::vector<model::ChatMember>>> SessionBackend::fetchMembers(QString chatId)
{
    auto result = co_await m_session.admin().getChatMembers(std::move(chatId), QString());
    logged("getChatMembers", result);
    if (!result.ok())
        co_return result.as<std::vector<model::ChatMember>>();
    co_return Result<std::vector<model::ChatMember>>::success(toVector(std::move(*result.value)));
}

QCoro::Task<VoidResult> SessionBackend::ring(QString chatId, QString kind, QString mode)
{
    auto result = co_await m_session.chats().ring(std::move(chatId), std::move(kind), std::move(mode));
    logged("ring", result);
    co_return result;
}

QCoro::Task<Result<std::vector<model::UserResult>>> SessionBackend::searchUsers(QString query)
{
    auto result = co_await m_session.chats().searchUsers(std::move(query));
    logged("searchUsers", result);
    // Failure and an empty result stay apart: a search without matches is still ok() and holds an
    // empty vector.
    if (!result.ok())
        co_return result.as<std::vector<model::UserResult>>();
    co_return Result<std::vector<model::UserResult>>::success(toVector(std::move(*result.value)));
}

QCoro::Task<Result<std::vector<model::GroupResult>>> SessionBackend::searchGroups(QString tag)
{
    auto result = co_await m_session.chats().searchGroups(std::move(tag));
    logged("searchGroups", result);
    if (!result.ok())
        co_return result.as<std::vector<model::GroupResult>>();
    co_return Result<std::vector<model::GroupResult>>::success(toVector(std::move(*result.value)));
}

QCoro::Task<Result<std::vector<model::MessageHit>>> SessionBackend::searchMessages(QString query)
{
    auto result = co_await m_session.chats().searchMessages(std::move(query));
    logged("searchMessages", result);
    if (!result.ok())
        co_return result.as<std::vector<model::MessageHit>>();
    co_return Result<std::vector<model::MessageHit>>::success(toVector(std::move(*result.value)));
}

QCoro::Task<Result<std::optional<model::LinkPreview>>> SessionBackend::unfurlLink(QString url)
{
    // The result has two layers, so callers check ok() first and then whether the optional holds a
    // preview.
    auto result = co_await m_session.chats().unfurlLink(std::move(url));
    logged("unfurlLink", result);
    co_return result;
}

QCoro::Task<> SessionBackend::setMyUserId(QString userId)
{
    // Nothing here suspends, and a QCoro task starts running when it is called, so the id is set
    // by the time the call returns, awaited or not.
    m_session.setMyUserId(userId);
    co_return;
}

QCoro::Task<> SessionBackend::publishE2eeKeys()
{
    // The task carries no result, and nothing is logged here.
    co_await m_session.opener().publishE2eeKeys();
}

QCoro::Task<> SessionBackend::reconnect()
{
    // This call is not awaited, so the end of the task does not tell whether the stream is
    // connected again.
    m_session.stream().reconnect();
    co_return;
}

} // namespace state
