/*
 * Keeps the set of blocked user ids in step with the service. block() and unblock() change the set
 * at once, then wait for the answer of the function given to setCalls(); on success replace()
 * takes over the answered list, and a failure ends in a toast. clearSession() raises m_generation,
 * which the coroutines compare after waiting, so an answer requested in an earlier session changes
 * nothing.
 */
#include "state/profiles/BlockState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/stores/ChatStore.h"

#include <QPointer>

namespace state {

BlockState::BlockState(StateContext &ctx, ChatStore &chats, ChatListState &chatList, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_chatList(chatList)
{ }

void BlockState::setCalls(SetBlocked set, ListBlocked list)
{
    m_set = std::move(set);
    m_list = std::move(list);
}

// Compared as sets, so a different order or repeated ids raise no signal.
void BlockState::replace(const QStringList &ids)
{
    const QSet<QString> next(ids.begin(), ids.end());
    if (next == m_blocked)
        return;
    m_blocked = next;
    emit blockedChanged();
}

// The coroutine takes the id by value, so it may outlive the caller's reference.
void BlockState::blockUser(const QString &userId)
{
    detach(block(userId));
}

void BlockState::unblockUser(const QString &userId)
{
    detach(unblock(userId));
}

QCoro::Task<> BlockState::block(QString userId)
{
    if (userId.isEmpty())
        co_return;
    m_blocked.insert(userId);
    emit blockedChanged();
    QPointer self(this);
    const quint64 generation = m_generation;
    std::optional<QStringList> answer;
    // With no function set, the answer stays empty and counts as a failure.
    if (m_set)
        answer = co_await m_set(userId, true);
    // Must precede any use of members: the object may be gone by now.
    if (!self || generation != m_generation)
        co_return;
    if (!answer) {
        // Not blocked on the service: the row shows it as it is.
        m_blocked.remove(userId);
        emit blockedChanged();
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось заблокировать пользователя")));
        co_return;
    }
    QStringList ids = *answer;
    if (!ids.contains(userId))
        ids << userId; // the answer may predate the change; the service agreed to it
    replace(ids);
    for (const model::Chat &c : m_chats.chats()) {
        if (!c.group && c.peerId == userId) {
            m_chatList.hideAsDeleted(c.id);
            break;
        }
    }
    m_ctx.showToast(l10n::tr(QStringLiteral("Пользователь заблокирован")));
}

QCoro::Task<> BlockState::unblock(QString userId)
{
    if (userId.isEmpty())
        co_return;
    // Remembered so that a refusal does not add an id that was not blocked before.
    const bool was = m_blocked.remove(userId);
    emit blockedChanged();
    QPointer self(this);
    const quint64 generation = m_generation;
    std::optional<QStringList> answer;
    if (m_set)
        answer = co_await m_set(userId, false);
    if (!self || generation != m_generation)
        co_return;
    if (!answer) {
        // Still blocked on the service.
        if (was) {
            m_blocked.insert(userId);
            emit blockedChanged();
        }
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось разблокировать пользователя")));
        co_return;
    }
    QStringList ids = *answer;
    // The answer may still list the user, so the id is taken out before the set is replaced.
    ids.removeAll(userId);
    replace(ids);
    m_ctx.showToast(l10n::tr(QStringLiteral("Пользователь разблокирован")));
}

QCoro::Task<> BlockState::loadBlocked()
{
    if (!m_list)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    const std::optional<QStringList> ids = co_await m_list();
    // A failed load keeps the current set.
    if (self && generation == m_generation && ids)
        replace(*ids);
}

void BlockState::clearSession()
{
    ++m_generation;
    if (!m_blocked.isEmpty()) {
        m_blocked.clear();
        emit blockedChanged();
    }
}

} // namespace state
