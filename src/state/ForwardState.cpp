/*
 * Carries messages from one chat to another. beginForward keeps the messages and their origin,
 * forwardPick sets the target and opens its chat, and the composer's send() hands over to
 * sendForward while forwardHere() is true. sendForward either asks the backend through deliver or
 * appends local copies to the target's history, and deliver falls back on such copies when the
 * backend fails. A set m_msgs means that a forward is under way, and reset() drops it together
 * with its options.
 */
#include "state/ForwardState.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/ChatListState.h"
#include "state/ComposerState.h"
#include "state/Detach.h"
#include "state/HistoryState.h"
#include "state/MessagePreview.h"
#include "state/NavigationState.h"
#include "state/OverlayState.h"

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

// Picks the Russian plural form by the last digit, with 11 to 14 as exceptions: 21 gives
// "сообщение", 3 gives "сообщения", and 112 gives "сообщений" because 112 % 100 is 12.
QString pluralMessages(qsizetype n)
{
    const qsizetype d = n % 10, h = n % 100;
    const char *word = d == 1 && h != 11         ? "сообщение"
        : d >= 2 && d <= 4 && (h < 12 || h > 14) ? "сообщения"
                                                 : "сообщений";
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(word);
}

} // namespace

ForwardState::ForwardState(AppState &app)
    : QObject(&app)
    , m_app(app)
{
    // Escape closes the options sheet first, then drops a forward whose picker is still up.
    app.overlays()->setOverlay(
        Overlay::ForwardOptions, [this] { return m_optionsOpen; }, [this] { closeForwardOptions(); });
    app.overlays()->setOverlay(
        Overlay::ForwardPicker, [this] { return m_pickerOpen; }, [this] { cancelForward(); });
}

const MessageList &ForwardState::messages() const
{
    // The shared empty list lets the method return a reference even when no forward is under way.
    static const MessageList none;
    return m_msgs ? *m_msgs : none;
}

// True only while the target chat is the active one. In other chats the composer sends as usual
// and the forward goes on waiting.
bool ForwardState::forwardHere() const
{
    return m_msgs && m_targetId && *m_targetId == m_app.nav()->active() && !m_targetId->isEmpty();
}

// Turns the id of a direct chat into the id of the user behind it; unknown ids and those of other
// chats come back unchanged.
QString ForwardState::resolveOriginId(const QString &id) const
{
    const ChatListState &list = *m_app.chatList();
    if (const model::Chat *c = list.find(id); c && isUserChat(*c, list) && !c->peerId.isEmpty())
        return c->peerId;
    return id;
}

// A message that was itself forwarded keeps its first author, so passing it on again does not
// change the credit. After that come the sender, the user's own id and finally the source chat.
std::optional<QString> ForwardState::authorId(const model::Message &m, const QString &from) const
{
    if (m.forwarded && m.forwarded->fromId && !m.forwarded->fromId->isEmpty())
        return resolveOriginId(*m.forwarded->fromId);
    if (m.senderId && !m.senderId->isEmpty())
        return *m.senderId;
    if (m.out) {
        const QString me = m_app.myUserId();
        return me.isEmpty() ? std::nullopt : std::optional<QString>(me);
    }
    for (const model::Chat &c : m_app.chatList()->chats()) {
        // Reached for incoming messages without a sender id. A channel is its own author and a
        // direct chat stands for its peer, while a group cannot tell who wrote the message and
        // gives no id.
        if (c.id != from || c.group)
            continue;
        if (c.kind == QLatin1String("channel"))
            return from;
        if (c.kind != QLatin1String("group") && !m_app.chatList()->isSaved(c.id) && !c.peerId.isEmpty())
            return c.peerId;
    }
    return std::nullopt;
}

QString ForwardState::authorName(const model::Message &m, const QString &from) const
{
    if (m.forwarded && !m.forwarded->fromName.isEmpty())
        return m.forwarded->fromName;
    if (!m.out && m.sender && !m.sender->isEmpty())
        return *m.sender;
    if (m.out && !m_app.myName().isEmpty())
        return m_app.myName();
    if (const model::Chat *c = m_app.chatList()->find(from); c && !c->name.isEmpty())
        return c->name;
    return m_app.composer()->msgAuthorName(m);
}

