/*
 * Takes remote events and turns them into changes of the window's state. An event is first checked
 * against what the window already holds, such as its own echoes, hidden messages or messages that
 * are not loaded. It is then written to the chat list, history, composer or navigation reached
 * through AppState, and notify() follows once the state is complete. Typing, presence and activity
 * are kept in maps of this object instead, and clearSession() empties them. After a reconnect a
 * coroutine reloads the chat list and the open chat, because events may have been missed in
 * between.
 */
#include "state/LiveEventHandlers.h"

#include "crypto/E2eeEnvelope.h"
#include "crypto/E2eeInner.h"
#include "l10n/L10n.h"
#include "models/ReactionRoster.h"
#include "state/AppState.h"
#include "state/CallSignals.h"
#include "state/ChatListState.h"
#include "state/ComposerState.h"
#include "state/HistoryState.h"
#include "state/MessagePreview.h"
#include "state/NavigationState.h"

#include <QPointer>

namespace state {

namespace {
QString typingKey(const QString &chatId, const QString &name)
{
    // The separator keeps the two parts apart: without it chat "ab" with name "c" and chat "a"
    // with name "bc" would share the key "abc", and one timer would expire the other's entry.
    return chatId + QChar(0x1F) + name;
}
} // namespace

LiveEventHandlers::LiveEventHandlers(AppState &app)
    : QObject(&app)
    , m_app(app)
{ }

bool LiveEventHandlers::notificationsEnabled() const
{
    // A key missing from the map counts as switched on.
    return m_notif.value(QStringLiteral("private"), true);
}
bool LiveEventHandlers::notifPreview() const
{
    return m_notif.value(QStringLiteral("preview"), true);
}

bool LiveEventHandlers::chatMuted(const QString &chatId) const
{
    const model::Chat *c = m_app.chatList()->find(chatId);
    // A chat that is not in the list counts as not muted.
    return c && c->mute;
}

void LiveEventHandlers::ingestRemote(const QString &chatId, model::Message message)
{
    const QString id = message.id.value_or(QString());
    HistoryState *history = m_app.history();
    // Checked before unhideIfNeeded(), so a message hidden on this device does not bring its chat
    // back into the list.
    if (history->isHiddenMsg(chatId, id))
        return;
    m_app.chatList()->unhideIfNeeded(chatId);
    const QString me = m_app.myUserId();
    // Marks a message the same account sent from elsewhere as outgoing. It has to come before the
    // echo check, the sound, the read mark and the unread flag, which all depend on it.
    if (m_app.signedIn() && message.senderId && !me.isEmpty() && *message.senderId == me)
        message.out = true;
    // This window's own send whose answer has not come yet: the echo takes the id, nothing is added.
    if (message.out && m_app.composer()->adoptEcho(chatId, message)) {
        m_app.notify();
        return;
    }
    // A repeated delivery ends here, before it could add a second row, sound or unread count.
    if (history->containsId(chatId, id))
        return;
    // A message that belongs to a post is also matched by the post's chat and id, so the same post
    // under another message id is not added twice.
    if (!message.postChatId.isEmpty() && history->containsPost(chatId, message.postChatId, message.postId))
        return;
    // The record is shared with the history from here on, and message has been moved from, so the
    // code below reads only stored.
    auto stored = std::make_shared<model::Message>(std::move(message));
    history->append(chatId, stored);
    m_app.bumpMsgs();
    const bool muted = chatMuted(chatId);
    // The sound needs the app in the foreground, while osNotifyIncoming() holds back only for the
    // chat on screen. A message for another chat can therefore cause both.
    if (!stored->out && m_app.appForeground() && notificationsEnabled() && !muted) {
        if (auto *sounds = m_app.sounds())
            sounds->incoming();
    }
    const bool viewing = m_app.nav()->isViewingChat(chatId);
    // A message without a positive seq gives no position to mark as read. The list size is taken
    // after append(), so that the new message is part of it.
    if (viewing && !stored->out && stored->seq > 0) {
        if (auto *backend = m_app.backend()) {
            const MessageList *list = history->list(chatId);
            m_app.bg(
                QStringLiteral("markRead"), backend->markRead(chatId, list ? qint64(list->size()) : 0, stored->seq));
        }
    }
    osNotifyIncoming(chatId, *stored);
    // The last argument is true only for an incoming message in a chat that is not being viewed.
    m_app.chatList()->bumpPreview(chatId, msgPreview(*stored), stored->out, !viewing && !stored->out);
    m_app.notify();
}

void LiveEventHandlers::osNotifyIncoming(const QString &chatId, const model::Message &message)
{
    Notifier *notifier = m_app.notifier();
    const model::Chat *chat = m_app.chatList()->find(chatId);
    if (!notifier || !chat)
        return;
    if (message.out || !notificationsEnabled() || chat->mute)
        return;
    // Both conditions are needed: an open chat in a background window still gets its notification.
    if (m_app.nav()->isViewingChat(chatId) && m_app.appForeground())
        return;
    // With previews off a fixed text replaces the content, but the title still shows the chat's
    // name.
    const QString body = notifPreview() ? msgPreview(message) : l10n::tr(QStringLiteral("Новое сообщение"));
    const QString title = chat->name.isEmpty() ? l10n::tr(QStringLiteral("Новое сообщение")) : chat->name;
    notifier->show(title, body, chatId, QStringLiteral("messages"));
}

void LiveEventHandlers::onRemoteTyping(
    const QString &chatId, const QString &name, const QString &userId, const QString &action)
{
    // Skips the user's own typing coming from another device. The name is compared only when the
    // event has no user id, so somebody who shares the user's name is still shown if the id is
    // there.
    if (m_app.signedIn()) {
        if (!userId.isEmpty() && userId == m_app.myUserId())
            return;
        if (userId.isEmpty() && !name.isEmpty() && name == m_app.myName())
            return;
    }
    // Entries are told apart by name within a chat: a repeated event updates the action and keeps
    // the entry's place.
    auto &entries = m_typing[chatId];
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const TypingEntry &e) { return e.name == name; });
    if (it == entries.end())
        entries.push_back({name, action});
    else
        it->action = action;
    const QString key = typingKey(chatId, name);
    // Each event restarts the expiry. With events at 0 and 2000 ms the entry goes at 5000 ms; if
    // the first timer kept running, it would go at 3000 ms.
    m_typingTimers[key].cancel();
    m_typingTimers[key]
        = m_app.clock().after(kTypingExpiryMs, this, [this, chatId, name] { expireTyping(chatId, name); });
    m_app.chatList()->model()->contextChanged(chatId, {ChatListModel::TypingRole});
    m_app.notify();
}

