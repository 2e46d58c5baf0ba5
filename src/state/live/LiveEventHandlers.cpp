/*
 * Applies events from the service to the history, the chat list and the composer's drafts, and
 * emits a signal after each change so that views read the new state. A new message passes the
 * hidden, echo and duplicate checks before it reaches the history, then the sound, the read mark,
 * the system notification and the row preview. Typing, presence and activity live in this object's
 * own maps; clearSession() drops them at the end of a session, and presence is also dropped when
 * the connection goes. After a reconnect, resyncAfterReconnect() reloads the list and the open
 * chat. Coroutines here hold a QPointer and test it after waiting, since the object may be gone by
 * then.
 */
#include "state/live/LiveEventHandlers.h"

#include "crypto/E2eeEnvelope.h"
#include "crypto/E2eeInner.h"
#include "l10n/L10n.h"
#include "models/ReactionRoster.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/calls/CallSignals.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/ComposerState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessagePreview.h"

#include <QPointer>

namespace state {

namespace {
// The control character between the parts keeps pairs apart that would otherwise join to the same
// text, such as "a" with "bc" and "ab" with "c".
QString typingKey(const QString &chatId, const QString &name)
{
    return chatId + QChar(0x1F) + name;
}
} // namespace

LiveEventHandlers::LiveEventHandlers(StateContext &ctx, ChatStore &chats, HistoryState &history,
    ChatListState &chatList, ComposerState &composer, CallSignals &calls, NavigationState &nav, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_chatList(chatList)
    , m_composer(composer)
    , m_calls(calls)
    , m_nav(nav)
{
    // Nobody is known to be online while the service is away: the stream that comes back says who is.
    connect(&ctx, &StateContext::onlineChanged, this, [this] {
        if (!m_ctx.online())
            forgetPresence();
    });
}

void LiveEventHandlers::forgetPresence()
{
    // The ids are collected first so that modify() does not run while the list is being iterated.
    std::vector<QString> chats;
    for (const auto &c : m_chatList.chats())
        if (c.online && !c.peerId.isEmpty())
            chats.push_back(c.id);
    for (const auto &id : chats)
        m_chatList.modify(id, [](model::Chat &c) { c.online = false; });
    // The set is emptied before the first signal, so a slot that asks about any of these users
    // already finds them offline.
    const QSet<QString> users = std::exchange(m_online, {});
    for (const QString &userId : users)
        emit presenceChanged(userId);
}

bool LiveEventHandlers::notificationsEnabled() const
{
    // A setting that was never stored counts as switched on; the same holds for the preview below.
    return m_notif.value(QStringLiteral("private"), true);
}
bool LiveEventHandlers::notifPreview() const
{
    return m_notif.value(QStringLiteral("preview"), true);
}

bool LiveEventHandlers::chatMuted(const QString &chatId) const
{
    const model::Chat *c = m_chatList.find(chatId);
    return c && c->mute;
}

void LiveEventHandlers::ingestRemote(const QString &chatId, model::Message message)
{
    const QString id = message.id.value_or(QString());
    HistoryState *history = &m_history;
    // Comes before every side effect: a message the user has hidden must not bring back the chat,
    // make a sound or raise the unread count.
    if (history->isHiddenMsg(chatId, id))
        return;
    m_chatList.unhideIfNeeded(chatId);
    const QString me = m_ctx.myUserId();
    // A message with the user's own sender id counts as outgoing, wherever it was sent from. This
    // must precede the echo check below, which looks at outgoing messages only.
    if (m_ctx.signedIn() && message.senderId && !me.isEmpty() && *message.senderId == me)
        message.out = true;
    // This window's own send whose answer has not come yet: the echo takes the id, nothing is added.
    if (message.out && m_composer.adoptEcho(chatId, message)) {
        emit messageArrived(chatId);
        return;
    }
    // The same event may be delivered twice; the second one ends here without a signal or another
    // unread count.
    if (history->containsId(chatId, id))
        return;
    // A post is also matched by its own chat and post id, which catches a copy that arrives under
    // another message id.
    if (!message.postChatId().isEmpty() && history->containsPost(chatId, message.postChatId(), message.postId()))
        return;
    // The message is moved from here, so everything below has to use the stored one.
    auto stored = std::make_shared<model::Message>(std::move(message));
    history->append(chatId, stored);
    m_ctx.bumpMsgs();
    const bool muted = chatMuted(chatId);
    if (!stored->out && m_ctx.appForeground() && notificationsEnabled() && !muted) {
        if (auto *sounds = m_ctx.sounds())
            sounds->incoming();
    }
    const bool viewing = m_chats.isViewingChat(chatId);
    // A message that arrives in the chat being viewed is reported as read at once. One without a
    // sequence number is skipped, as there is no position to report.
    if (viewing && !stored->out && stored->seq > 0) {
        if (auto *backend = m_ctx.backend()) {
            const MessageList *list = history->list(chatId);
            m_ctx.bg(
                QStringLiteral("markRead"), backend->markRead(chatId, list ? qint64(list->size()) : 0, stored->seq));
        }
    }
    osNotifyIncoming(chatId, *stored);
    // The last argument is true just for an incoming message in a chat that is not being viewed,
    // so own messages and those read on arrival do not count as unread.
    m_chatList.bumpPreview(chatId, msgPreview(*stored), stored->out, !viewing && !stored->out);
    // The first message of a chat this list does not hold yet (someone wrote to this user first): the service's
    // list brings its row with the preview and the unread count.
    if (m_chatList.chatsLoaded() && !m_chatList.find(chatId) && !m_chats.channel(chatId))
        askServiceForChats();
    emit messageArrived(chatId);
}

void LiveEventHandlers::askServiceForChats()
{
    // A burst of changes waits for the one answer; a change after the question went asks once more.
    if (m_askingForChats) {
        m_askAgain = true;
        return;
    }
    m_askingForChats = true;
    // The pointer is passed as a parameter and not captured: a coroutine keeps its parameters in
    // its frame, while the captures would die with the temporary lambda at the first suspension.
    detach([](QPointer<LiveEventHandlers> self) -> QCoro::Task<> {
        do {
            // Cleared before the question goes out, so a change during the wait sets it again.
            // Three changes during one wait lead to one further refresh, not three.
            self->m_askAgain = false;
            // This object may be destroyed during the wait, which is why the loop condition tests
            // the pointer before reading the flag.
            co_await self->m_chatList.refreshChats();
        } while (self && self->m_askAgain);
        if (self)
            self->m_askingForChats = false;
    }(this));
}

void LiveEventHandlers::osNotifyIncoming(const QString &chatId, const model::Message &message)
{
    Notifier *notifier = m_ctx.notifier();
    const model::Chat *chat = m_chatList.find(chatId);
    // A chat that is not in the list yet raises no notification, because its name and mute flag
    // are unknown.
    if (!notifier || !chat)
        return;
    if (message.out || !notificationsEnabled() || chat->mute)
        return;
    // Both conditions are needed: a chat left open in a background window still notifies.
    if (m_chats.isViewingChat(chatId) && m_ctx.appForeground())
        return;
    // With previews switched off the body is a general phrase, so the text does not appear on the
    // desktop.
    const QString body
        = notifPreview() ? shownPreview(msgPreview(message)) : l10n::tr(QStringLiteral("Новое сообщение"));
    const QString title = chat->name.isEmpty() ? l10n::tr(QStringLiteral("Новое сообщение")) : chat->name;
    notifier->show(title, body, chatId, QStringLiteral("messages"));
}

void LiveEventHandlers::onRemoteTyping(
    const QString &chatId, const QString &name, const QString &userId, const QString &action)
{
    if (m_ctx.signedIn()) {
        // The user's own typing is dropped by id. The name decides only when the event carries no
        // id, so another person with the same name is still shown.
        if (!userId.isEmpty() && userId == m_ctx.myUserId())
            return;
        if (userId.isEmpty() && !name.isEmpty() && name == m_ctx.myName())
            return;
    }
    auto &entries = m_typing[chatId];
    // Entries are matched by name within the chat, so a repeated event updates the action in place
    // and the order of names stays steady.
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const TypingEntry &e) { return e.name == name; });
    if (it == entries.end())
        entries.push_back({name, action});
    else
        it->action = action;
    const QString key = typingKey(chatId, name);
    // The earlier timer has to be cancelled first, or it would remove the entry while the person
    // is still typing. Each event thus starts the full expiry time anew.
    m_typingTimers[key].cancel();
    m_typingTimers[key]
        = m_ctx.clock().after(kTypingExpiryMs, this, [this, chatId, name] { expireTyping(chatId, name); });
    m_chats.model()->contextChanged(chatId, {ChatListModel::TypingRole});
    emit typingChanged(chatId);
}

