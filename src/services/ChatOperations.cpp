/*
 * Turns chat operations into calls to the chat service. A method fills a wire request, hands it
 * with the weak session reference to unaryCall or retriedCall, and then maps the reply to a model
 * type, or drops its content where only the outcome matters. Methods that need the session after a
 * wait first copy m_core into their coroutine frame, because the ChatOperations object may be gone
 * by then. They lock the session only for short spans and release it before waiting again, so a
 * pending operation does not keep a closed session alive.
 */
#include "services/ChatOperations.h"

#include "crypto/E2eeInner.h"
#include "services/OperationCall.h"
#include "services/mapping/OperationMapping.h"
#include "services/mapping/WireMapping.h"

namespace services {

namespace {

using Chat = gen::ChatServiceClient;

// Slow mode refusals name the wait after the prefix; anything unreadable counts as 0.
int slowmodeSeconds(const QString &message)
{
    bool ok = false;
    // The caller has already checked the prefix, so cutting its length is valid; it is compared as
    // Latin-1, where one byte is one character. A rest of " 30 " is trimmed and gives 30, while
    // "30s", an empty rest or a number too big for int clears ok and gives 0.
    const int seconds = message.mid(qsizetype(qstrlen(kSlowmodePrefix))).trimmed().toInt(&ok);
    return ok ? seconds : 0;
}

// Tells the session's callbacks about the two refusals of a send that the user must see.
void tellSendRefusal(const CoreRef &core, const QString &chatId, const Result<wire::Message> &result)
{
    // The strong reference keeps the session, and with it the callbacks reference below, alive
    // while a callback runs, even if that callback lets go of the last other owner.
    const std::shared_ptr<ServiceCore> held = core.lock();
    if (!held || result.ok())
        return;
    const TalvikCallbacks &callbacks = held->callbacks;
    // Code and text must both match, so another failure with the same code reaches the caller
    // through the Result alone. The prefix test is also what makes the cut in slowmodeSeconds
    // valid.
    if (result.code == 8 && result.message.startsWith(QLatin1String(kSlowmodePrefix)) && callbacks.onSlowmode)
        callbacks.onSlowmode(chatId, slowmodeSeconds(result.message));
    // Here the text may stand anywhere in the message, unlike the slow-mode prefix.
    if (result.code == 7 && result.message.contains(QString::fromUtf8(kWriteBannedText)) && callbacks.onWriteBanned)
        callbacks.onWriteBanned();
}

std::optional<model::PollData> pollOf(const wire::PollUpdate &update)
{
    // Protobuf returns a default object for an unset sub-message, so without this test an answer
    // with no poll would look like an empty poll.
    if (!update.has_poll())
        return std::nullopt;
    return pollFromWire(update.poll());
}

} // namespace

ChatOperations::ChatOperations(std::weak_ptr<ServiceCore> core)
    : m_core(std::move(core))
{ }

QCoro::Task<Result<QList<model::Chat>>> ChatOperations::fetchChats()
{
    // Loading the list changes nothing, so it can go through retriedCall. The plus sign turns the
    // lambda into a plain function pointer, the same form as the named mappers passed elsewhere.
    return mapped(
        retriedCall(m_core, &Chat::getChats, wire::Empty()),
        +[](const wire::ChatList &list) { return mapAll(list.chats(), &chatFromWire); });
}

QCoro::Task<Result<HistoryPage>> ChatOperations::fetchHistory(QString chatId, qint64 beforeSeq, int limit)
{
    const CoreRef core = m_core; // `this` may be gone after the first wait
    wire::HistoryRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_before_seq(beforeSeq);
    request.set_limit(limit);
    const Result<wire::MessageList> result = co_await retriedCall(core, &Chat::getHistory, std::move(request));
    // The failure is carried over to the page's Result type here, so the value is read below only
    // when there is one.
    if (!result.ok())
        co_return result.as<HistoryPage>();
    HistoryPage page = pageFromWire(*result.value);
    // The session may have ended while the call was running; the caller then gets closed, even
    // though a page has arrived.
    std::shared_ptr<ServiceCore> held = core.lock();
    if (!held)
        co_return Result<HistoryPage>::closed();
    // The opener is optional: without one the page is returned with its texts as they came.
    if (held->decryptList) {
        QCoro::Task<void> opening = held->decryptList(&page.messages);
        // The strong reference is dropped before the wait, so a slow decryption cannot hold the
        // session open. The page lives in this frame, so the pointer given to the opener stays
        // valid until it has finished.
        held.reset();
        co_await std::move(opening);
        // The session is checked again because it may have ended during this second wait.
        if (core.expired())
            co_return Result<HistoryPage>::closed();
    }
    co_return Result<HistoryPage>::success(std::move(page));
}

QCoro::Task<Result<model::Message>> ChatOperations::sendText(QString chatId, QString text, SendParts parts)
{
    // The refusal callbacks are looked up after the wait, when this object may be gone, so the
    // reference is copied first.
    const CoreRef core = m_core;
    wire::SendRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_text(toWireText(text));
    // To send the same message again, the caller has to pass the same clientId. With an empty one
    // each call makes a new id, and the repeat cannot be matched to the first.
    request.set_client_id(toWireText(parts.clientId.isEmpty() ? makeClientId() : parts.clientId));
    request.set_sticker(toWireText(parts.sticker.value_or(QString())));
    request.set_photo(parts.photo);
    request.set_thread_root_id(toWireText(parts.threadRootId));
    // A mutable_ accessor creates the sub-message and marks it as present, so it is called only
    // for parts that exist. Calling it without the test would send an empty reply, and the same
    // holds for the parts below.
    if (parts.reply)
        *request.mutable_reply() = replyToWire(*parts.reply);
    if (parts.gif)
        *request.mutable_gif() = gifToWire(*parts.gif);
    if (parts.attach)
        *request.mutable_attach() = attachToWire(*parts.attach);
    if (parts.voice)
        *request.mutable_voice() = voiceToWire(*parts.voice);
    if (parts.circle)
        *request.mutable_circle() = circleToWire(*parts.circle);
    if (parts.poll)
        *request.mutable_poll() = pollToWire(*parts.poll);
    // An empty list sends the same request as no list, since a repeated field has no presence of
    // its own.
    if (parts.media) {
        request.mutable_media()->Reserve(int(parts.media->size()));
        for (const model::MediaFile &file : *parts.media)
            *request.add_media() = mediaToWire(file);
    }
    // The send is not repeated on a transient failure, unlike the two reads above; trying again is
    // left to the caller.
    const Result<wire::Message> result = co_await unaryCall(core, &Chat::sendMessage, std::move(request));
    // The callbacks run before the caller receives the Result, and the failure is still returned,
    // so a caller that also reports it may tell the user twice.
    tellSendRefusal(core, chatId, result);
    co_return result.map(&messageFromWire);
}

// This is a plain function that returns the call's task: the request is filled and m_core is read
// before it returns, with no wait in between. The methods below without co_await or co_return have
// the same shape.
QCoro::Task<VoidResult> ChatOperations::setDraft(QString chatId, QString draft)
{
    wire::SetDraftRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_draft(toWireText(draft));
    // This id comes from the session, unlike the one for each message that sendText puts in a
    // field of the same name.
    request.set_client_id(toWireText(clientIdOf(m_core)));
    // Only success or failure is kept; the content of the reply is dropped.
    return discarded(unaryCall(m_core, &Chat::setDraft, std::move(request)));
}

// Both numbers go out as given; nothing here checks that count fits the range up to upToSeq.
QCoro::Task<VoidResult> ChatOperations::markRead(QString chatId, int count, qint64 upToSeq)
{
    wire::MarkReadRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_count(count);
    request.set_up_to_seq(upToSeq);
    return discarded(unaryCall(m_core, &Chat::markRead, std::move(request)));
}

// One call serves both directions: true sets the mark and false takes it away.
QCoro::Task<VoidResult> ChatOperations::markUnread(QString chatId, bool unread)
{
    wire::MarkUnreadRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_unread(unread);
    return discarded(unaryCall(m_core, &Chat::markUnread, std::move(request)));
}

QCoro::Task<VoidResult> ChatOperations::sendTyping(QString chatId, QString action)
{
    wire::TypingRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_client_id(toWireText(clientIdOf(m_core)));
    request.set_action(toWireText(action));
    return discarded(unaryCall(m_core, &Chat::sendTyping, std::move(request)));
}

QCoro::Task<VoidResult> ChatOperations::setActivity(model::Activity activity)
{
    wire::SetActivityRequest request;
    *request.mutable_activity() = activityToWire(activity);
    return discarded(unaryCall(m_core, &Chat::setActivity, std::move(request)));
}

// The kind and mode are free texts that are not checked here, so a misspelt value is noticed by
// the service at the earliest.
QCoro::Task<VoidResult> ChatOperations::ring(QString chatId, QString kind, QString mode)
{
    wire::RingRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_kind(toWireText(kind));
    request.set_mode(toWireText(mode));
    request.set_client_id(toWireText(clientIdOf(m_core)));
    return discarded(unaryCall(m_core, &Chat::ring, std::move(request)));
}

QCoro::Task<VoidResult> ChatOperations::editMessage(QString chatId, QString messageId, QString text)
{
    wire::EditMessageRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_text(toWireText(text));
    request.set_client_id(toWireText(clientIdOf(m_core)));
    return discarded(unaryCall(m_core, &Chat::editMessage, std::move(request)));
}

QCoro::Task<VoidResult> ChatOperations::deleteMessage(QString chatId, QString messageId)
{
    wire::DeleteMessageRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_client_id(toWireText(clientIdOf(m_core)));
    return discarded(unaryCall(m_core, &Chat::deleteMessage, std::move(request)));
}

// The request names the message but no wanted state, so what a second pin of the same message does
// is up to the service.
QCoro::Task<VoidResult> ChatOperations::pinMessage(QString chatId, QString messageId)
{
    wire::PinMessageRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_client_id(toWireText(clientIdOf(m_core)));
    return discarded(unaryCall(m_core, &Chat::pinMessage, std::move(request)));
}

// As with pinMessage, no add or remove flag is sent, only the emoji.
QCoro::Task<VoidResult> ChatOperations::reactMessage(QString chatId, QString messageId, QString emoji)
{
    wire::ReactMessageRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_emoji(toWireText(emoji));
    request.set_client_id(toWireText(clientIdOf(m_core)));
    return discarded(unaryCall(m_core, &Chat::reactMessage, std::move(request)));
}

QCoro::Task<VoidResult> ChatOperations::clearHistory(QString chatId)
{
    wire::ClearHistoryRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_client_id(toWireText(clientIdOf(m_core)));
    return discarded(unaryCall(m_core, &Chat::clearHistory, std::move(request)));
}

QCoro::Task<VoidResult> ChatOperations::forwardMessages(
    QString fromChatId, QStringList messageIds, QStringList toChatIds, bool hideCaptions, bool hideSender)
{
    wire::ForwardRequest request;
    request.set_from_chat_id(toWireText(fromChatId));
    // All messages and targets share one request: three messages to two chats make one call and
    // one Result, with no separate outcome for each chat.
    addTexts(request.mutable_message_ids(), messageIds);
    addTexts(request.mutable_to_chat_ids(), toChatIds);
    // The two flags are neighbouring bool parameters with hideCaptions first, so a call with them
    // swapped still compiles.
    request.set_hide_sender(hideSender);
    request.set_hide_captions(hideCaptions);
    return discarded(unaryCall(m_core, &Chat::forwardMessages, std::move(request)));
}

QCoro::Task<Result<bool>> ChatOperations::toggleFavoriteGif(model::GifData gif)
{
    wire::ToggleFavoriteGifRequest request;
    *request.mutable_gif() = gifToWire(gif);
    // The request says only which GIF to toggle, so a repeated call can undo the first. The new
    // state has to be taken from the answer, not assumed by the caller.
    return mapped(
        unaryCall(m_core, &Chat::toggleFavoriteGif, std::move(request)),
        +[](const wire::ToggleFavoriteGifResponse &response) { return response.favorited(); });
}

QCoro::Task<Result<std::optional<model::PollData>>> ChatOperations::votePoll(
    QString chatId, QString messageId, QStringList optionIds)
{
    wire::VotePollRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    addTexts(request.mutable_option_ids(), optionIds);
    request.set_client_id(toWireText(clientIdOf(m_core)));
    // A success may hold no poll, so callers have to test the Result first and then the optional
    // inside it. The same goes for addPollOption and closePoll.
    return mapped(unaryCall(m_core, &Chat::votePoll, std::move(request)), &pollOf);
}

QCoro::Task<Result<std::optional<model::PollData>>> ChatOperations::addPollOption(
    QString chatId, QString messageId, QString text)
{
    wire::AddPollOptionRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_text(toWireText(text));
    request.set_client_id(toWireText(clientIdOf(m_core)));
    return mapped(unaryCall(m_core, &Chat::addPollOption, std::move(request)), &pollOf);
}

QCoro::Task<Result<std::optional<model::PollData>>> ChatOperations::closePoll(QString chatId, QString messageId)
{
    wire::ClosePollRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_client_id(toWireText(clientIdOf(m_core)));
    return mapped(unaryCall(m_core, &Chat::closePoll, std::move(request)), &pollOf);
}

QCoro::Task<Result<model::UserResult>> ChatOperations::getUser(QString userId)
{
    wire::GetUserRequest request;
    request.set_user_id(toWireText(userId));
    return mapped(unaryCall(m_core, &Chat::getUser, std::move(request)), &userFromWire);
}

QCoro::Task<Result<QList<model::GifData>>> ChatOperations::listFavoriteGifs()
{
    return mapped(
        unaryCall(m_core, &Chat::listFavoriteGifs, wire::Empty()),
        +[](const wire::FavoriteGifList &list) { return mapAll(list.gifs(), &gifFromWire); });
}

QCoro::Task<Result<QList<model::GroupResult>>> ChatOperations::searchGroups(QString query)
{
    wire::SearchGroupsRequest request;
    request.set_query(toWireText(query));
    return mapped(
        unaryCall(m_core, &Chat::searchGroups, std::move(request)),
        +[](const wire::SearchGroupsResponse &response) { return mapAll(response.groups(), &groupResultFromWire); });
}

QCoro::Task<Result<QList<model::MessageHit>>> ChatOperations::searchMessages(QString query)
{
    const CoreRef core = m_core;
    wire::SearchMessagesRequest request;
    request.set_query(toWireText(query));
    request.set_limit(kSearchMessagesLimit);
    const Result<wire::SearchMessagesResponse> result = co_await unaryCall(core, &Chat::searchMessages, request);
    // From here on the value is present, so the loop below can read the hits without another test.
    if (!result.ok())
        co_return result.as<QList<model::MessageHit>>();
    QList<model::MessageHit> hits;
    hits.reserve(result.value->hits_size());
    for (const wire::MessageHit &hit : result.value->hits()) {
        model::Message message = messageFromWire(hit.message());
        // Hits without text, or with text that is not encrypted, skip this block and keep what the
        // service sent.
        if (message.text && isEncryptedText(*message.text)) {
            std::optional<QString> opened;
            // The session is locked anew for each encrypted hit, because it may have ended during
            // the wait for the one before.
            std::shared_ptr<ServiceCore> held = core.lock();
            if (!held)
                co_return Result<QList<model::MessageHit>>::closed();
            // Without an opener the optional stays empty, and the hit falls through to the
            // placeholder below.
            if (held->openedText) {
                QCoro::Task<std::optional<QString>> lookup
                    = held->openedText(message.id.value_or(QString()), *message.text);
                // As in fetchHistory, the session is released before the wait and checked again
                // after it.
                held.reset();
                opened = co_await std::move(lookup);
                if (core.expired())
                    co_return Result<QList<model::MessageHit>>::closed();
            }
            // A hit with no opened text gets the placeholder, and so does one whose opened text
            // starts with the lock sign. Other texts are decoded, and the decoded content is
            // applied to the whole message rather than to its text field alone.
            const QString plain = opened.value_or(encryptedPlaceholder());
            if (plain.startsWith(QStringLiteral("🔒")) || plain == encryptedPlaceholder())
                message.text = encryptedPlaceholder();
            else
                crypto::E2eeInner::decode(plain).applyTo(message);
        }
        // Lookups run one after another and unreadable hits are kept, so the list has the order
        // and length of the service's answer.
        hits.push_back(model::MessageHit{wireText(hit.chat_id()), std::move(message)});
    }
    co_return Result<QList<model::MessageHit>>::success(std::move(hits));
}

// Both the encrypted form and the "e2j:" wrapping are tested before a request is built, so a
// refused text never reaches unaryCall.
QCoro::Task<Result<TranslationResult>> ChatOperations::translateText(QString text, QString targetLang)
{
    // Encrypted texts never leave the device for translation.
    if (isEncryptedText(text) || text.startsWith(QLatin1String("e2j:")))
        co_return Result<TranslationResult>::failure(
            Status::InvalidInput, QStringLiteral("an encrypted text is never translated"));
    wire::TranslateRequest request;
    request.set_text(toWireText(text));
    request.set_target_lang(toWireText(targetLang));
    request.set_source_lang(std::string());
    // The early refusal makes this function a coroutine, and a coroutine cannot hand back another
    // task as its own, so the mapped call is awaited and its Result passed on.
    co_return co_await mapped(unaryCall(m_core, &Chat::translate, std::move(request)), &translationFromWire);
}

QCoro::Task<Result<std::optional<model::LinkPreview>>> ChatOperations::unfurlLink(QString url)
{
    wire::UnfurlRequest request;
    request.set_url(toWireText(url));
    return mapped(unaryCall(m_core, &Chat::unfurlLink, std::move(request)), &linkPreviewFromWire);
}

QCoro::Task<Result<HistoryPage>> ChatOperations::getThread(QString chatId, QString rootMessageId)
{
    wire::GetThreadRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_root_message_id(toWireText(rootMessageId));
    // The start and size of the page are fixed, so a caller cannot ask for a further page: at most
    // one page of kThreadPageLimit messages is requested.
    request.set_before_seq(0);
    request.set_limit(kThreadPageLimit);
    return mapped(unaryCall(m_core, &Chat::getThread, std::move(request)), &pageFromWire);
}

QCoro::Task<Result<std::optional<DiscussionInfo>>> ChatOperations::getDiscussion(QString chatId, QString postId)
{
    wire::GetDiscussionRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_post_id(toWireText(postId));
    // An answer without a linked group is a success with an empty optional, not a failure.
    return mapped(unaryCall(m_core, &Chat::getDiscussion, std::move(request)), &discussionFromWire);
}

QCoro::Task<Result<QList<model::UserResult>>> ChatOperations::searchUsers(QString query)
{
    wire::SearchUsersRequest request;
    // Only the first sign is cut: "@anna" searches for "anna" and "@@anna" for "@anna". A lone "@"
    // becomes an empty query and is still sent.
    request.set_query(toWireText(query.startsWith(QLatin1Char('@')) ? query.mid(1) : query));
    return mapped(
        unaryCall(m_core, &Chat::searchUsers, std::move(request)),
        +[](const wire::SearchUsersResponse &response) { return mapAll(response.users(), &userFromWire); });
}

QCoro::Task<Result<QList<model::SuggestionPost>>> ChatOperations::listSuggestions(QString chatId)
{
    wire::ListSuggestionsRequest request;
    request.set_chat_id(toWireText(chatId));
    return mapped(
        unaryCall(m_core, &Chat::listSuggestions, std::move(request)),
        +[](const wire::SuggestionList &list) { return mapAll(list.suggestions(), &suggestionFromWire); });
}

QCoro::Task<VoidResult> ChatOperations::suggestPost(QString chatId, QString text)
{
    wire::SuggestPostRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_text(toWireText(text));
    return discarded(unaryCall(m_core, &Chat::suggestPost, std::move(request)));
}

// Approving and rejecting use the same request type, so only the client method named in the call
// tells them apart; the compiler would not notice a mix-up.
QCoro::Task<VoidResult> ChatOperations::approveSuggestion(QString chatId, QString suggestionId)
{
    wire::SuggestionActionRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_suggestion_id(toWireText(suggestionId));
    return discarded(unaryCall(m_core, &Chat::approveSuggestion, std::move(request)));
}

QCoro::Task<VoidResult> ChatOperations::rejectSuggestion(QString chatId, QString suggestionId)
{
    wire::SuggestionActionRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_suggestion_id(toWireText(suggestionId));
    return discarded(unaryCall(m_core, &Chat::rejectSuggestion, std::move(request)));
}

} // namespace services
