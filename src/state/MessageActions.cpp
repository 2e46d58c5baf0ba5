/*
 * Carries out reactions and deletions on single messages, showing the result before the service
 * has answered. A reaction changes the shared record at once, and a coroutine then sends it and
 * restores the earlier list on failure. A deletion marks the message's key as snapping, waits for
 * the row's animation on a timer and only then changes the history and calls the service.
 * clearSession() cuts off both kinds of pending work.
 */
#include "state/MessageActions.h"

#include "l10n/L10n.h"
#include "models/ReactionRoster.h"
#include "state/ChatListState.h"
#include "state/ChatStore.h"
#include "state/Detach.h"
#include "state/HistoryState.h"
#include "state/MessageStore.h"
#include "state/OverlayState.h"
#include "state/StateContext.h"

#include <QLoggingCategory>
#include <QPointer>

namespace state {

Q_LOGGING_CATEGORY(lcMessageActions, "app.state.messages")

namespace {

// The user leaves a reaction: one less, and the user's own name goes from its reactors.
void dropOwn(model::Reaction &r, const QString &you)
{
    // The count may reach 0 here, so callers run dropEmpty() afterwards.
    r.n -= 1;
    r.me = false;
    r.who.removeOne(you);
}

// Kept apart from dropOwn(), which runs inside a loop over the same list, where removing entries
// would break the iteration.
void dropEmpty(QList<model::Reaction> &reacts)
{
    reacts.removeIf([](const model::Reaction &r) { return r.n < 1; });
}

} // namespace

MessageActions::MessageActions(StateContext &ctx, ChatStore &chats, MessageStore &msgs, HistoryState &history,
    ChatListState &chatList, OverlayState &overlays, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_msgs(msgs)
    , m_history(history)
    , m_chatList(chatList)
    , m_overlays(overlays)
{ }

void MessageActions::addReaction(const QString &chatId, int msgIndex, const QString &emoji)
{
    const MessageList *list = m_history.list(chatId);
    if (!list || msgIndex < 0 || msgIndex >= int(list->size()))
        return;
    const QString e = model::canonReactionEmoji(emoji);
    if (e.isEmpty())
        return;
    // A copy of the shared pointer keeps the record alive for the coroutine even if the message
    // leaves the list.
    const MessagePtr message = (*list)[size_t(msgIndex)];
    // Must be copied before the first change, as it is what a failed send goes back to.
    const QList<model::Reaction> before = message->reacts;
    QList<model::Reaction> &reacts = message->reacts;
    const QString you = l10n::tr(QStringLiteral("Вы"));

    const auto same = [&](const model::Reaction &r) { return model::canonReactionEmoji(r.e) == e; };
    auto it = std::find_if(reacts.begin(), reacts.end(), same);
    QString sent = e;
    if (it != reacts.end() && it->me) {
        // The same emoji again takes the reaction back; the service gets it as it was stored.
        sent = it->e;
        dropOwn(*it, you);
        dropEmpty(reacts);
    } else {
        // One reaction per user: another emoji moves it.
        for (model::Reaction &r : reacts)
            if (r.me && !same(r))
                dropOwn(r, you);
        // With a thumb counted 1 by the user and a heart counted 2 by others, tapping the heart
        // drops the thumb to 0 and removes it, and the heart becomes 3. The search is repeated
        // because removing entries invalidates the iterator.
        dropEmpty(reacts);
        it = std::find_if(reacts.begin(), reacts.end(), same);
        if (it == reacts.end()) {
            reacts.append(model::Reaction{e, 1, true, {you}});
        } else {
            it->n += 1;
            it->me = true;
            if (!it->who.contains(you))
                it->who.prepend(you);
        }
    }
    // A message without an id cannot be named to the service, so its reaction stays a local
    // change.
    m_history.refresh(chatId, message.get());
    if (message->id && !message->id->isEmpty())
        detach(sendReaction(chatId, message, sent, before, message->reacts));
    m_overlays.closeCtx();
}

// The parameters are taken by value because the coroutine goes on after the caller has returned,
// when references to its variables would dangle.
QCoro::Task<> MessageActions::sendReaction(
    QString chatId, MessagePtr message, QString emoji, QList<model::Reaction> before, QList<model::Reaction> after)
{
    ChatBackend *backend = m_ctx.backend();
    if (!backend)
        co_return;
    QPointer self(this);
    // clearSession() raises the counter, so an answer that belongs to an earlier session changes
    // nothing.
    const quint64 generation = m_generation;
    m_msgs.beginReaction(chatId, *message->id);
    const services::VoidResult result = co_await backend->reactMessage(chatId, *message->id, emoji);
    if (!self || generation != m_generation)
        co_return;
    m_msgs.endReaction(chatId, *message->id);
    if (result.ok())
        co_return;
    qCWarning(lcMessageActions).noquote().nospace()
        << "[AppState] reactMessage failed: " << QString(result.message).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The service did not take it, so the chips must not claim it did. A newer tap or the service's own
    // reaction event has the last word when it came in meanwhile.
    if (message->reacts != after)
        co_return;
    message->reacts = before;
    m_history.refresh(chatId, message.get());
}

bool MessageActions::canIDelete(const model::Message &message, const model::Chat &chat) const
{
    if (message.out)
        return true;
    const QString me = m_ctx.myUserId();
    // The check for an empty user id keeps a chat without an owner id from matching a user who has
    // none either.
    if ((chat.group || chat.kind == QLatin1String("channel")) && !me.isEmpty() && chat.ownerId == me)
        return true;
    const auto admin = m_chats.adminStates().constFind(chat.id);
    return admin != m_chats.adminStates().constEnd()
        && (admin->myRole == QLatin1String("owner") || (admin->myRights & 2));
}

void MessageActions::deleteMessageAt(int index, bool forEveryone)
{
    const model::Chat chat = m_chats.activeChat();
    const MessageList *list = m_history.list(chat.id);
    if (!list || index < 0 || index >= int(list->size()))
        return;
    const MessagePtr message = (*list)[size_t(index)];
    // A message without an id is known by its position, so the one at index 4 gets the key
    // "idx:4".
    const QString key
        = message->id && !message->id->isEmpty() ? *message->id : QStringLiteral("idx:") + QString::number(index);
    // Decided now and carried along, because the open chat or the user's rights may change before
    // the timer fires.
    const bool allowed = forEveryone && canIDelete(*message, chat);
    m_overlays.closeCtx();
    m_snapping.insert(key);
    emit snappingChanged();
    // The row fades out for 600 ms; the message leaves the list just after.
    const QString chatId = chat.id;
    m_removals.append(m_ctx.clock().after(
        kRemovalMs, this, [this, chatId, message, key, allowed] { finishDelete(chatId, message, key, allowed); }));
    m_ctx.showToast(forEveryone ? l10n::tr(QStringLiteral("Сообщение удалено"))
                                : l10n::tr(QStringLiteral("Сообщение удалено у вас")));
}

void MessageActions::finishDelete(const QString &chatId, const MessagePtr &message, const QString &key, bool allowed)
{
    // Drops handles of timers that have ended, so the list does not grow with every deletion.
    m_removals.removeIf([](const util::TimerHandle &t) { return !t.active(); });
    // Read only now: a message still being sent when the user deleted it may have received its id
    // during the animation.
    const QString id = message->id.value_or(QString());
    if (m_history.removeRecord(chatId, message.get())) {
        if (!id.isEmpty())
            m_msgs.redactQuotesOf(chatId, id);
        m_ctx.bumpMsgs();
        m_chatList.recomputePreview(chatId);
        m_history.scheduleSnapshot(chatId);
    }
    // The key goes after the record has left the list; the other way round the row could show
    // again for a moment. It also goes when the record was already gone.
    m_snapping.remove(key);
    emit snappingChanged();
    // Without permission, or when deleting only for the user, the service is not asked and the id
    // is hidden on this device.
    if (allowed && !id.isEmpty()) {
        if (ChatBackend *backend = m_ctx.backend())
            m_ctx.bg(QStringLiteral("deleteMessage"), backend->deleteMessage(chatId, id));
    } else if (!id.isEmpty()) {
        m_history.hideMsgLocally(chatId, id);
    }
}

void MessageActions::clearSession()
{
    // Makes waiting reaction answers void. Cancelling the timers also drops deletions still in
    // their animation: finishDelete() does not run for them, so no request is sent.
    ++m_generation;
    for (util::TimerHandle &t : m_removals)
        t.cancel();
    m_removals.clear();
    if (!m_snapping.isEmpty()) {
        m_snapping.clear();
        emit snappingChanged();
    }
}

} // namespace state
