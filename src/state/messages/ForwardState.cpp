/*
 * Forwards messages from one chat to another, from picking them to delivering them. beginForward
 * stores the messages with their origin and shows the picker, forwardPick sets the target and
 * opens that chat, and the composer's next send there arrives at takeSend. sendForward then either
 * hands the work to the backend through deliver or appends copies to the local history, and resets
 * the state. Only clearSession raises m_generation, which makes a delivery still waiting for its
 * answer stop there.
 */
#include "state/messages/ForwardState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/ComposerState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessagePreview.h"
#include "state/stores/OverlayState.h"

#include <QPointer>

namespace state {

namespace {

// A direct chat with a user (not a group, channel or the saved messages).
bool isUserChat(const model::Chat &chat, const ChatListState &list)
{
    if (chat.group || chat.kind == QLatin1String("channel") || chat.kind == QLatin1String("group"))
        return false;
    return !list.isSaved(chat.id);
}

// The three word forms are those Russian uses after 1, 2 and 5.
QString pluralMessages(qsizetype n)
{
    return QString::number(n) + QLatin1Char(' ')
        + l10n::plural(n, QStringLiteral("сообщение"), QStringLiteral("сообщения"), QStringLiteral("сообщений"));
}

} // namespace

ForwardState::ForwardState(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
    ComposerState &composer, NavigationState &nav, OverlayState &overlays, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_chatList(chatList)
    , m_composer(composer)
    , m_nav(nav)
    , m_overlays(overlays)
{
    overlays.addOverlay(Overlay::ForwardOptions, this);
    overlays.addOverlay(Overlay::ForwardPicker, this);
    composer.setSendHook(this);
}

// Returning false leaves the text for an ordinary send. True means the forward was handled here,
// with the text as its comment; an empty text is fine and forwards the messages alone.
bool ForwardState::takeSend(const QString &text)
{
    if (!forwardHere())
        return false;
    sendForward(text);
    return true;
}

bool ForwardState::overlayOpen(Overlay rank) const
{
    return (rank == Overlay::ForwardOptions && m_optionsOpen) || (rank == Overlay::ForwardPicker && m_pickerOpen);
}

// Closing the options keeps the forward going, while closing the picker drops it with its messages
// and target.
void ForwardState::closeOverlay(Overlay rank)
{
    if (rank == Overlay::ForwardOptions)
        closeForwardOptions();
    else if (rank == Overlay::ForwardPicker)
        cancelForward();
}

const MessageList &ForwardState::messages() const
{
    // Static, so the returned reference stays valid when there is no forward.
    static const MessageList none;
    return m_msgs ? *m_msgs : none;
}

// A pending forward takes over sending only in its target chat. If the user moves to another chat,
// messages typed there go out normally and the forward waits for the return.
bool ForwardState::forwardHere() const
{
    return m_msgs && m_targetId && *m_targetId == m_nav.active() && !m_targetId->isEmpty();
}

// For a direct chat the author is the other user, so the chat's id is swapped for its peerId.
// Other ids, and ids of chats not in the list, come back unchanged.
QString ForwardState::resolveOriginId(const QString &id) const
{
    const ChatListState &list = *&m_chatList;
    if (const model::Chat *c = list.find(id); c && isUserChat(*c, list) && !c->peerId.isEmpty())
        return c->peerId;
    return id;
}

std::optional<QString> ForwardState::authorId(const model::Message &m, const QString &from) const
{
    // An earlier origin comes first, so forwarding a forwarded message still credits its first
    // author and not the one who passed it on.
    if (m.forwarded && m.forwarded->fromId && !m.forwarded->fromId->isEmpty())
        return resolveOriginId(*m.forwarded->fromId);
    if (m.senderId && !m.senderId->isEmpty())
        return *m.senderId;
    if (m.out) {
        const QString me = m_ctx.myUserId();
        return me.isEmpty() ? std::nullopt : std::optional<QString>(me);
    }
    // Reached only by incoming messages without a sender id. A channel counts as the author itself
    // and a direct chat gives its peer; groups and the saved messages give no author.
    for (const model::Chat &c : m_chatList.chats()) {
        if (c.id != from || c.group)
            continue;
        if (c.kind == QLatin1String("channel"))
            return from;
        if (c.kind != QLatin1String("group") && !m_chatList.isSaved(c.id) && !c.peerId.isEmpty())
            return c.peerId;
    }
    return std::nullopt;
}

// Tries sources in much the same order as authorId, so the name and the id tend to describe the
// same author. The chat's name is used only when neither the message nor the user's own name gives
// one.
QString ForwardState::authorName(const model::Message &m, const QString &from) const
{
    if (m.forwarded && !m.forwarded->fromName.isEmpty())
        return m.forwarded->fromName;
    if (!m.out && m.sender && !m.sender->isEmpty())
        return *m.sender;
    if (m.out && !m_ctx.myName().isEmpty())
        return m_ctx.myName();
    if (const model::Chat *c = m_chatList.find(from); c && !c->name.isEmpty())
        return c->name;
    return m_composer.msgAuthorName(m);
}

void ForwardState::beginForward(const MessageList &messages, const QString &fromChatId)
{
    if (messages.empty())
        return;
    // Settled now because forwardPick changes the active chat before the forward is sent.
    const QString from = fromChatId.isEmpty() ? m_nav.active() : fromChatId;
    m_msgs = messages;
    // The origin is taken from the first message alone; local copies of a mixed selection all
    // carry that one name and id.
    m_fromName = authorName(*messages.front(), from);
    m_fromChatId = from;
    m_fromId = authorId(*messages.front(), from);
    // Choices of a previous forward must not carry over to this one.
    m_targetId.reset();
    m_hideSender = m_hideCaption = m_optionsOpen = false;
    m_pickerOpen = true;
    m_overlays.closeCtx();
    m_overlays.exitSelect();
    emit forwardChanged();
}

void ForwardState::forwardMessage(int index)
{
    m_overlays.closeCtx();
    const MessageList *list = m_history.list(m_nav.active());
    if (list && index >= 0 && index < int(list->size()))
        beginForward({(*list)[size_t(index)]});
    else
        emit forwardChanged();
}

void ForwardState::forwardSelected(const MessageList &selected)
{
    if (!m_history.list(m_nav.active()) || selected.empty())
        return;
    beginForward(selected);
}

// Ids the history does not hold are skipped. If none is found the list is empty, and beginForward
// leaves the current state alone.
void ForwardState::forwardByIds(const QString &fromChatId, const QStringList &messageIds)
{
    MessageList picked;
    for (const QString &id : messageIds)
        if (MessagePtr m = m_history.findById(fromChatId, id))
            picked.push_back(m);
    beginForward(picked, fromChatId);
}

void ForwardState::forwardPick(const QString &chatId)
{
    if (!m_msgs || chatId.isEmpty())
        return;
    ChatListState *list = &m_chatList;
    // True when the saved messages were picked but their chat is not in the list, so there is
    // nothing to open yet.
    const bool savedMissing = (list->isSaved(chatId) || chatId == QLatin1String("saved_local")) && !list->find(chatId);
    if (!savedMissing) {
        // The target is set before the chat opens, so forwardHere() already holds once that chat
        // becomes active.
        m_targetId = chatId;
        m_pickerOpen = m_optionsOpen = false;
        emit forwardChanged();
        m_nav.openChat(chatId);
        return;
    }
    // The saved-messages chat is made first; the forward waits for it and then targets it.
    m_pickerOpen = false;
    emit forwardChanged();
    QPointer self(this);
    auto kept = std::make_tuple(*m_msgs, m_fromName, m_fromChatId, m_fromId);
    // The lambda captures nothing and takes its data as parameters: those live in the coroutine's
    // frame, while captures would die with the lambda object when forwardPick returns.
    auto open = [](QPointer<ForwardState> self, decltype(kept) kept) -> QCoro::Task<> {
        co_await self->m_nav.openSavedMessages();
        if (!self)
            co_return;
        // The forward's data is put back after the wait, so it does not depend on what the members
        // held meanwhile.
        std::tie(self->m_msgs, self->m_fromName, self->m_fromChatId, self->m_fromId) = kept;
        const QString saved = self->m_chatList.savedChatId();
        // With no saved chat id even now, the local placeholder id is the target, and sendForward
        // keeps such a forward on this device.
        self->m_targetId = saved.isEmpty() ? QStringLiteral("saved_local") : saved;
        self->m_pickerOpen = self->m_optionsOpen = false;
        emit self->forwardChanged();
    };
    detach(open(self, std::move(kept)));
}

// Emits nothing, so callers can adjust the state before they signal. m_generation stays, so a
// delivery already under way goes on.
void ForwardState::reset()
{
    m_msgs.reset();
    m_fromName.reset();
    m_fromChatId.clear();
    m_fromId.reset();
    m_targetId.reset();
    m_pickerOpen = m_optionsOpen = m_hideSender = m_hideCaption = false;
}

void ForwardState::cancelForward()
{
    reset();
    emit forwardChanged();
}

void ForwardState::openForwardOptions()
{
    if (!m_msgs)
        return;
    m_optionsOpen = true;
    emit forwardChanged();
}

void ForwardState::closeForwardOptions()
{
    m_optionsOpen = false;
    emit forwardChanged();
}

void ForwardState::forwardChangeRecipient()
{
    // The messages and the old target are kept; the target changes only when another chat is
    // picked.
    m_optionsOpen = false;
    m_pickerOpen = true;
    emit forwardChanged();
}

void ForwardState::setForwardHideSender(bool on)
{
    m_hideSender = on;
    emit forwardChanged();
}

void ForwardState::setForwardHideCaption(bool on)
{
    m_hideCaption = on;
    emit forwardChanged();
}

bool ForwardState::forwardCanHideCaption() const
{
    // Only a single message with both media and text qualifies, so hiding the caption never leaves
    // an empty copy.
    if (!m_msgs || m_msgs->size() != 1)
        return false;
    const model::Message &m = *m_msgs->front();
    return (m.photo || m.hasMedia()) && m.hasText();
}

QString ForwardState::forwardPreview() const
{
    if (!m_msgs || m_msgs->empty())
        return {};
    if (m_msgs->size() == 1)
        return msgPreview(*m_msgs->front());
    return pluralMessages(qsizetype(m_msgs->size()));
}

MessagePtr ForwardState::ownMessage() const
{
    auto m = std::make_shared<model::Message>();
    m->out = true;
    m->time = m_ctx.nowTime();
    m->date = m_ctx.nowDate();
    m->timeUnix = m_ctx.nowUnix();
    return m;
}

void ForwardState::sendForward(const QString &comment)
{
    if (!m_msgs || !m_targetId)
        return;
    const QString target = *m_targetId;
    if (target == m_nav.active())
        m_composer.promoteDraftChat();
    // The switch may still be on when there is no caption to hide, so it counts only together with
    // this check.
    const bool hideCaption = m_hideCaption && forwardCanHideCaption();
    const bool hideSender = m_hideSender;
    // These values are copied out because reset() below empties the members while deliver() may
    // still be waiting.
    const QString from = m_fromChatId.isEmpty() ? m_nav.active() : m_fromChatId;
    const QString name = fromName();
    const std::optional<QString> author = m_fromId;
    const MessageList messages = *m_msgs;
    QStringList ids;
    for (const MessagePtr &m : messages)
        if (m->id && !m->id->isEmpty())
            ids << *m->id;
    const QString text = comment.trimmed();
    const bool savedTarget = target == QLatin1String("saved_local") || m_chatList.isSaved(target);
    // Ids were collected only from messages that have one: 3 messages with 2 ids give false.
    const bool allIds = ids.size() == qsizetype(messages.size());
    if (m_ctx.backend() && !savedTarget && !allIds) {
        // A message the service does not know yet cannot be forwarded to another chat, and copies that only
        // look delivered would mislead: the forward and the typed comment stay as they are.
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось переслать сообщения")));
        return;
    }

    // Copies are made locally in three cases: no backend, the local saved chat, or a saved chat
    // when some message has no id. For other targets a missing id has already ended the call
    // above.
    if (!m_ctx.backend() || target == QLatin1String("saved_local") || !allIds) {
        localCopies(messages, target, hideCaption, author, name, hideSender);
        if (!text.isEmpty()) {
            MessagePtr note = ownMessage();
            note->text = text;
            m_history.append(target, note);
        }
    } else {
        detach(deliver(hideCaption, text, from, hideSender, ids, messages, author, name, target));
    }
    m_ctx.bumpMsgs();
    const QString preview
        = messages.size() == 1 ? msgPreview(*messages.front()) : l10n::tr(QStringLiteral("Пересланные сообщения"));
    // The chat list shows the forward before the service answers; deliver() recomputes the preview
    // if the request fails for an ordinary chat.
    m_chatList.bumpPreview(target, preview, true);

    // reset() also closes the picker, so its state is carried across and sending does not change
    // whether it shows.
    const bool picker = m_pickerOpen;
    reset();
    m_pickerOpen = picker;
    emit forwardChanged();

    ComposerState *composer = &m_composer;
    const QString active = m_nav.active();
    // The typed text left with the forward, so its draft is emptied here. The early return above
    // skips this, which keeps the comment in the input.
    composer->recordSent(active, text);
    composer->setDraftText(QString());
    composer->drafts().remove(active);
    composer->flushDraftSync(active, QString());
    emit forwardChanged();
}

QCoro::Task<> ForwardState::deliver(bool hideCaption, QString comment, QString from, bool hideSender, QStringList ids,
    MessageList messages, std::optional<QString> authorId, QString authorName, QString target)
{
    ChatBackend *backend = m_ctx.backend();
    if (!backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    const QStringList to{target};
    const auto forwarded = co_await backend->forwardMessages(from, ids, to, hideCaption, hideSender);
    // After clearSession() the answer belongs to an ended session, so no copies, toast or comment
    // follow from it.
    if (!self || generation != m_generation)
        co_return;
    if (!forwarded.ok()) {
        // Only the saved messages keep copies of their own; elsewhere nothing may look delivered.
        if (m_chatList.isSaved(target)) {
            localCopies(messages, target, hideCaption, authorId, authorName, hideSender);
        } else {
            m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось переслать сообщения")));
            // Replaces the preview that sendForward put up in advance.
            m_chatList.recomputePreview(target);
        }
    }
    // The comment follows the forwarded messages, as a message of its own.
    if (!comment.isEmpty())
        m_composer.sendOwnText(target, comment);
}

void ForwardState::localCopies(const MessageList &messages, const QString &target, bool hideCaption,
    const std::optional<QString> &authorId, const QString &authorName, bool hideSender)
{
    // Left empty when the sender is hidden, so the copies look like the user's own messages.
    std::optional<model::ForwardInfo> origin;
    if (!hideSender)
        origin = model::ForwardInfo{authorName, authorId};
    for (const MessagePtr &m : messages) {
        // Each copy is a new outgoing message with the current time and no id, so the original
        // keeps its own text and date.
        MessagePtr copy = ownMessage();
        copy->forwarded = origin;
        if (!hideCaption)
            copy->text = m->text;
        copy->photo = m->photo;
        copy->media = m->media;
        copy->sticker = m->sticker;
        copy->gif = m->gif;
        copy->attach = m->attach;
        copy->voice = m->voice;
        copy->customSticker = m->customSticker;
        copy->circle = m->circle;
        m_history.append(target, copy);
    }
    m_ctx.bumpMsgs();
    emit forwardChanged();
}

void ForwardState::clearSession()
{
    // Raised so that a delivery in flight is ignored; cancelForward leaves the number alone
    // because a forward already sent should still finish.
    ++m_generation;
    reset();
    emit forwardChanged();
}

} // namespace state