// Runs when no typing event has come for this chat and name during kTypingExpiryMs. A chat leaves
// m_typing with its last entry, so readers of typingByChat() find no empty lists.
void LiveEventHandlers::expireTyping(const QString &chatId, const QString &name)
{
    m_typingTimers.remove(typingKey(chatId, name));
    auto it = m_typing.find(chatId);
    if (it != m_typing.end()) {
        it->erase(
            std::remove_if(it->begin(), it->end(), [&](const TypingEntry &e) { return e.name == name; }), it->end());
        if (it->empty())
            m_typing.erase(it);
    }
    m_app.chatList()->model()->contextChanged(chatId, {ChatListModel::TypingRole});
    m_app.notify();
}

void LiveEventHandlers::onRemoteDraft(const QString &chatId, const QString &text)
{
    ComposerState *composer = m_app.composer();
    if (composer->isSentEcho(chatId, text))
        return;
    const QString trimmed = text.trimmed();
    // A chat in which a message is being edited does not count as open here: the draft is stored,
    // but the text under edit is not replaced.
    const bool open = chatId == m_app.nav()->active() && !composer->editing();
    const qint64 now = m_app.nowMs();
    // Local typing wins for 3 seconds. After an edit at 10000 ms a remote draft at 12999 is
    // dropped and one at 13000 is taken.
    if (open && now - composer->lastDraftEditMs() < 3000)
        return;
    // A draft that is the beginning of the text just sent is a late trace of typing it. If "hello
    // there" was sent 5 seconds ago, an arriving "hello" is dropped and does not reappear in the
    // empty field.
    if (open && !trimmed.isEmpty() && !composer->lastSentText().isEmpty()
        && composer->lastSentText().startsWith(trimmed) && now - composer->lastSentAtMs() < 8000)
        return;
    // The untrimmed text decides, so a draft of spaces is stored, and only a truly empty one
    // removes the entry. The open chat keeps its place in the list.
    if (!text.isEmpty()) {
        composer->drafts().insert(chatId, text);
        if (chatId != m_app.nav()->active())
            m_app.chatList()->moveChatToFront(chatId);
    } else {
        composer->drafts().remove(chatId);
    }
    if (open)
        composer->setDraftText(text);
    m_app.notify();
}

