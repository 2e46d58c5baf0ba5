/*
 * Sends stickers to the open chat and carries post suggestions to the service. A send checks the
 * right to post, promotes a draft chat, shows a local echo at once and then delivers in a detached
 * task, which settles the echo against the stored message or removes it when the call fails.
 * Custom stickers take one more step before delivery, where inline data is uploaded and turned
 * into an address. Since the object can die during a wait, tasks that use members afterwards hold
 * a QPointer and test it first.
 */
#include "state/stickers/StickerSends.h"

#include "data/DefaultStickers.h"

#include "l10n/L10n.h"
#include "models/MediaUrl.h"
#include "models/Message.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/ComposerState.h"
#include "state/composer/OutgoingEcho.h"
#include "state/composer/PostingRights.h"
#include "state/stickers/StickerPorts.h"
#include "state/stickers/StickerState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/MessagePreview.h"
#include "state/stores/MessageStore.h"
#include "util/ChatRights.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcStickerSends, "app.state.stickersends")

namespace state {

namespace {

bool isChannel(const model::Chat &chat)
{
    return chat.kind == QLatin1String("channel");
}

} // namespace

// Narrows canIPost() by the sticker permission, which concerns only groups and channels without a
// guild. The tests go from role to restriction to default permission, so an owner or admin passes
// even if the chat's defaults forbid stickers.
bool canISendStickers(const model::Chat &chat, const model::ChatAdminState *admin, const QString &myUserId)
{
    if (!canIPost(chat, admin, myUserId))
        return false;
    const bool groupOrChannel = chat.group || isChannel(chat);
    if (!groupOrChannel || !chat.guildId.isEmpty())
        return true;
    if (!admin)
        return true; // a channel without its state has let only its owner post
    if (admin->myRole == QLatin1String("owner") || admin->myRole == QLatin1String("admin"))
        return true;
    if (admin->myRestrictedUntil != 0)
        return false;
    return admin->defaultPerms & int(util::MemberPermission::StickersAndGifs);
}

StickerSends::StickerSends(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList,
    ComposerState &composer, StickerState &stickers, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_msgs(msgs)
    , m_chatList(chatList)
    , m_composer(composer)
    , m_stickers(stickers)
{
    // The built-ins load with the account's stickers.
    connect(&stickers, &StickerState::stickersChanged, this, &StickerSends::greetingStickerChanged);
}

// Empty while the built-in stickers are not loaded or when the greeting id is not among them;
// greetingStickerChanged tells readers to ask again.
QVariantMap StickerSends::greetingSticker() const
{
    const auto sticker = data::DefaultStickers::instance().byId(QString::fromLatin1(kGreetingStickerId));
    if (!sticker)
        return {};
    return {{QStringLiteral("id"), sticker->id}, {QStringLiteral("format"), sticker->format},
        {QStringLiteral("data"), sticker->data}};
}

bool StickerSends::sendGreetingSticker()
{
    const auto sticker = data::DefaultStickers::instance().byId(QString::fromLatin1(kGreetingStickerId));
    return sticker && sendCustomSticker(*sticker);
}

// The open chat's record: a listed one, or the new direct chat that its first message makes on the service.
const model::Chat *StickerSends::openChat() const
{
    // The list is searched first and the draft is only the fallback. The pointer is borrowed from
    // the store, and null means that no chat is open.
    const QString &active = m_chats.active();
    if (const model::Chat *chat = m_chats.find(active))
        return chat;
    return m_chats.isDraftChat(active) ? &*m_chats.draftChat() : nullptr;
}

bool StickerSends::canISendStickersHere() const
{
    const model::Chat *chat = openChat();
    if (!chat)
        return false;
    const auto it = m_chats.adminStates().constFind(chat->id);
    // An absent admin state is passed as null, which lets the sticker check pass once canIPost()
    // has agreed.
    return canISendStickers(*chat, it == m_chats.adminStates().cend() ? nullptr : &*it, m_ctx.myUserId());
}

// Returns true when the send must stop. Without an open chat it stops with no toast; the general
// posting check runs before the sticker check, so a chat closed to posting does not get the
// sticker toast as well.
bool StickerSends::rejectIfCannotSend()
{
    const model::Chat *chat = openChat();
    if (!chat)
        return true;
    const auto it = m_chats.adminStates().constFind(chat->id);
    const model::ChatAdminState *admin = it == m_chats.adminStates().cend() ? nullptr : &*it;
    if (state::rejectIfCannotPost(m_ctx, m_chats, *chat))
        return true;
    if (!canISendStickers(*chat, admin, m_ctx.myUserId())) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Невозможно отправить сообщение")));
        return true;
    }
    return false;
}

// Reads the reply and thread while the composer still holds them; showEcho() clears the reply, so
// this has to run first.
std::shared_ptr<model::Message> StickerSends::newEcho() const
{
    auto echo = makeOutgoingEcho(m_ctx, m_composer.effectiveSendReply());
    echo->setThreadRootId(m_composer.openThreadRootId());
    return echo;
}

// Puts the same shared record in the store that deliver() later updates or removes, so both must
// work on the one pointer.
void StickerSends::showEcho(const QString &chatId, const std::shared_ptr<model::Message> &echo, const QString &preview)
{
    m_msgs.append(chatId, echo);
    if (auto *sounds = m_ctx.sounds())
        sounds->send();
    m_ctx.bumpMsgs();
    m_composer.setReplyTo(std::nullopt);
    m_stickers.setStickerPanelOpen(false);
    m_chatList.bumpPreview(chatId, preview);
}

void StickerSends::sendSticker(const QString &text)
{
    // Copied, so that the send stays with this chat even if another is opened while it is under
    // way.
    const QString chatId = m_chats.active();
    if (text.isEmpty() || chatId.isEmpty() || rejectIfCannotSend())
        return;
    m_composer.promoteDraftChat();
    auto echo = newEcho();
    echo->sticker = text;
    showEcho(chatId, echo, msgPreview(*echo));
    detach(deliver(chatId, echo, text, echo->reply, echo->threadRootId(), false), QStringLiteral("StickerSends"));
}

bool StickerSends::sendCustomStickerById(const QString &stickerId)
{
    if (auto sticker = m_stickers.stickerById(stickerId))
        return sendCustomSticker(*sticker);
    return false;
}

// True means the echo was shown and delivery started, not that the service accepted the sticker.
bool StickerSends::sendCustomSticker(const model::CustomSticker &sticker)
{
    const QString chatId = m_chats.active();
    if (chatId.isEmpty() || rejectIfCannotSend())
        return false;
    m_composer.promoteDraftChat();
    auto echo = newEcho();
    echo->customSticker = sticker;
    showEcho(chatId, echo, l10n::tr(QStringLiteral("Стикер")));
    // The lambda captures nothing and takes all it needs as parameters: they are copied into the
    // coroutine's frame, while captures would vanish with the temporary lambda once the coroutine
    // suspends.
    detach(
        [](QPointer<StickerSends> self, model::CustomSticker sticker, QString chatId,
            std::shared_ptr<model::Message> echo) -> QCoro::Task<> {
            const QString wire = co_await self->wireCustomSticker(sticker);
            if (!self)
                co_return;
            co_await self->deliver(chatId, echo, wire, echo->reply, echo->threadRootId(), true);
        }(this, sticker, chatId, echo),
        QStringLiteral("StickerSends"));
    return true;
}

// Gives the text sent for a sticker. A built-in goes as its prefixed id alone, data that is
// already hosted or empty goes through toWire() unchanged, and inline data is uploaded first. If
// the upload gives nothing, the inline form is sent instead.
QCoro::Task<QString> StickerSends::wireCustomSticker(model::CustomSticker sticker)
{
    if (sticker.id.startsWith(StickerState::kBuiltInPrefix))
        co_return QStringLiteral("tlk:") + sticker.id;
    if (!sticker.data.isEmpty() && !model::isHostedMediaUrl(sticker.data)) {
        QPointer self(this);
        const QString inlineData = sticker.data;
        const auto hosted = co_await m_stickers.hostStickerData(sticker);
        if (!self)
            co_return sticker.toWire();
        // Comparing with the original catches a result whose data is unchanged; there is then
        // nothing to adopt or save.
        if (hosted && hosted->data != inlineData) {
            // Hosted once: the collection's copy (found by id) keeps the address for later sends.
            if (m_stickers.adoptHostedData(sticker.id, inlineData, hosted->data))
                m_stickers.saveStickers();
            sticker = *hosted;
        }
    }
    co_return sticker.toWire();
}

QCoro::Task<> StickerSends::deliver(QString chatId, std::shared_ptr<model::Message> echo, QString wire,
    std::optional<model::ReplyQuote> reply, QString threadRootId, bool custom)
{
    QPointer self(this);
    StickerBackend *backend = m_stickers.backend();
    if (!backend)
        co_return;
    const services::Result<model::Message> answer
        = co_await backend->sendSticker(chatId, wire, std::move(reply), threadRootId);
    if (!self)
        co_return;
    // An answer without a message id is handled like a failed send.
    if (answer.ok() && answer.value && answer.value->id && !answer.value->id->isEmpty()) {
        // When the stream's copy came first, it stands for this send and the echo goes.
        if (adoptStoredEcho(m_msgs, chatId, echo, *answer.value)) {
            // A plain sticker takes the service's text when there is one and otherwise keeps its
            // own; a custom one is left alone here.
            if (!custom)
                echo->sticker = answer.value->sticker ? answer.value->sticker : echo->sticker;
            m_msgs.refresh(chatId, echo.get());
        }
        m_ctx.bumpMsgs();
        co_return;
    }
    qCWarning(lcStickerSends).noquote().nospace() << "[StickerSends] sendSticker failed: " << answer.message;
    m_msgs.removeRecord(chatId, echo.get());
    m_ctx.showToast(l10n::tr(QStringLiteral("Невозможно отправить сообщение")));
    m_ctx.bumpMsgs();
}

void StickerSends::submitSuggestion(const QString &chatId, const QString &text)
{
    const QString trimmed = text.trimmed();
    // submit() uses the backend without a null test, so the test is made here.
    if (trimmed.isEmpty() || !m_stickers.backend())
        return;
    detach(submit(chatId, trimmed), QStringLiteral("StickerSends"));
}

QCoro::Task<> StickerSends::submit(QString chatId, QString text)
{
    QPointer self(this);
    const services::VoidResult result = co_await m_stickers.backend()->suggestPost(chatId, text);
    if (!self)
        co_return;
    m_ctx.showToast(result.ok() ? l10n::tr(QStringLiteral("Пост отправлен на модерацию"))
                                : l10n::tr(QStringLiteral("Не удалось отправить")));
}

void StickerSends::approveSuggestion(const QString &chatId, const QString &suggestionId)
{
    // Handed to the context as background work, so nothing here waits for the outcome;
    // decideSuggestion() is the form to await.
    if (auto *backend = m_stickers.backend())
        m_ctx.bg(QStringLiteral("approveSuggestion"), backend->approveSuggestion(chatId, suggestionId));
}

void StickerSends::rejectSuggestion(const QString &chatId, const QString &suggestionId)
{
    if (auto *backend = m_stickers.backend())
        m_ctx.bg(QStringLiteral("rejectSuggestion"), backend->rejectSuggestion(chatId, suggestionId));
}

// A missing backend, a failed call and an empty list all give the same empty result. No member is
// used after the await, so no QPointer is needed.
QCoro::Task<QList<model::SuggestionPost>> StickerSends::listSuggestions(QString chatId)
{
    StickerBackend *backend = m_stickers.backend();
    if (!backend)
        co_return {};
    const auto result = co_await backend->listSuggestions(chatId);
    co_return result.ok() && result.value ? *result.value : QList<model::SuggestionPost>();
}

// The task finishes when the service has answered, but the outcome is dropped, so the caller
// learns only that the call is over.
QCoro::Task<> StickerSends::decideSuggestion(QString chatId, QString suggestionId, bool approve)
{
    StickerBackend *backend = m_stickers.backend();
    if (!backend)
        co_return;
    // Awaited outside a condition: g++ 12 leaks a task awaited inside one.
    if (approve) {
        const services::VoidResult result = co_await backend->approveSuggestion(chatId, suggestionId);
        Q_UNUSED(result);
    } else {
        const services::VoidResult result = co_await backend->rejectSuggestion(chatId, suggestionId);
        Q_UNUSED(result);
    }
}

// Both fields are set before the signal, so a listener sees the mode and its chat together; an
// empty mode means closed.
void StickerSends::openSuggestPost(const QString &chatId)
{
    m_suggestionDialog = QStringLiteral("compose");
    m_suggestionChatId = chatId;
    emit suggestionDialogChanged();
}

void StickerSends::openSuggestionReview(const QString &chatId)
{
    m_suggestionDialog = QStringLiteral("review");
    m_suggestionChatId = chatId;
    emit suggestionDialogChanged();
}

void StickerSends::closeSuggestionDialog()
{
    if (m_suggestionDialog.isEmpty())
        return;
    m_suggestionDialog.clear();
    m_suggestionChatId.clear();
    emit suggestionDialogChanged();
}

} // namespace state