void ForwardState::beginForward(const MessageList &messages, const QString &fromChatId)
{
    // An empty selection leaves a forward that is already under way as it is.
    if (messages.empty())
        return;
    const QString from = fromChatId.isEmpty() ? m_app.nav()->active() : fromChatId;
    m_msgs = messages;
    // The first message supplies the author's name and id for the whole batch.
    m_fromName = authorName(*messages.front(), from);
    m_fromChatId = from;
    m_fromId = authorId(*messages.front(), from);
    m_targetId.reset();
    m_hideSender = m_hideCaption = m_optionsOpen = false;
    m_pickerOpen = true;
    m_app.overlays()->closeCtx(false);
    m_app.overlays()->exitSelect();
    emit forwardChanged();
    m_app.notify();
}

void ForwardState::forwardMessage(int index)
{
    m_app.overlays()->closeCtx(false);
    const MessageList *list = m_app.history()->list(m_app.nav()->active());
    // An index outside the list starts nothing but still notifies, as the context menu was closed
    // above; beginForward does its own notify.
    if (list && index >= 0 && index < int(list->size()))
        beginForward({(*list)[size_t(index)]});
    else
        m_app.notify();
}

// Keeps the order of messageIds and skips ids not found in the history; if none is found,
// beginForward returns at once.
void ForwardState::forwardByIds(const QString &fromChatId, const QStringList &messageIds)
{
    MessageList picked;
    for (const QString &id : messageIds)
        if (MessagePtr m = m_app.history()->findById(fromChatId, id))
            picked.push_back(m);
    beginForward(picked, fromChatId);
}

void ForwardState::forwardPick(const QString &chatId)
{
    if (!m_msgs || chatId.isEmpty())
        return;
    ChatListState *list = m_app.chatList();
    // True when the id stands for the saved messages but the chat list has no entry for them yet.
    const bool savedMissing = (list->isSaved(chatId) || chatId == QLatin1String("saved_local")) && !list->find(chatId);
    if (!savedMissing) {
        // Set before openChat, so forwardHere() holds as soon as the target becomes the active
        // chat.
        m_targetId = chatId;
        m_pickerOpen = m_optionsOpen = false;
        emit forwardChanged();
        m_app.nav()->openChat(chatId);
        m_app.notify();
        return;
    }
    // The saved-messages chat is made first; the forward waits for it and then targets it.
    m_pickerOpen = false;
    emit forwardChanged();
    m_app.notify();
    QPointer self(this);
    // Copies of the forward, written back afterwards, because the members can be cleared or
    // replaced while the chat is being opened.
    auto kept = std::make_tuple(*m_msgs, m_fromName, m_fromChatId, m_fromId);
    // Takes everything as parameters instead of captures: the lambda object is gone when
    // forwardPick returns, whereas parameters live on in the coroutine frame.
    auto open = [](QPointer<ForwardState> self, decltype(kept) kept) -> QCoro::Task<> {
        co_await self->m_app.nav()->openSavedMessages();
        if (!self)
            co_return;
        std::tie(self->m_msgs, self->m_fromName, self->m_fromChatId, self->m_fromId) = kept;
        const QString saved = self->m_app.chatList()->savedChatId();
        // Without a real id the target is "saved_local", for which sendForward makes local copies
        // and does not call the backend.
        self->m_targetId = saved.isEmpty() ? QStringLiteral("saved_local") : saved;
        self->m_pickerOpen = self->m_optionsOpen = false;
        emit self->forwardChanged();
        self->m_app.notify();
    };
    detach(open(self, std::move(kept)));
}

// Emits nothing itself; callers emit forwardChanged once their own changes are complete.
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
    m_app.notify();
}

void ForwardState::openForwardOptions()
{
    if (!m_msgs)
        return;
    m_optionsOpen = true;
    emit forwardChanged();
    m_app.notify();
}

void ForwardState::closeForwardOptions()
{
    m_optionsOpen = false;
    emit forwardChanged();
    m_app.notify();
}

// The messages, the hide options and the old target stay until forwardPick sets a new one.
void ForwardState::forwardChangeRecipient()
{
    m_optionsOpen = false;
    m_pickerOpen = true;
    emit forwardChanged();
    m_app.notify();
}

void ForwardState::setForwardHideSender(bool on)
{
    m_hideSender = on;
    emit forwardChanged();
    m_app.notify();
}

void ForwardState::setForwardHideCaption(bool on)
{
    m_hideCaption = on;
    emit forwardChanged();
    m_app.notify();
}