void LiveEventHandlers::expireTyping(const QString &chatId, const QString &name)
{
    m_typingTimers.remove(typingKey(chatId, name));
    auto it = m_typing.find(chatId);
    if (it != m_typing.end()) {
        it->erase(
            std::remove_if(it->begin(), it->end(), [&](const TypingEntry &e) { return e.name == name; }), it->end());
        // An emptied chat is removed from the map as well, so that it does not collect chats where
        // nobody is typing.
        if (it->empty())
            m_typing.erase(it);
    }
    m_chats.model()->contextChanged(chatId, {ChatListModel::TypingRole});
    emit typingChanged(chatId);
}

void LiveEventHandlers::onRemoteDraft(const QString &chatId, const QString &text)
{
    ComposerState *composer = &m_composer;
    // An echo of a text already sent, or a chat whose local draft takes precedence, leaves the
    // draft untouched.
    if (composer->isSentEcho(chatId, text) || composer->keepsLocalDraft(chatId, text))
        return;
    const QString trimmed = text.trimmed();
    // False while a message is being edited, so the remote draft is stored for later without
    // overwriting the edited text in the field.
    const bool open = chatId == m_chats.active() && !composer->editing();
    const qint64 now = m_ctx.nowMs();
    // Typing here wins over a remote draft for 3 seconds. With the last edit at 10000 ms, a draft
    // arriving at 12500 is dropped and one at 13000 is taken.
    if (open && now - composer->lastDraftEditMs() < 3000)
        return;
    // A late draft can be the beginning of what was just sent: after sending "hello there", a
    // draft "hello" within 8 seconds would put sent text back into the field.
    if (open && !trimmed.isEmpty() && !composer->lastSentText().isEmpty()
        && composer->lastSentText().startsWith(trimmed) && now - composer->lastSentAtMs() < 8000)
        return;
    if (!text.isEmpty()) {
        composer->drafts().insert(chatId, text);
        // A draft moves its chat to the front unless that chat is the active one, whose row stays
        // in place.
        if (chatId != m_chats.active())
            m_chatList.moveChatToFront(chatId);
    } else {
        composer->drafts().remove(chatId);
    }
    if (open)
        composer->setDraftText(text);
    emit draftChanged(chatId);
}

