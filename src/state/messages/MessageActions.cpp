/*
 * Carries out what the user does to messages: reacting, deleting, selecting and copying. A
 * reaction changes the shared record first, then goes to the service, and is rolled back if the
 * call fails. A single delete lets its row fade before finishDelete removes it, while deletes of
 * several messages go through removeMessages as one list change. The selection lives in
 * OverlayState as message keys, which selectedMessages turns back into records. Rights are checked
 * message by message; where they are lacking, the message goes from this device alone.
 */
#include "state/messages/MessageActions.h"

#include "l10n/L10n.h"
#include "models/ReactionRoster.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageKey.h"
#include "state/stores/MessageStore.h"
#include "state/stores/OverlayState.h"

#include <QLoggingCategory>
#include <QPointer>

namespace state {

Q_LOGGING_CATEGORY(lcMessageActions, "app.state.messages")

namespace {

// The user leaves a reaction: one less, and the user's own name goes from its reactors.
void dropOwn(model::Reaction &r, const QString &you)
{
    r.n -= 1;
    r.me = false;
    r.who.removeOne(you);
}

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

// Applies the tap to the record at once and then tells the service. With A at 2 including the user
// and B at 1, a tap on B gives A 1 and B 2; a second tap on B takes it back to 1.
void MessageActions::addReaction(const QString &chatId, int msgIndex, const QString &emoji)
{
    const MessageList *list = m_history.list(chatId);
    if (!list || msgIndex < 0 || msgIndex >= int(list->size()))
        return;
    const QString e = model::canonReactionEmoji(emoji);
    if (e.isEmpty())
        return;
    // A shared pointer of its own keeps the record alive for the request, even if the list drops
    // it meanwhile.
    const MessagePtr message = (*list)[size_t(msgIndex)];
    // The state to go back to if the service refuses.
    const QList<model::Reaction> before = message->reacts;
    QList<model::Reaction> &reacts = message->reacts;
    const QString you = l10n::tr(QStringLiteral("Вы"));

    // Both sides are brought to canonical form, so different spellings of one emoji count as the
    // same reaction.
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
        dropEmpty(reacts);
        // Searched again because removing entries can move the others and leaves the earlier
        // iterator unusable.
        it = std::find_if(reacts.begin(), reacts.end(), same);
        if (it == reacts.end()) {
            reacts.append(model::Reaction{e, 1, true, {you}});
        } else {
            it->n += 1;
            it->me = true;
            // The user's name may already be listed, and it must not appear twice.
            if (!it->who.contains(you))
                it->who.prepend(you);
        }
    }
    m_history.refresh(chatId, message.get());
    // Without an id the service has nothing to address, so the reaction stays local.
    if (message->id && !message->id->isEmpty())
        detach(sendReaction(chatId, message, sent, before, message->reacts));
    m_overlays.closeCtx();
}

// Needs a message with an id. A move from one emoji to another is a single request that names the
// new emoji.
QCoro::Task<> MessageActions::sendReaction(
    QString chatId, MessagePtr message, QString emoji, QList<model::Reaction> before, QList<model::Reaction> after)
{
    ChatBackend *backend = m_ctx.backend();
    if (!backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    m_msgs.beginReaction(chatId, *message->id);
    const services::VoidResult result = co_await backend->reactMessage(chatId, *message->id, emoji);
    // Nothing is undone for an ended session: its pending marks and records are no longer this
    // coroutine's concern.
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

// True when the user's own reaction is this emoji, compared in canonical form; reactions of others
// do not count.
bool MessageActions::reactedWith(const model::Message &message, const QString &emoji)
{
    const QString e = model::canonReactionEmoji(emoji);
    return std::any_of(message.reacts.cbegin(), message.reacts.cend(),
        [&](const model::Reaction &r) { return r.me && model::canonReactionEmoji(r.e) == e; });
}

bool MessageActions::canIDelete(const model::Message &message, const model::Chat &chat) const
{
    return message.out || canDeleteOthersIn(chat);
}

// Grants the right to the owner of a group or channel by user id, or else by the stored admin
// state: the owner role, or rights with the bit of value 2 set. Rights of 6 pass (6 & 2 = 2),
// rights of 5 do not (5 & 2 = 0). A chat without an admin entry gives no right.
bool MessageActions::canDeleteOthersIn(const model::Chat &chat) const
{
    const QString me = m_ctx.myUserId();
    // An unknown user id is ruled out first, since an empty id would equal an empty ownerId.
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
    // The record is held, not its index, because rows may shift before the fade ends.
    const MessagePtr message = (*list)[size_t(index)];
    const QString key = messageKey(*message);
    // The right is settled at the time of the tap and carried to finishDelete, so the toast and
    // the later request follow the same decision.
    const bool allowed = forEveryone && canIDelete(*message, chat);
    m_overlays.closeCtx();
    m_snapping.insert(key);
    emit snappingChanged();
    // The row fades out for 600 ms; the message leaves the list just after.
    const QString chatId = chat.id;
    m_removals.append(m_ctx.clock().after(
        kRemovalMs, this, [this, chatId, message, key, allowed] { finishDelete(chatId, message, key, allowed); }));
    // "Deleted" only when the service is asked to delete it; anything else stays on this device only.
    const bool serverDelete = allowed && message->id && !message->id->isEmpty();
    m_ctx.showToast(serverDelete ? l10n::tr(QStringLiteral("Сообщение удалено"))
                                 : l10n::tr(QStringLiteral("Сообщение удалено у вас")));
}

// Second half of deleteMessageAt, run by its timer. It takes the record out of the list, then
// either asks the service to delete it or hides the id locally. A message without an id just
// leaves the list.
void MessageActions::finishDelete(const QString &chatId, const MessagePtr &message, const QString &key, bool allowed)
{
    m_removals.removeIf([](const util::TimerHandle &t) { return !t.active(); });
    const QString id = message->id.value_or(QString());
    // The record may have left the list during the fade; the preview and snapshot then need no
    // update from here.
    if (m_history.removeRecord(chatId, message.get())) {
        if (!id.isEmpty())
            m_msgs.redactQuotesOf(chatId, id);
        m_ctx.bumpMsgs();
        m_chatList.recomputePreview(chatId);
        m_history.scheduleSnapshot(chatId);
    }
    // Done whether or not the record was still there, or the key would stay marked as fading.
    m_snapping.remove(key);
    emit snappingChanged();
    if (!id.isEmpty() && m_chats.dropPinOf(chatId, {id}))
        emit pinDropped(chatId);
    if (allowed && !id.isEmpty()) {
        if (ChatBackend *backend = m_ctx.backend())
            m_ctx.bg(QStringLiteral("deleteMessage"), backend->deleteMessage(chatId, id));
    } else if (!id.isEmpty()) {
        m_history.hideMsgLocally(chatId, id);
    }
}

// An index outside the list gives false, so QML may ask with a stale row.
bool MessageActions::canIDeleteAt(int index) const
{
    const model::Chat chat = m_chats.activeChat();
    const MessageList *list = m_history.list(chat.id);
    return list && index >= 0 && index < int(list->size()) && canIDelete(*(*list)[size_t(index)], chat);
}

bool MessageActions::canDeleteOthersHere() const
{
    return canDeleteOthersIn(m_chats.activeChat());
}

void MessageActions::enterSelect(int index)
{
    m_overlays.closeCtx();
    const MessageList *list = m_history.list(m_chats.active());
    // Stays empty for an index outside the list, so the selection then starts with nothing chosen.
    QSet<QString> keys;
    if (list && index >= 0 && index < int(list->size()))
        keys.insert(messageKey(*(*list)[size_t(index)]));
    m_overlays.selectOnly(keys);
}

void MessageActions::toggleSelect(int index)
{
    const MessageList *list = m_history.list(m_chats.active());
    if (!list || index < 0 || index >= int(list->size()))
        return;
    // The key stands for the message itself, so the choice does not depend on row numbers that
    // shift.
    m_overlays.toggleSelectKey(messageKey(*(*list)[size_t(index)]));
}

QString MessageActions::selCountLabelFor(int n)
{
    // Zero gets a prompt to choose messages instead of a count.
    if (n == 0)
        return l10n::tr(QStringLiteral("Выберите сообщения"));
    return QString::number(n) + QLatin1Char(' ')
        + l10n::plural(n, QStringLiteral("сообщение"), QStringLiteral("сообщения"), QStringLiteral("сообщений"));
}

QString MessageActions::selCountLabel() const
{
    return selCountLabelFor(m_overlays.selectedCount());
}

QString MessageActions::deletedToast(int n)
{
    return QString::number(n) + QLatin1Char(' ')
        + l10n::plural(n, QStringLiteral("сообщение удалено"), QStringLiteral("сообщения удалено"),
            QStringLiteral("сообщений удалено"));
}

// Returns the records in list order, not in the order they were tapped. Keys with no message in
// the active chat are passed over.
MessageList MessageActions::selectedMessages() const
{
    MessageList out;
    const QSet<QString> &keys = m_overlays.selectedKeys();
    const MessageList *list = m_history.list(m_chats.active());
    if (!list || keys.isEmpty())
        return out;
    for (const MessagePtr &m : *list)
        if (keys.contains(messageKey(*m)))
            out.push_back(m);
    return out;
}

// One deletable message is enough, and an empty selection gives false. removeMessages still
// decides for each message, so a mixed selection is partly deleted for everyone and partly hidden.
bool MessageActions::selectionDeletableForEveryone() const
{
    const model::Chat chat = m_chats.activeChat();
    const MessageList picked = selectedMessages();
    return std::any_of(picked.cbegin(), picked.cend(), [&](const MessagePtr &m) { return canIDelete(*m, chat); });
}

void MessageActions::copySelected()
{
    QStringList texts;
    // Messages without text add no line, so the copied text has no gaps for them.
    for (const MessagePtr &m : selectedMessages())
        if (m->text && !m->text->isEmpty())
            texts << *m->text;
    copyText(texts.join(QLatin1Char('\n')));
    m_overlays.exitSelect();
    m_ctx.showToast(l10n::tr(QStringLiteral("Скопировано в буфер обмена")));
}

// Builds the list anew without the picked messages and returns how many were picked. Take five
// messages and a user without rights over others who deletes three for everyone: an own one, one
// without an id and a stranger's. Two stay in kept, the own one is sent to the service, gone holds
// two ids, redacted holds the stranger's, and the result is 3.
int MessageActions::removeMessages(
    const QString &chatId, const std::function<bool(const model::Message &, size_t)> &pick, bool forEveryone)
{
    const MessageList *list = m_history.list(chatId);
    if (!list)
        return 0;
    // A chat that is not in the store is judged by the active chat's record.
    const model::Chat *listed = m_chats.find(chatId);
    const model::Chat chat = listed ? *listed : m_chats.activeChat();
    // The same for the whole chat, so it is worked out once before the loop.
    const bool others = canDeleteOthersIn(chat);
    ChatBackend *backend = m_ctx.backend();
    MessageList kept;
    // Ids to hide on this device, because the service is not asked to delete them; gone also holds
    // those it is asked for, since a pin must go in both cases.
    QStringList redacted;
    QSet<QString> gone;
    int removed = 0;
    for (size_t i = 0; i < list->size(); ++i) {
        const MessagePtr &m = (*list)[i];
        if (!pick(*m, i)) {
            kept.push_back(m);
            continue;
        }
        ++removed;
        const QString id = m->id.value_or(QString());
        if (id.isEmpty())
            continue; // never reached the service: it only leaves the list
        gone.insert(id);
        if (forEveryone && (m->out || others)) {
            if (backend)
                m_ctx.bg(QStringLiteral("deleteMessage"), backend->deleteMessage(chatId, id));
        } else {
            redacted << id;
        }
    }
    // Nothing picked leaves the list, the preview and the snapshot untouched.
    if (removed == 0)
        return 0;
    // One change of the list: the open chat's rows leave in runs, never by a reset.
    m_history.setList(chatId, std::move(kept));
    m_msgs.hideMsgs(chatId, redacted);
    m_msgs.redactQuotesOf(chatId, QSet<QString>(redacted.cbegin(), redacted.cend()));
    m_ctx.bumpMsgs();
    m_chatList.recomputePreview(chatId);
    m_history.scheduleSnapshot(chatId);
    if (m_chats.dropPinOf(chatId, gone))
        emit pinDropped(chatId);
    return removed;
}

void MessageActions::deleteSelected(bool forEveryone)
{
    // A copy, so changes to the selection during the removal cannot alter what is picked.
    const QSet<QString> keys = m_overlays.selectedKeys();
    const int n = int(keys.size());
    removeMessages(
        m_chats.active(), [&](const model::Message &m, size_t) { return keys.contains(messageKey(m)); }, forEveryone);
    m_overlays.exitSelect();
    m_ctx.showToast(deletedToast(n));
}

// dayOfMessage runs parallel to the active chat's list: entry i is the day of message i. With [d1,
// d1, d2] and the day d2 chosen, just index 2 is picked. Messages beyond the end of dayOfMessage
// are kept.
void MessageActions::deleteMessagesForDays(const QSet<QString> &days, const QStringList &dayOfMessage)
{
    const QString chatId = m_chats.active();
    if (!m_history.list(chatId))
        return;
    const int n = removeMessages(
        chatId,
        [&](const model::Message &, size_t i) {
            return i < size_t(dayOfMessage.size()) && days.contains(dayOfMessage[qsizetype(i)]);
        },
        true);
    emit daysDeleted();
    m_ctx.showToast(deletedToast(n));
}

void MessageActions::clearSession()
{
    ++m_generation;
    // A removal still waiting for its fade must not run finishDelete after the session has ended.
    for (util::TimerHandle &t : m_removals)
        t.cancel();
    m_removals.clear();
    // The signal goes out just when rows were in fact fading.
    if (!m_snapping.isEmpty()) {
        m_snapping.clear();
        emit snappingChanged();
    }
}

} // namespace state