void LiveEventHandlers::onRemoteReadReceipt(const QString &chatId, const QString &readerId, qint64 seq)
{
    ChatListState *list = m_app.chatList();
    if (!list->find(chatId))
        return;
    // The user's own receipt means the chat was read on another device; it clears the whole unread
    // count whatever seq says. Any other receipt, also one without a reader id, counts as the
    // peer's.
    if (!readerId.isEmpty() && readerId == m_app.myUserId()) {
        bool cleared = false;
        list->modify(chatId, [&](model::Chat &c) {
            if (c.unread != 0) {
                c.unread = 0;
                cleared = true;
            }
        });
        if (cleared)
            m_app.bumpChats();
    } else {
        // The peer's position only rises: at 40 a late receipt for 35 leaves it at 40.
        list->modify(chatId, [&](model::Chat &c) { c.peerReadSeq = std::max(c.peerReadSeq, seq); });
    }
    m_app.notify();
}

void LiveEventHandlers::onRemoteDelete(const QString &chatId, const QString &messageId)
{
    // Nothing else is touched when no message was removed, which makes a repeated delete harmless.
    // The preview is recomputed after the removal, so that it no longer draws on the deleted
    // message.
    if (!m_app.history()->removeMessage(chatId, messageId))
        return;
    m_app.composer()->redactQuotesOf(chatId, messageId);
    m_app.bumpMsgs();
    m_app.chatList()->recomputePreview(chatId);
    m_app.notify();
}

// Removes the message like a delete, except that the user's own messages stay visible to their
// author.
void LiveEventHandlers::onRemoteModHide(const QString &chatId, const QString &messageId)
{
    const MessagePtr m = m_app.history()->findById(chatId, messageId);
    if (m && !m->out)
        onRemoteDelete(chatId, messageId);
}

void LiveEventHandlers::onRemoteEdit(const QString &chatId, const QString &messageId, const QString &text)
{
    const MessagePtr m = m_app.history()->findById(chatId, messageId);
    if (!m)
        return;
    // Encrypted text is replaced by a fixed line rather than shown raw; other text is decoded into
    // the record's fields.
    if (crypto::E2eeEnvelope::isEncrypted(text))
        m->text = QStringLiteral("Старое зашифрованное сообщение");
    else
        crypto::E2eeInner::decode(text).applyTo(*m);
    m->edited = true;
    // The record was changed in place under the same pointer, so the view has to be told about it.
    m_app.history()->refresh(chatId, m.get());
    m_app.chatList()->recomputePreview(chatId);
    m_app.notify();
}