// Only a single message with both media and text has a caption to hide. sendForward checks this
// again, so the option has no effect on a batch.
bool ForwardState::forwardCanHideCaption() const
{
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

// The message gets no id, so a later forward that includes it is made from local copies.
MessagePtr ForwardState::ownMessage() const
{
    auto m = std::make_shared<model::Message>();
    m->out = true;
    m->time = m_app.nowTime();
    m->date = m_app.nowDate();
    m->timeUnix = m_app.nowUnix();
    return m;
}

void ForwardState::sendForward(const QString &comment)
{
    if (!m_msgs || !m_targetId)
        return;
    const QString target = *m_targetId;
    // promoteDraftChat works on the active chat, so it is called only when that is the target.
    if (target == m_app.nav()->active())
        m_app.composer()->promoteDraftChat();
    const bool hideCaption = m_hideCaption && forwardCanHideCaption();
    const bool hideSender = m_hideSender;
    const QString from = m_fromChatId.isEmpty() ? m_app.nav()->active() : m_fromChatId;
    const QString name = fromName();
    const std::optional<QString> author = m_fromId;
    // The list and the values above are copies, because reset() below clears the members while
    // deliver may still be waiting.
    const MessageList messages = *m_msgs;
    QStringList ids;
    for (const MessagePtr &m : messages)
        if (m->id && !m->id->isEmpty())
            ids << *m->id;
    const QString text = comment.trimmed();

    // The backend forwards by id, so one message without an id turns the whole batch into local
    // copies: with three messages and two ids, 2 < 3 and all three are copied.
    if (!m_app.backend() || target == QLatin1String("saved_local") || ids.size() < qsizetype(messages.size())) {
        localCopies(messages, target, hideCaption, author, name, hideSender);
        if (!text.isEmpty()) {
            MessagePtr note = ownMessage();
            note->text = text;
            m_app.history()->append(target, note);
        }
    } else {
        detach(deliver(hideCaption, text, from, hideSender, ids, messages, author, name, target));
    }
    m_app.bumpMsgs();
    const QString preview
        = messages.size() == 1 ? msgPreview(*messages.front()) : l10n::tr(QStringLiteral("Пересланные сообщения"));
    m_app.chatList()->bumpPreview(target, preview, true);

    // reset() also closes the picker, so its state is saved and put back.
    const bool picker = m_pickerOpen;
    reset();
    m_pickerOpen = picker;
    emit forwardChanged();

    ComposerState *composer = m_app.composer();
    const QString active = m_app.nav()->active();
    // Clears the composer the way ComposerState::send does, since that method returns right after
    // calling sendForward.
    composer->recordSent(active, text);
    composer->setDraftText(QString());
    composer->drafts().remove(active);
    composer->flushDraftSync(active, QString());
    m_app.notify();
}

QCoro::Task<> ForwardState::deliver(bool hideCaption, QString comment, QString from, bool hideSender, QStringList ids,
    MessageList messages, std::optional<QString> authorId, QString authorName, QString target)
{
    ChatBackend *backend = m_app.backend();
    if (!backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    const QStringList to{target};
    const auto forwarded = co_await backend->forwardMessages(from, ids, to, hideCaption, hideSender);
    // Stops if the object is gone or clearSession ran during the wait, so nothing from the old
    // session reaches a history.
    if (!self || generation != m_generation)
        co_return;
    // Only a failure adds copies here; after a success this method appends none of the forwarded
    // messages.
    if (!forwarded.ok())
        localCopies(messages, target, hideCaption, authorId, authorName, hideSender);
    // The comment follows the forwarded messages, as a message of its own.
    if (!comment.isEmpty())
        m_app.composer()->sendOwnText(target, comment);
}

// Every copy shares one origin. With hideSender it stays empty, and the copies look like the
// user's own messages.
void ForwardState::localCopies(const MessageList &messages, const QString &target, bool hideCaption,
    const std::optional<QString> &authorId, const QString &authorName, bool hideSender)
{
    std::optional<model::ForwardInfo> origin;
    if (!hideSender)
        origin = model::ForwardInfo{authorName, authorId};
    for (const MessagePtr &m : messages) {
        MessagePtr copy = ownMessage();
        copy->forwarded = origin;
        if (!hideCaption)
            copy->text = m->text;
        // Only content is carried over; the id, the reply and the time of the source stay behind,
        // and the copy has the current time from ownMessage.
        copy->photo = m->photo;
        copy->media = m->media;
        copy->sticker = m->sticker;
        copy->gif = m->gif;
        copy->attach = m->attach;
        copy->voice = m->voice;
        copy->customSticker = m->customSticker;
        copy->circle = m->circle;
        m_app.history()->append(target, copy);
    }
    m_app.bumpMsgs();
    m_app.notify();
}

void ForwardState::clearSession()
{
    // Makes a deliver that is still waiting return before it adds copies or sends the comment.
    ++m_generation;
    reset();
    emit forwardChanged();
}

} // namespace state
