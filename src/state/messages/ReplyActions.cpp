/*
 * Acts on one message of the open chat, given as a row index: at() turns the index into a message,
 * and the result goes to the composer as a quote or an edit, to the clipboard, to the pin store or
 * into the report draft. Reply and edit exclude each other, so setting one clears the other. A pin
 * is shown first and confirmed later by sendPin(), which restores the former pin when refused.
 * clearSession() raises m_generation, which sendPin() compares after its wait, so an answer from
 * an earlier session changes nothing.
 */
#include "state/messages/ReplyActions.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/StatePorts.h"
#include "state/composer/ComposerState.h"
#include "state/messages/MessageActions.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessagePreview.h"
#include "state/stores/OverlayState.h"

#include <QPointer>

namespace state {

ReplyActions::ReplyActions(StateContext &ctx, ChatStore &chats, HistoryState &history, ComposerState &composer,
    MessageActions &actions, OverlayState &overlays, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_composer(composer)
    , m_actions(actions)
    , m_overlays(overlays)
{ }

// The index is a position in the active chat's list as it stands now, so it loses its meaning when
// the list or the active chat changes. Without a list, or outside 0..size-1, the result is null
// and callers must test for it.
MessagePtr ReplyActions::at(int index) const
{
    const MessageList *list = m_history.list(m_chats.active());
    if (!list || index < 0 || index >= int(list->size()))
        return {};
    return (*list)[size_t(index)];
}

// Shared by replies and pins. A message without an id at row 7 gets the msgId "idx:7".
model::ReplyQuote ReplyActions::quoteOf(const model::Message &message, int index) const
{
    model::ReplyQuote q;
    q.name = m_composer.replyAuthorNameForWire(message);
    q.text = msgPreview(message);
    // A local echo is quoted by its place; the quote's wire form keeps it that way.
    q.msgId = message.id && !message.id->isEmpty() ? *message.id : QStringLiteral("idx:") + QString::number(index);
    return q;
}

void ReplyActions::replyToMessage(int index)
{
    const MessagePtr m = at(index);
    if (!m)
        return;
    m_composer.setReplyTo(quoteOf(*m, index));
    // The composer's bar holds one thing at a time: a reply ends a running edit, just as
    // editMessage() drops the reply.
    m_composer.setEditing(std::nullopt);
    m_overlays.closeCtx();
    requestComposerFocus();
}

void ReplyActions::replyWithQuote(int index, const QString &fragment)
{
    const MessagePtr m = at(index);
    // Trimmed before the test, so a fragment of spaces counts as none and leaves composer, menu
    // and selection as they were.
    const QString text = fragment.trimmed();
    if (!m || text.isEmpty())
        return;
    model::ReplyQuote q = quoteOf(*m, index);
    // Only the text is narrowed to the fragment; author and id still name the whole message.
    q.text = text;
    m_composer.setReplyTo(q);
    m_composer.setEditing(std::nullopt);
    m_overlays.closeCtx();
    m_overlays.setSelectedText({});
    requestComposerFocus();
}

void ReplyActions::editMessage(int index)
{
    const MessagePtr m = at(index);
    // Only the user's own messages can be edited.
    if (!m || !m->out)
        return;
    // While an edit is set, NavigationState::setActive() does not store the field's text as the
    // chat's draft, so the message text put there next is not mistaken for one.
    m_composer.setEditing(Editing{m_chats.active(), index, m->id.value_or(QString()), m});
    m_composer.setDraftText(m->text.value_or(QString()));
    m_composer.setReplyTo(std::nullopt);
    m_overlays.closeCtx();
    requestComposerFocus();
}

void ReplyActions::cancelCompBar()
{
    // Tested before the edit is cleared below. During an edit the field holds the message's text
    // and is emptied; when only a reply is dropped, the typed text stays.
    if (m_composer.editing())
        m_composer.setDraftText(QString());
    m_composer.setReplyTo(std::nullopt);
    m_composer.setEditing(std::nullopt);
}

void ReplyActions::copyMessage(int index)
{
    // Closed before the lookup, so the menu goes away even when the index no longer names a
    // message.
    m_overlays.closeCtx();
    const MessagePtr m = at(index);
    m_actions.copyText(m ? m->text.value_or(QString()) : QString());
    m_ctx.showToast(l10n::tr(QStringLiteral("Текст скопирован")));
}

void ReplyActions::copySelectedText(const QString &text)
{
    m_overlays.closeCtx();
    // Blank text is neither copied nor announced, yet the menu still closes and the selection is
    // still cleared.
    if (!text.trimmed().isEmpty()) {
        m_actions.copyText(text.trimmed());
        m_ctx.showToast(l10n::tr(QStringLiteral("Скопировано в буфер обмена")));
    }
    m_overlays.setSelectedText({});
}

void ReplyActions::pinMessage(int index)
{
    const MessagePtr m = at(index);
    if (!m)
        return;
    const QString chatId = m_chats.active();
    model::ReplyQuote q = quoteOf(*m, index);
    // An "idx:" place means nothing as a pin's message id. With the id empty the pin stays local,
    // and SavedTagsState::pinKey() falls back to the chat's own pinnedMessageId.
    if (!m->id || m->id->isEmpty())
        q.msgId.clear();
    auto &pins = m_chats.pinnedByChat();
    // The former pin is copied out before the insert replaces it. An empty optional records that
    // the chat had no pin at all.
    const auto was = pins.constFind(chatId);
    const std::optional<model::ReplyQuote> before
        = was == pins.cend() ? std::nullopt : std::optional<model::ReplyQuote>(*was);
    pins.insert(chatId, q);
    emit pinChanged();
    m_overlays.closeCtx();
    // With an id and a backend the success toast waits for the answer in sendPin(); otherwise
    // there is nothing to wait for and it shows at once.
    if (!q.msgId.isEmpty() && m_ctx.backend()) {
        detach(sendPin(chatId, q.msgId, before));
        return;
    }
    m_ctx.showToast(l10n::tr(QStringLiteral("Сообщение закреплено")));
}

// The parameters are taken by value because the coroutine goes on after its caller has returned,
// when references to the caller's locals would dangle.
QCoro::Task<> ReplyActions::sendPin(QString chatId, QString messageId, std::optional<model::ReplyQuote> before)
{
    ChatBackend *backend = m_ctx.backend();
    // Becomes null if this object is destroyed during the wait, so it is tested before any member
    // is read, m_generation included.
    QPointer self(this);
    const quint64 generation = m_generation;
    const services::VoidResult result = co_await backend->pinMessage(chatId, messageId);
    if (!self || generation != m_generation)
        co_return;
    if (result.ok()) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Сообщение закреплено")));
        co_return;
    }
    // Refused: the bar shows what the service holds, unless another pin came meanwhile.
    auto &pins = m_chats.pinnedByChat();
    // If A is pinned, then B, a refusal of A finds B's id here and leaves B in place. A chat
    // without a pin yields an empty id, which cannot match, as pinMessage() passes only non-empty
    // ids.
    if (pins.value(chatId).msgId == messageId) {
        // With no former pin the entry is removed and not left as an empty quote, because pinKey()
        // takes any present entry for a pin.
        if (before)
            pins.insert(chatId, *before);
        else
            pins.remove(chatId);
        emit pinChanged();
    }
    m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось закрепить сообщение")));
}

QString ReplyActions::myName() const
{
    // Trimmed so that a name of spaces counts as empty; the callers skip an empty name and so do
    // not match it with an unnamed quote.
    return m_ctx.myName().trimmed();
}

QString ReplyActions::replyBarName() const
{
    const std::optional<model::ReplyQuote> q = m_composer.replyTo();
    if (!q)
        return {};
    const MessagePtr quoted = m_composer.messageById(q->msgId);
    const QString me = myName();
    // Any one sign is enough: the quoted message is found and outgoing, the quote carries the
    // literal "Вы", or it carries the user's own name. The stored word is compared untranslated;
    // only the returned one is translated.
    if ((quoted && quoted->out) || q->name == QStringLiteral("Вы") || (!me.isEmpty() && q->name == me))
        return l10n::tr(QStringLiteral("Вы"));
    return q->name;
}

QString ReplyActions::replyQuoteNameFor(const model::ReplyQuote &quote, const model::Message &carrier) const
{
    // A quoted message that can be found outweighs the name stored in the quote, which is only the
    // fallback.
    if (const MessagePtr quoted = m_composer.messageById(quote.msgId))
        return quoted->out ? l10n::tr(QStringLiteral("Вы")) : m_composer.msgAuthorName(*quoted);
    if (quote.name == QStringLiteral("Вы")) {
        // Written as "Вы" by whoever sent the carrying message: that person is meant.
        if (carrier.out)
            return l10n::tr(QStringLiteral("Вы"));
        // A quote named "Вы" inside an incoming message from "Anna" therefore shows "Anna", not
        // the reader.
        return carrier.sender && !carrier.sender->isEmpty() ? *carrier.sender : QStringLiteral("Вы");
    }
    const QString me = myName();
    if (!me.isEmpty() && quote.name == me)
        return l10n::tr(QStringLiteral("Вы"));
    return quote.name;
}

// An explicit reply wins. Otherwise a message with a thread root other than itself and no
// postChatId quotes that root, provided messageById() finds it.
std::optional<model::ReplyQuote> ReplyActions::displayReply(const model::Message &message) const
{
    std::optional<model::ReplyQuote> quote;
    if (message.reply) {
        quote = *message.reply;
    } else if (!message.threadRootId().isEmpty() && message.id != message.threadRootId()
        && message.postChatId().isEmpty()) {
        if (const MessagePtr root = m_composer.messageById(message.threadRootId()))
            quote = model::ReplyQuote{
                m_composer.replyAuthorNameForWire(*root), msgPreview(*root), root->id.value_or(message.threadRootId())};
    }
    if (!quote)
        return std::nullopt;
    // Only this copy's text is replaced; the message keeps the reply it carries.
    if (m_history.isHiddenMsg(m_chats.active(), quote->msgId))
        quote->text = l10n::tr(QStringLiteral("Сообщение удалено"));
    return quote;
}

// The first match decides: a photo with a caption gives the caption, a bare photo gives the
// bracketed label, and a message with none of these gives an empty string.
QString ReplyActions::messageReportSnapshot(const model::Message &message)
{
    const QString text = message.text.value_or(QString()).trimmed();
    if (!text.isEmpty())
        return text;
    if (message.sticker && !message.sticker->isEmpty())
        return QStringLiteral("[стикер]");
    if (message.gif)
        return QStringLiteral("[гиф]");
    if (message.photo || !message.media.isEmpty() || message.attach)
        return QStringLiteral("[фото или файл]");
    return {};
}

void ReplyActions::openMessageReport(int index)
{
    const MessagePtr m = at(index);
    // Only incoming, non-system messages with an id can be reported, since the draft refers to the
    // message by that id.
    if (!m || m->system || m->out || !m->id || m->id->isEmpty())
        return;
    m_overlays.closeCtx();
    const QString name = m->sender.value_or(QString()).trimmed();
    m_report = model::ReportDraft{QStringLiteral("message"), *m->id, m_chats.active(), messageReportSnapshot(*m),
        name.isEmpty() ? l10n::tr(QStringLiteral("Сообщение")) : name};
    emit reportChanged();
}

void ReplyActions::openChatReport(const QString &chatId)
{
    if (chatId.isEmpty() || m_chats.isSaved(chatId))
        return;
    m_overlays.closeCtx();
    const model::Chat *chat = m_chats.find(chatId);
    const QString name = chat ? chat->name.trimmed() : QString();
    // The chat is both the target and the place, so its id is passed twice. An unnamed or unknown
    // chat keeps an empty snapshot, while the label falls back to a general word.
    m_report = model::ReportDraft{
        QStringLiteral("chat"), chatId, chatId, name, name.isEmpty() ? l10n::tr(QStringLiteral("Чат")) : name};
    emit reportChanged();
}

void ReplyActions::openUserReport(const QString &userId, const QString &name)
{
    if (userId.isEmpty() || userId == m_ctx.myUserId())
        return;
    const QString label = name.trimmed().isEmpty() ? l10n::tr(QStringLiteral("Человек")) : name.trimmed();
    // A user is reported outside any chat, hence the empty chat id.
    m_report = model::ReportDraft{QStringLiteral("user"), userId, QString(), label, label};
    emit reportChanged();
}

void ReplyActions::closeReport()
{
    if (!m_report)
        return;
    m_report.reset();
    emit reportChanged();
}

int ReplyActions::requestComposerFocus()
{
    // The counter grows with each request, so two requests in a row still give the bound property
    // a new value. The first call returns 0 and leaves 1.
    const int before = m_focusReq++;
    emit composerFocusRequested();
    return before;
}

void ReplyActions::clearSession()
{
    // A sendPin() still waiting sees the changed number and drops its answer.
    ++m_generation;
    m_report.reset();
    emit reportChanged();
}

} // namespace state