// Replaces the message's reactions with the event's counts. Variants of an emoji with and without
// U+FE0F are merged: a heart with it counted 2 and one without it counted 1 become one chip of 3.
// The names come from the roster, looked up by the stripped emoji.
void LiveEventHandlers::onRemoteReact(const QString &chatId, const QString &messageId,
    const std::vector<model::Reaction> &reactions, const QString &rosterText)
{
    const MessagePtr m = m_app.history()->findById(chatId, messageId);
    if (!m)
        return;
    const auto roster = model::parseReactionRoster(rosterText);
    QList<model::Reaction> merged;
    QHash<QString, qsizetype> at;
    for (const auto &r : reactions) {
        QString e = r.e;
        e.remove(QChar(0xFE0F));
        if (e.isEmpty())
            continue;
        // The event's own flag is not used: whether a reaction is the user's is carried over from
        // the record. The old list must therefore stay in place until the loop is done.
        bool mine = false;
        for (const auto &own : m->reacts) {
            if (own.me && model::canonReactionEmoji(own.e) == e) {
                mine = true;
                break;
            }
        }
        // The hash holds positions in merged, which stay right while the list grows.
        if (const auto it = at.constFind(e); it != at.cend()) {
            model::Reaction &earlier = merged[*it];
            earlier.n += r.n;
            earlier.me = earlier.me || mine;
            if (earlier.who.isEmpty())
                earlier.who = roster.value(e);
            continue;
        }
        at.insert(e, merged.size());
        merged.push_back({e, r.n, mine, roster.value(e)});
    }
    m->reacts = merged;
    m_app.history()->refresh(chatId, m.get());
    m_app.notify();
}

void LiveEventHandlers::onRemotePoll(const QString &chatId, const QString &messageId, const model::PollData &poll)
{
    const MessagePtr m = m_app.history()->findById(chatId, messageId);
    // An update only changes a poll that is already loaded; it does not turn another message into
    // one.
    if (!m || !m->poll)
        return;
    m->poll->applyUpdate(poll, true);
    m_app.history()->refresh(chatId, m.get());
    m_app.notify();
}

void LiveEventHandlers::onRemotePresence(const QString &userId, bool online)
{
    if (userId.isEmpty())
        return;
    if (online)
        m_online.insert(userId);
    else
        m_online.remove(userId);
    // The ids are collected first, so the chat list is not modified while it is being walked.
    std::vector<QString> ids;
    for (const auto &c : m_app.chatList()->chats()) {
        if (c.peerId == userId)
            ids.push_back(c.id);
    }
    for (const auto &id : ids)
        m_app.chatList()->modify(id, [online](model::Chat &c) { c.online = online; });
    m_app.notify();
}

void LiveEventHandlers::onRemoteActivity(const QString &userId, const model::Activity &activity)
{
    if (userId.isEmpty())
        return;
    // An activity with an empty kind means that it has ended.
    if (!activity.kind.isEmpty())
        m_activities.insert(userId, activity);
    else
        m_activities.remove(userId);
    m_app.notify();
}

void LiveEventHandlers::onRemotePinned(const QString &chatId, const QString &messageId)
{
    auto &pinned = m_app.chatList()->pinnedByChat();
    if (!messageId.isEmpty()) {
        model::ReplyQuote q;
        q.msgId = messageId;
        // Name and text can be filled in only when the pinned message is loaded; otherwise the
        // quote carries just its id.
        if (const MessagePtr m = m_app.history()->findById(chatId, messageId)) {
            q.name = m_app.composer()->replyAuthorNameForWire(*m);
            q.text = msgPreview(*m);
        }
        pinned.insert(chatId, q);
    } else {
        pinned.remove(chatId);
    }
    m_app.notify();
}