void LiveEventHandlers::onRemoteReadReceipt(const QString &chatId, const QString &readerId, qint64 seq)
{
    ChatListState *list = &m_chatList;
    if (!list->find(chatId))
        return;
    // The user's own read mark, for instance from another device, clears the unread count whole,
    // whatever its position. An empty reader id is treated as the peer.
    if (!readerId.isEmpty() && readerId == m_ctx.myUserId()) {
        bool cleared = false;
        list->modify(chatId, [&](model::Chat &c) {
            if (c.unread != 0) {
                c.unread = 0;
                cleared = true;
            }
        });
        if (cleared)
            m_ctx.bumpChats();
    } else {
        // Receipts may come out of order, so the position only grows: 40 followed by 35 stays 40,
        // and read ticks do not turn back.
        list->modify(chatId, [&](model::Chat &c) { c.peerReadSeq = std::max(c.peerReadSeq, seq); });
    }
    emit readMarkChanged(chatId);
}

void LiveEventHandlers::onRemoteDelete(const QString &chatId, const QString &messageId)
{
    // A pin never outlives its message, loaded here or not.
    if (m_chats.dropPinOf(chatId, {messageId}))
        emit pinnedChanged(chatId);
    const bool removed = m_history.removeMessage(chatId, messageId);
    // The chat's stored copy forgets it too, opened since or not: opening the chat later never shows it.
    m_history.forgetDeleted(chatId, messageId, removed);
    // Whether the message was the row's preview or among its unread ones only the service can say when the
    // history is not here, or when unread ones are counted: its list brings the row as it is now.
    const model::Chat *row = m_chatList.find(chatId);
    if (row && (!removed || row->unread > 0))
        askServiceForChats();
    // The pin and the stored copy are dealt with above even for a message that is not loaded; what
    // follows needs one that was really removed.
    if (!removed)
        return;
    // Replies that quote the message carry a copy of its content, which has to go along with it.
    m_history.store().redactQuotesOf(chatId, messageId);
    m_ctx.bumpMsgs();
    m_chatList.recomputePreview(chatId);
    emit messageChanged(chatId, messageId);
}

