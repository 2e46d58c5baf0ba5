/*
 * Turns typed text into messages and keeps what surrounds it: drafts and replies per chat, a
 * running edit, typing signals and the echoes of messages still on their way. A send puts an echo
 * into the history at once, then backgroundSend calls the backend and either confirms that echo or
 * removes it and brings the text back. adoptEcho can confirm the same echo from another copy of
 * the message, so a non-empty id on the echo is the shared sign that it was delivered.
 * clearSession raises m_generation, and a send that wakes up with an older number stops there.
 */
#include "state/ComposerState.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/ChatListState.h"
#include "state/ForwardState.h"
#include "state/HistoryState.h"
#include "state/MessagePreview.h"
#include "state/NavigationState.h"

#include <QLoggingCategory>
#include <QPointer>

namespace state {

Q_LOGGING_CATEGORY(lcComposer, "app.state.composer")

ComposerState::ComposerState(AppState &app)
    : QObject(&app)
    , m_app(app)
{ }

// Changes only the text in the field; stored drafts, draft sync and typing signals belong to
// setDraft. The raw and the trimmed text have a signal each, so going from "hi" to "hi " emits
// draftTextChanged but not draftTrimmedChanged.
void ComposerState::setDraftText(const QString &text)
{
    if (m_draftText != text) {
        m_draftText = text;
        emit draftTextChanged();
    }
    const QString trimmed = text.trimmed();
    if (m_draftTrimmed != trimmed) {
        m_draftTrimmed = trimmed;
        emit draftTrimmedChanged();
    }
}

void ComposerState::setEditing(std::optional<Editing> editing)
{
    // Read before the move, because the signal tells only whether editing began or ended; going
    // from one edited message straight to another emits nothing.
    const bool was = m_editing.has_value();
    m_editing = std::move(editing);
    if (was != m_editing.has_value())
        emit editingChanged();
}

void ComposerState::send()
{
    const QString chatId = m_app.nav()->active();
    // Leaving here, before anything is cleared, keeps the draft, the reply and a waiting forward
    // for a later try.
    if (m_app.writeUntilMs() > m_app.nowMs()) {
        m_app.showToast(l10n::tr(QStringLiteral("Писать пока нельзя")));
        return;
    }
    const QString text = m_draftText.trimmed();
    // Comes before the check for empty text, because a forward may go out without a comment.
    if (ForwardState *forward = m_app.forward(); forward->forwardHere()) {
        forward->sendForward(text);
        return;
    }
    // An edit counts only in the chat it was started in; in another chat the text goes out as a
    // new message.
    if (m_editing && m_editing->chatId == chatId) {
        applyEdit(text);
        return;
    }
    if (text.isEmpty() || chatId.isEmpty())
        return;
    // Puts a draft chat into the chat list first, so the chat list calls below have an entry to
    // work on.
    promoteDraftChat();
    m_app.chatList()->unhideIfNeeded(chatId);

    // Taken now, since setReplyTo(std::nullopt) below clears the reply while the background send
    // still needs the quote.
    const std::optional<model::ReplyQuote> quote = effectiveSendReply();
    auto echo = std::make_shared<model::Message>();
    echo->out = true;
    echo->text = text;
    echo->time = m_app.nowTime();
    echo->date = m_app.nowDate();
    echo->timeUnix = m_app.nowUnix();
    echo->reply = quote;
    echo->threadRootId = m_openThreadRootId;
    m_app.history()->append(chatId, echo);
    if (auto *sounds = m_app.sounds())
        sounds->send();
    m_app.bumpMsgs();

    // The entry shares the echo with the history, so an id that adoptEcho writes there is also
    // seen by backgroundSend.
    m_pending.push_back({chatId, echo, text, m_app.nowMs()});
    recordSent(chatId, text);

    setDraftText(QString());
    m_drafts.remove(chatId);
    // Besides emptying the backend's draft, this cancels the waiting sync, which would otherwise
    // store the sent text as a draft again.
    flushDraftSync(chatId, QString());
    setReplyTo(std::nullopt);
    m_app.chatList()->bumpPreview(chatId, msgPreview(*echo));
    m_app.notify();
    // Started last: an answer that comes at once finds the composer already cleared.
    detach(backgroundSend(chatId, text, quote, m_openThreadRootId, echo));
}

// Keeps one entry per chat, the newest, for isSentEcho. ForwardState::sendForward calls this too,
// possibly with an empty comment, which isSentEcho then never matches.
void ComposerState::recordSent(const QString &chatId, const QString &text)
{
    const qint64 now = m_app.nowMs();
    m_lastSentText = text;
    m_lastSentAt = now;
    m_lastInputAt = now;
    m_sentEchoes.insert(chatId, {text, now});
}

// Sends without touching the draft, the reply or the preview; ForwardState::deliver uses it for
// the comment after a forward. Pass the text trimmed, as adoptEcho compares the stored text with a
// trimmed copy.
void ComposerState::sendOwnText(const QString &chatId, const QString &text)
{
    if (chatId.isEmpty() || text.trimmed().isEmpty())
        return;
    auto echo = std::make_shared<model::Message>();
    echo->out = true;
    echo->text = text;
    echo->time = m_app.nowTime();
    echo->date = m_app.nowDate();
    echo->timeUnix = m_app.nowUnix();
    m_app.history()->append(chatId, echo);
    m_app.bumpMsgs();
    m_pending.push_back({chatId, echo, text, m_app.nowMs()});
    m_app.notify();
    detach(backgroundSend(chatId, text, std::nullopt, QString(), echo));
}

// Parameters are taken by value because the coroutine goes on after send() has returned and its
// locals are gone.
QCoro::Task<> ComposerState::backgroundSend(
    QString chatId, QString text, std::optional<model::ReplyQuote> quote, QString threadRootId, MessagePtr echo)
{
    // While the co_await is suspended this object may be destroyed or the session cleared. Both
    // are checked right after it, before any member is used.
    QPointer self(this);
    const quint64 generation = m_generation;
    std::optional<model::Message> stored;
    // Makes two attempts at most. The second runs only if the first brought no id and the echo has
    // not been confirmed meanwhile; with no backend the loop ends and the send counts as failed.
    for (int attempt = 0; attempt < 2 && !stored; ++attempt) {
        ChatBackend *backend = m_app.backend();
        if (!backend)
            break;
        auto result = co_await backend->sendText(chatId, text, quote, threadRootId);
        if (!self || generation != m_generation)
            co_return;
        // A successful answer without an id is treated as a failure, since the echo could not be
        // tied to a stored message.
        if (result.ok() && result.value->id && !result.value->id->isEmpty())
            stored = std::move(*result.value);
        if (echo->id && !echo->id->isEmpty())
            break; // the stream copy already confirmed it
    }
    // From here on adoptEcho can no longer match this echo, whichever way the send ended.
    dropPending(echo);
    if (stored) {
        echo->id = stored->id;
        // The local values stay unless the answer has positive ones.
        if (stored->seq > 0)
            echo->seq = stored->seq;
        if (stored->timeUnix > 0)
            echo->timeUnix = stored->timeUnix;
        m_app.history()->refresh(chatId, echo.get());
        m_app.bumpMsgs();
        m_app.notify();
        co_return;
    }
    // No usable answer came, but adoptEcho gave the echo an id during the wait: the message was
    // delivered and must stay.
    if (echo->id && !echo->id->isEmpty()) {
        m_app.notify();
        co_return;
    }
    // The echo has no id at this point, so it is found by its pointer.
    m_app.history()->removeRecord(chatId, echo.get());
    // The typed text comes back, so nothing the user wrote is lost.
    if (chatId == m_app.nav()->active() && m_draftText.trimmed().isEmpty() && !m_editing)
        setDraftText(text);
    else if (!m_drafts.contains(chatId))
        m_drafts.insert(chatId, text);
    m_app.showToast(l10n::tr(QStringLiteral("Невозможно отправить сообщение")));
    m_app.bumpMsgs();
    m_app.notify();
}

// Compares pointers, not text, so two equal messages sent one after the other stay separate
// entries.
void ComposerState::dropPending(const MessagePtr &echo)
{
    m_pending.erase(
        std::remove_if(m_pending.begin(), m_pending.end(), [&](const PendingSend &p) { return p.echo == echo; }),
        m_pending.end());
}

// Returns true when the copy was merged into an echo already in the history, and false when no
// waiting send fits it.
bool ComposerState::adoptEcho(const QString &chatId, const model::Message &copy)
{
    if (!copy.id || copy.id->isEmpty())
        return false;
    const QString text = copy.text.value_or(QString()).trimmed();
    const qint64 now = m_app.nowMs();
    for (const auto &p : m_pending) {
        // A match needs the same chat and text, an echo still without an id, and an age of at most
        // kEchoMatchMs. Entries are in sending order: if "ok" was sent twice, the first copy takes
        // echo one, and the second skips it because it now has an id and takes echo two.
        if (p.chatId != chatId || p.text != text || (p.echo->id && !p.echo->id->isEmpty())
            || now - p.atMs > kEchoMatchMs)
            continue;
        p.echo->id = copy.id;
        if (copy.seq > 0)
            p.echo->seq = copy.seq;
        if (copy.timeUnix > 0)
            p.echo->timeUnix = copy.timeUnix;
        m_app.history()->refresh(chatId, p.echo.get());
        m_app.bumpMsgs();
        return true;
    }
    return false;
}

// Needs m_editing to be set, as send() has checked. Empty text returns early and leaves the edit
// open.
void ComposerState::applyEdit(const QString &text)
{
    if (text.isEmpty())
        return;
    // Copied, because setEditing(std::nullopt) below destroys the value it comes from.
    const QString chatId = m_editing->chatId;
    MessagePtr target = m_app.history()->findById(chatId, m_editing->messageId);
    // The stored index is the fallback when the lookup by id finds nothing, and it is checked
    // against the current list size.
    if (!target) {
        const MessageList *list = m_app.history()->list(chatId);
        if (list && m_editing->index >= 0 && m_editing->index < int(list->size()))
            target = (*list)[size_t(m_editing->index)];
    }
    // Saving unchanged text closes the edit without marking the message as edited or calling the
    // backend.
    if (target && text != target->text.value_or(QString()).trimmed()) {
        target->text = text;
        target->edited = true;
        m_app.history()->refresh(chatId, target.get());
        m_app.bumpMsgs();
        // A message without an id is changed in the local history only.
        if (target->id && !target->id->isEmpty()) {
            if (auto *backend = m_app.backend())
                m_app.bg(QStringLiteral("editMessage"), backend->editMessage(chatId, *target->id, text));
        }
    }
    setEditing(std::nullopt);
    // Uses setDraftText rather than setDraft, so no draft sync or typing signal follows and a
    // draft stored for the chat survives the edit.
    setDraftText(QString());
    m_app.notify();
}

void ComposerState::setDraft(const QString &text)
{
    // Both flags describe the text before the change, so they have to be read ahead of
    // setDraftText.
    const bool wasEmpty = m_draftText.isEmpty();
    const bool wasBlank = m_draftText.trimmed().isEmpty();
    setDraftText(text);
    m_lastInputAt = m_app.nowMs();
    if (!text.isEmpty())
        notifyTyping();
    const QString chatId = m_app.nav()->active();
    const bool blank = text.trimmed().isEmpty();
    // Text typed during an edit is not a draft. Otherwise blank text counts as no draft: it is
    // synced as an empty string and its entry is removed.
    if (!m_editing) {
        scheduleDraftSync(chatId, blank ? QString() : text);
        if (blank)
            m_drafts.remove(chatId);
        else
            m_drafts.insert(chatId, text);
    }
    // Moves the chat only when the text stops being blank: " " to " h" does it, "h" to "he" does
    // not.
    if (wasBlank && !blank && !m_editing)
        m_app.chatList()->moveChatToFront(chatId);
    if (wasEmpty != text.isEmpty() || wasBlank != blank)
        m_app.notify();
}

// Each call restarts the timer, so a run of keystrokes leads to one backend call with the last
// text, kDraftSyncMs after typing pauses.
void ComposerState::scheduleDraftSync(const QString &chatId, const QString &text)
{
    if (chatId.isEmpty() || m_app.nav()->isDraftChat(chatId))
        return;
    m_pendingDraft = text;
    m_draftSyncTimer.cancel();
    m_draftSyncTimer = m_app.clock().after(kDraftSyncMs, this, [this, chatId] {
        const std::optional<QString> pending = std::exchange(m_pendingDraft, std::nullopt);
        if (pending) {
            if (auto *backend = m_app.backend())
                m_app.bg(QStringLiteral("setDraft"), backend->setDraft(chatId, *pending));
        }
    });
}

void ComposerState::flushDraftSync(const QString &chatId, const QString &text)
{
    // Cancelled before the early return, so a waiting sync is dropped even when nothing is sent
    // now.
    m_draftSyncTimer.cancel();
    m_pendingDraft.reset();
    if (chatId.isEmpty() || m_app.nav()->isDraftChat(chatId))
        return;
    if (auto *backend = m_app.backend())
        m_app.bg(QStringLiteral("setDraft"), backend->setDraft(chatId, text));
}

bool ComposerState::isSentEcho(const QString &chatId, const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const auto it = m_sentEchoes.constFind(chatId);
    if (it == m_sentEchoes.cend() || it->first.isEmpty())
        return false;
    // The beginning of the sent text matches too: after "hello", "hel" is an echo for less than
    // kSentEchoMs, while "hello you" is not.
    return m_app.nowMs() - it->second < kSentEchoMs && it->first.startsWith(trimmed);
}

std::optional<model::ReplyQuote> ComposerState::replyTo() const
{
    const auto it = m_replyByChat.constFind(m_app.nav()->active());
    if (it == m_replyByChat.cend())
        return std::nullopt;
    return *it;
}

// Stores the reply under the active chat, so each chat keeps its own while the user moves between
// them.
void ComposerState::setReplyTo(std::optional<model::ReplyQuote> quote)
{
    const QString chatId = m_app.nav()->active();
    if (quote)
        m_replyByChat.insert(chatId, *quote);
    else
        m_replyByChat.remove(chatId);
    emit replyChanged();
}

// A reply chosen by the user wins. Otherwise a message in an open thread quotes the thread's root,
// and if the root is not in the loaded history the quote has only the chat's name and the root id.
std::optional<model::ReplyQuote> ComposerState::effectiveSendReply() const
{
    if (auto reply = replyTo())
        return reply;
    if (m_openThreadRootId.isEmpty())
        return std::nullopt;
    model::ReplyQuote q;
    if (MessagePtr root = messageById(m_openThreadRootId)) {
        q.name = replyAuthorNameForWire(*root);
        q.text = msgPreview(*root);
        q.msgId = root->id.value_or(m_openThreadRootId);
    } else {
        q.name = m_app.nav()->activeChat().name;
        q.msgId = m_openThreadRootId;
    }
    return q;
}

// Differs from msgAuthorName in that an own message gets the user's name rather than "Вы", because
// the quote is sent along with the message. Falls back from the sender to the cached user card and
// then to the active chat's name.
QString ComposerState::replyAuthorNameForWire(const model::Message &message) const
{
    if (message.out) {
        const QString own = m_app.myName().trimmed();
        if (!own.isEmpty())
            return m_app.myName();
    }
    if (message.sender && !message.sender->isEmpty())
        return *message.sender;
    if (message.senderId) {
        const auto card = m_app.nav()->userCache().constFind(*message.senderId);
        if (card != m_app.nav()->userCache().cend() && !card->name.isEmpty())
            return card->name;
    }
    return m_app.nav()->activeChat().name;
}

QString ComposerState::msgAuthorName(const model::Message &message) const
{
    if (message.out)
        return QStringLiteral("Вы");
    if (message.sender && !message.sender->isEmpty())
        return *message.sender;
    return m_app.nav()->activeChat().name;
}

MessagePtr ComposerState::messageById(const QString &id) const
{
    const MessageList *list = m_app.history()->list(m_app.nav()->active());
    if (id.isEmpty() || !list)
        return {};
    // "idx:3" means position 3 in the active chat's list. A malformed or out-of-range index falls
    // through to the search by id.
    if (id.startsWith(QLatin1String("idx:"))) {
        bool ok = false;
        const int index = id.mid(4).toInt(&ok);
        if (ok && index >= 0 && index < int(list->size()))
            return (*list)[size_t(index)];
    }
    for (const auto &m : *list) {
        if (m->id == id)
            return m;
    }
    return {};
}

void ComposerState::redactQuotesOf(const QString &chatId, const QString &msgId)
{
    const MessageList *list = m_app.history()->list(chatId);
    if (msgId.isEmpty() || !list)
        return;
    const QString deleted = l10n::tr(QStringLiteral("Сообщение удалено"));
    bool changed = false;
    for (const auto &m : *list) {
        // Quotes that already have the replacement text are skipped, so a repeated call refreshes
        // nothing.
        if (m->reply && m->reply->msgId == msgId && m->reply->text != deleted) {
            model::ReplyQuote q = *m->reply;
            q.text = deleted;
            m->reply = q;
            m_app.history()->refresh(chatId, m.get());
            changed = true;
        }
    }
    if (changed)
        m_app.bumpMsgs();
}

void ComposerState::promoteDraftChat()
{
    NavigationState *nav = m_app.nav();
    // A copy of the draft chat, still usable after clearDraftChat() when it is inserted into the
    // list.
    const std::optional<model::Chat> draft = nav->draftChat();
    if (!draft || draft->id != nav->active())
        return;
    nav->clearDraftChat();
    if (!m_app.chatList()->find(draft->id)) {
        m_app.chatList()->insertFront(*draft);
        m_app.bumpChats();
    }
}

void ComposerState::notifyTyping()
{
    const qint64 now = m_app.nowMs();
    // Lets one signal through per kTypingEveryMs; with no earlier stamp the first goes out at
    // once.
    if (m_lastTypingAt && now - *m_lastTypingAt < kTypingEveryMs)
        return;
    m_lastTypingAt = now;
    if (auto *backend = m_app.backend())
        m_app.bg(QStringLiteral("sendTyping"), backend->sendTyping(m_app.nav()->active(), QString()));
}

void ComposerState::startChatAction(const QString &action, const QString &chatId)
{
    if (action.isEmpty())
        return;
    // An empty id means the active chat. It is resolved here, so the repeated signals stay with
    // that chat after the user switches to another.
    const QString chat = chatId.isEmpty() ? m_app.nav()->active() : chatId;
    m_chatAction = action;
    if (auto *backend = m_app.backend())
        m_app.bg(QStringLiteral("sendTyping"), backend->sendTyping(chat, action));
    armChatAction(chat);
}

// Each firing sends the action and arms the next, so the signal repeats until stopChatAction.
// Cancelling first keeps it to one running chain.
void ComposerState::armChatAction(const QString &chatId)
{
    m_chatActionTimer.cancel();
    m_chatActionTimer = m_app.clock().after(kTypingEveryMs, this, [this, chatId] {
        if (m_chatAction.isEmpty())
            return;
        if (auto *backend = m_app.backend())
            m_app.bg(QStringLiteral("sendTyping"), backend->sendTyping(chatId, m_chatAction));
        armChatAction(chatId);
    });
}

void ComposerState::stopChatAction()
{
    m_chatAction.clear();
    m_chatActionTimer.cancel();
}

// The unread count drops locally without waiting for the backend. The size passed to markRead is
// that of the local history, or 0 when the chat has no list.
void ComposerState::syncOpenedChatRead(const QString &chatId)
{
    m_app.chatList()->modify(chatId, [](model::Chat &c) { c.unread = 0; });
    if (auto *backend = m_app.backend()) {
        const MessageList *list = m_app.history()->list(chatId);
        m_app.bg(QStringLiteral("markRead"), backend->markRead(chatId, list ? qint64(list->size()) : 0, 0));
        m_app.bg(QStringLiteral("markUnread"), backend->markUnread(chatId, false));
    }
}

void ComposerState::appendBotMessage(const QString &chatId, model::Message message)
{
    auto m = std::make_shared<model::Message>(std::move(message));
    m_app.history()->append(chatId, m);
    m_app.bumpMsgs();
    // The active chat is in view, so only messages for other chats raise the unread count.
    if (chatId != m_app.nav()->active())
        m_app.chatList()->modify(chatId, [](model::Chat &c) { ++c.unread; });
    m_app.chatList()->bumpPreview(chatId, msgPreview(*m), false);
    m_app.notify();
}

// Stops the timers but keeps the data; the chat action timer would otherwise go on arming itself.
void ComposerState::dispose()
{
    m_draftSyncTimer.cancel();
    m_chatActionTimer.cancel();
}

void ComposerState::clearSession()
{
    // Sends waiting in backgroundSend hold the old number and return without touching the history,
    // the drafts or the toast.
    ++m_generation;
    m_draftSyncTimer.cancel();
    m_chatActionTimer.cancel();
    m_drafts.clear();
    m_replyByChat.clear();
    m_pendingDraft.reset();
    m_lastTypingAt.reset();
    m_chatAction.clear();
    m_pending.clear();
    m_sentEchoes.clear();
    setEditing(std::nullopt);
    setDraftText(QString());
}

void ComposerState::addPendingFiles(const QList<model::MediaFile> &files, bool asFiles)
{
    if (files.isEmpty())
        return;
    qCInfo(lcComposer).noquote().nospace()
        << "[Composer] pending files: " << files.size() << (asFiles ? " as files" : " as media");
    emit pendingFilesAdded(int(files.size()), asFiles);
}

} // namespace state