void LiveEventHandlers::onRemoteModeration(const QString &chatId, const QString &targetUserId, const QString &action)
{
    ChatListState *list = m_app.chatList();
    NavigationState *nav = m_app.nav();
    // Deletion concerns everyone in the chat, so it is handled before the check of the target
    // user.
    if (action == QLatin1String("deleted")) {
        list->remove(chatId);
        nav->adminStates().remove(chatId);
        nav->members().remove(chatId);
        m_app.history()->forget(chatId);
        m_app.bumpChats();
        list->reassignActive(chatId);
        nav->closeModal();
        m_app.notify();
        return;
    }
    if (targetUserId.isEmpty() || targetUserId != m_app.myUserId())
        return;
    // Any action on the user may change their rights, so the admin state is fetched again whatever
    // the action is. The fetch is not waited for.
    detach(nav->fetchAdminState(chatId));
    if (action == QLatin1String("banned") || action == QLatin1String("removed")) {
        list->remove(chatId);
        m_app.bumpChats();
        list->reassignActive(chatId);
    } else if (action == QLatin1String("added")) {
        detach(list->refreshChats());
    }
    m_app.notify();
}

QCoro::Task<> LiveEventHandlers::resyncAfterReconnect()
{
    ChatBackend *backend = m_app.backend();
    if (!backend || !m_app.signedIn())
        co_return;
    // This object may be destroyed during an await, so self is checked after each one before any
    // member is used.
    QPointer self(this);
    co_await m_app.chatList()->refreshChats();
    if (!self)
        co_return;
    // Read after the chat list has arrived, because the user may have switched chats meanwhile.
    const QString open = m_app.nav()->active();
    HistoryState *history = m_app.history();
    for (const QString &chatId : history->chatIds()) {
        if (chatId == open)
            continue;
        const MessageList *list = history->list(chatId);
        // A message with neither id nor seq is not confirmed by the service and may exist only
        // here, so its list is kept. Other lists are dropped and not merged, as they may have
        // gaps.
        const bool confirmed = !list || std::all_of(list->begin(), list->end(), [](const MessagePtr &m) {
            return (m->id && !m->id->isEmpty()) || m->seq > 0;
        });
        if (confirmed)
            history->forget(chatId);
    }
    if (open.isEmpty())
        co_return;
    const auto page = co_await backend->fetchHistory(open, 0, HistoryState::kPageSize);
    if (!self || !page.ok())
        co_return;
    const MessageList *loaded = history->list(open);
    // An empty page does not wipe a history that is already loaded.
    if (page.value->messages.empty() && loaded && !loaded->empty()) {
        m_app.notify();
        co_return;
    }
    const bool saved = m_app.chatList()->isSaved(open);
    MessageList fetched;
    // In the saved chat every message counts as the user's own, whatever the page says.
    for (auto m : page.value->messages) {
        if (saved)
            m.out = true;
        fetched.push_back(std::make_shared<model::Message>(std::move(m)));
    }
    history->setList(open, history->mergePage(open, fetched));
    history->setHasMore(open, page.value->hasMore);
    m_app.bumpMsgs();
    m_app.notify();
}

void LiveEventHandlers::openChatFromPush(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    // Before sign-in the chat cannot be opened, so its id is left with the chat list for later.
    if (!m_app.signedIn()) {
        m_app.chatList()->setPendingOpenChatId(chatId);
        return;
    }
    m_app.calls()->presentIncomingFor(chatId);
    m_app.nav()->openChat(chatId);
}

void LiveEventHandlers::onSlowmodeRejected(int seconds)
{
    // With 30 seconds the untranslated text reads "Медленный режим: подождите 30 сек."
    m_app.showToast(l10n::tr(QStringLiteral("Медленный режим: подождите")) + QLatin1Char(' ') + QString::number(seconds)
        + QLatin1Char(' ') + l10n::tr(QStringLiteral("сек.")));
}

void LiveEventHandlers::onWriteBanned()
{
    m_app.showToast(l10n::tr(QStringLiteral("Писать пока нельзя")));
}

void LiveEventHandlers::clearSession()
{
    // Timers are cancelled before their handles go, so no expireTyping() from the old session runs
    // in the next one. The notification switches in m_notif are kept.
    for (auto &t : m_typingTimers)
        t.cancel();
    m_typingTimers.clear();
    m_typing.clear();
    m_online.clear();
    m_activities.clear();
}

} // namespace state