void LiveEventHandlers::onRemoteModHide(const QString &chatId, const QString &messageId)
{
    const MessagePtr m = m_history.findById(chatId, messageId);
    // A hidden message is taken away as if deleted, but the user's own one stays visible to its
    // author.
    if (m && !m->out)
        onRemoteDelete(chatId, messageId);
}

void LiveEventHandlers::onRemoteEdit(const QString &chatId, const QString &messageId, const QString &text, bool opened)
{
    const MessagePtr m = m_history.findById(chatId, messageId);
    if (!m)
        return;
    // Checked before the opened case: a text still in its envelope could not be read, so a fixed
    // phrase is shown in place of the ciphertext.
    if (crypto::E2eeEnvelope::isEncrypted(text))
        m->text = QStringLiteral("Старое зашифрованное сообщение");
    else if (opened)
        crypto::E2eeInner::decode(text).applyTo(*m);
    else
        m->text = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    m->edited = true;
    m_history.refresh(chatId, m.get());
    m_chatList.recomputePreview(chatId);
    emit messageChanged(chatId, messageId);
}

void LiveEventHandlers::onRemoteReact(const QString &chatId, const QString &messageId,
    const std::vector<model::Reaction> &reactions, const QString &rosterText)
{
    const MessagePtr m = m_history.findById(chatId, messageId);
    if (!m)
        return;
    const auto roster = model::parseReactionRoster(rosterText);
    QList<model::Reaction> merged;
    // Maps an emoji to its index in the merged list; an index stays valid when the list grows,
    // where a pointer or reference might not.
    QHash<QString, qsizetype> at;
    for (const auto &r : reactions) {
        QString e = r.e;
        // U+FE0F only selects the emoji's presentation, so a heart with it and one without are the
        // same reaction. Counts of 2 and 1 then merge into a single entry of 3.
        e.remove(QChar(0xFE0F));
        if (e.isEmpty())
            continue;
        bool mine = false;
        // Whether the user reacted is taken from the message's present reactions, not from the
        // incoming entry's own flag, so the mark survives the replacement of the list.
        for (const auto &own : m->reacts) {
            if (own.me && model::canonReactionEmoji(own.e) == e) {
                mine = true;
                break;
            }
        }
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
    m_history.refresh(chatId, m.get());
    emit messageChanged(chatId, messageId);
}

void LiveEventHandlers::onRemotePoll(const QString &chatId, const QString &messageId, const model::PollData &poll)
{
    const MessagePtr m = m_history.findById(chatId, messageId);
    // An update can only change a poll the loaded message already has; it does not create one.
    if (!m || !m->poll)
        return;
    m->poll->applyUpdate(poll, true);
    m_history.refresh(chatId, m.get());
    emit messageChanged(chatId, messageId);
}

void LiveEventHandlers::onRemotePresence(const QString &userId, bool online)
{
    // An empty id would match every chat row without a peer in the loop below.
    if (userId.isEmpty())
        return;
    if (online)
        m_online.insert(userId);
    else
        m_online.remove(userId);
    std::vector<QString> ids;
    for (const auto &c : m_chatList.chats()) {
        if (c.peerId == userId)
            ids.push_back(c.id);
    }
    for (const auto &id : ids)
        m_chatList.modify(id, [online](model::Chat &c) { c.online = online; });
    emit presenceChanged(userId);
}

void LiveEventHandlers::onRemoteActivity(const QString &userId, const model::Activity &activity)
{
    if (userId.isEmpty())
        return;
    // An activity with an empty kind means that the user's activity has ended.
    if (!activity.kind.isEmpty())
        m_activities.insert(userId, activity);
    else
        m_activities.remove(userId);
    emit activityChanged(userId);
}

void LiveEventHandlers::onRemotePinned(const QString &chatId, const QString &messageId)
{
    auto &pinned = m_chatList.pinnedByChat();
    // An empty message id means that the chat's pin was taken off.
    if (!messageId.isEmpty()) {
        model::ReplyQuote q;
        q.msgId = messageId;
        // The quote's author and text can be filled in only from a loaded message; otherwise the
        // pin is kept with its id alone.
        if (const MessagePtr m = m_history.findById(chatId, messageId)) {
            q.name = m_composer.replyAuthorNameForWire(*m);
            q.text = msgPreview(*m);
        }
        pinned.insert(chatId, q);
    } else {
        pinned.remove(chatId);
    }
    emit pinnedChanged(chatId);
}

void LiveEventHandlers::onRemoteModeration(const QString &chatId, const QString &targetUserId, const QString &action)
{
    ChatListState *list = &m_chatList;
    // Deleting a chat concerns all its members, so this case is handled before the target user is
    // looked at.
    if (action == QLatin1String("deleted")) {
        const model::Chat *gone = list->find(chatId);
        // Asked before the removal, because the row pointer must not be used after it and the peer
        // id is read from that row.
        const bool modalShowsIt = m_nav.modalShowsChat(chatId, gone ? gone->peerId : QString());
        list->remove(chatId);
        m_chats.adminStates().remove(chatId);
        m_chats.members().remove(chatId);
        m_history.forget(chatId);
        m_ctx.bumpChats();
        // Runs after the row is gone, so the removed chat can no longer be picked as the active
        // one.
        list->reassignActive(chatId);
        if (modalShowsIt)
            m_nav.closeModal();
        emit membershipChanged(chatId);
        return;
    }
    // From here on just actions on the signed-in user matter; other members' changes leave the
    // list as it is.
    if (targetUserId.isEmpty() || targetUserId != m_ctx.myUserId())
        return;
    m_nav.requestAdminState(chatId);
    if (action == QLatin1String("banned") || action == QLatin1String("removed")) {
        list->remove(chatId);
        m_ctx.bumpChats();
        list->reassignActive(chatId);
    } else if (action == QLatin1String("added")) {
        // The new chat's row arrives with this refresh, which is not awaited, so the signal below
        // may come before the row.
        detach(list->refreshChats());
    }
    emit membershipChanged(chatId);
}

QCoro::Task<> LiveEventHandlers::resyncAfterReconnect()
{
    ChatBackend *backend = m_ctx.backend();
    if (!backend || !m_ctx.signedIn())
        co_return;
    QPointer self(this);
    co_await m_chatList.refreshChats();
    if (!self)
        co_return;
    // Fixed before the second wait: if the user switches chats meanwhile, the page is still stored
    // under the chat it was fetched for.
    const QString open = m_chats.active();
    HistoryState *history = &m_history;
    for (const QString &chatId : history->chatIds()) {
        if (chatId == open)
            continue;
        const MessageList *list = history->list(chatId);
        // Other chats may have missed messages during the break, so their histories are dropped. A
        // history stays if it holds a message with neither an id nor a sequence number, since that
        // unsent text exists only here.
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
    // An empty answer does not wipe messages already loaded, yet the chat is reported as caught
    // up. A failed request returned earlier without that signal.
    if (page.value->messages.empty() && loaded && !loaded->empty()) {
        emit historyCaughtUp(open);
        co_return;
    }
    const bool saved = m_chatList.isSaved(open);
    MessageList fetched;
    for (auto m : page.value->messages) {
        // In a saved chat all messages are shown as the user's own, whatever the page says.
        if (saved)
            m.out = true;
        fetched.push_back(std::make_shared<model::Message>(std::move(m)));
    }
    history->takePage(open, fetched);
    history->setHasMore(open, page.value->hasMore);
    m_ctx.bumpMsgs();
    emit historyCaughtUp(open);
}

void LiveEventHandlers::openChatFromPush(const QString &chatId)
{
    if (chatId.isEmpty())
        return;
    // Before sign-in there is no chat to open, so the id is left with the chat list as a pending
    // one.
    if (!m_ctx.signedIn()) {
        m_chatList.setPendingOpenChatId(chatId);
        return;
    }
    m_calls.presentIncomingFor(chatId);
    m_nav.openChat(chatId);
}

void LiveEventHandlers::onSlowmodeRejected(int seconds)
{
    m_ctx.showToast(l10n::tr(QStringLiteral("Медленный режим: подождите")) + QLatin1Char(' ') + QString::number(seconds)
        + QLatin1Char(' ') + l10n::tr(QStringLiteral("сек.")));
}

void LiveEventHandlers::onWriteBanned()
{
    m_ctx.showToast(l10n::tr(QStringLiteral("Писать пока нельзя")));
}

void LiveEventHandlers::clearSession()
{
    // Timers are cancelled before their handles are dropped; one left running would call
    // expireTyping() in the next session. No signals are emitted here, so views are not told of
    // the emptied maps by this call.
    for (auto &t : m_typingTimers)
        t.cancel();
    m_typingTimers.clear();
    m_typing.clear();
    m_online.clear();
    m_activities.clear();
}

} // namespace state
