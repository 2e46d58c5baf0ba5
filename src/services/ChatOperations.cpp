#include "services/ChatOperations.h"

#include "crypto/E2eeInner.h"
#include "services/ServiceCore.h"
#include "services/WireMapping.h"

#include <QDebug>

namespace services {

namespace {

model::UserResult userFromWire(const wire::UserResult &u)
{
    model::UserResult user;
    user.id = wireText(u.id());
    user.name = wireText(u.name());
    user.avatar = wireText(u.avatar());
    user.initials = wireText(u.initials());
    user.username = wireText(u.username());
    user.bio = wireText(u.bio());
    user.avatarUrl = wireText(u.avatar_url());
    user.bannerUrl = wireText(u.banner_url());
    user.collectible = u.collectible();
    user.banner = wireText(u.banner());
    user.verified = u.verified();
    user.usernames.reserve(u.usernames_size());
    for (const std::string &name : u.usernames())
        user.usernames.push_back(wireText(name));
    user.emojiStatus = wireText(u.emoji_status());
    user.profileMusic = wireText(u.profile_music());
    return user;
}

HistoryPage pageFromWire(const wire::MessageList &list)
{
    HistoryPage page;
    page.messages.reserve(std::size_t(list.messages_size()));
    for (const wire::Message &m : list.messages())
        page.messages.push_back(messageFromWire(m));
    page.hasMore = list.has_more();
    return page;
}

// Slow mode refusals name the wait as "slowmode:<seconds>"; anything unreadable counts as 0.
int slowmodeSeconds(const QString &message)
{
    bool ok = false;
    const int seconds = message.mid(9).trimmed().toInt(&ok);
    return ok ? seconds : 0;
}

} // namespace

ChatOperations::ChatOperations(ServiceCore &core)
    : m_core(core)
{ }

ChatOperations::~ChatOperations() = default;

QCoro::Task<QList<model::Chat>> ChatOperations::fetchChats()
{
    gen::ChatServiceClient *client = m_core.chat.get();
    const gen::Reply<wire::ChatList> reply
        = co_await ServiceCore::retry<wire::ChatList>([client] { return client->getChats(wire::Empty()); });
    throwIfFailed(reply);
    QList<model::Chat> chats;
    chats.reserve(reply.value.chats_size());
    for (const wire::Chat &chat : reply.value.chats())
        chats.push_back(chatFromWire(chat));
    co_return chats;
}

QCoro::Task<HistoryPage> ChatOperations::fetchHistory(QString chatId, qint64 beforeSeq, int limit)
{
    wire::HistoryRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_before_seq(beforeSeq);
    request.set_limit(limit);
    // g++ 12 may destroy the retried callable twice: it captures plain pointers only. The request
    // lives in this frame, which outlives the retry.
    gen::ChatServiceClient *client = m_core.chat.get();
    const wire::HistoryRequest *pending = &request;
    const gen::Reply<wire::MessageList> reply
        = co_await ServiceCore::retry<wire::MessageList>([client, pending] { return client->getHistory(*pending); });
    throwIfFailed(reply);
    HistoryPage page = pageFromWire(reply.value);
    if (m_core.decryptList)
        co_await m_core.decryptList(&page.messages);
    co_return page;
}

QCoro::Task<std::optional<model::Message>> ChatOperations::sendText(QString chatId, QString text, SendParts parts)
{
    wire::SendRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_text(toWireText(text));
    request.set_client_id(toWireText(m_core.clientId));
    request.set_sticker(toWireText(parts.sticker.value_or(QString())));
    request.set_photo(parts.photo);
    request.set_thread_root_id(toWireText(parts.threadRootId));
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
    if (parts.media) {
        request.mutable_media()->Reserve(int(parts.media->size()));
        for (const model::MediaFile &file : *parts.media)
            *request.add_media() = mediaToWire(file);
    }

    const gen::Reply<wire::Message> reply = co_await m_core.chat->sendMessage(std::move(request));
    if (reply.ok())
        co_return messageFromWire(reply.value);

    if (reply.code() == grpc::StatusCode::UNAVAILABLE) {
        QString line = QStringLiteral("[TalvikService] sendText failed (offline?): ")
            + ServiceError::fromStatus(reply.status).text();
        qInfo().noquote() << line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        co_return std::nullopt;
    }
    const QString message = QString::fromStdString(reply.status.error_message());
    if (reply.code() == grpc::StatusCode::RESOURCE_EXHAUSTED && message.startsWith(QLatin1String("slowmode:"))) {
        if (m_core.callbacks.onSlowmode)
            m_core.callbacks.onSlowmode(chatId, slowmodeSeconds(message));
    }
    if (reply.code() == grpc::StatusCode::PERMISSION_DENIED && message.contains(QStringLiteral("писать пока нельзя"))) {
        if (m_core.callbacks.onWriteBanned)
            m_core.callbacks.onWriteBanned();
    }
    ServiceCore::logFail(QStringLiteral("sendText"), reply.status);
    co_return std::nullopt;
}

QCoro::Task<void> ChatOperations::setDraft(QString chatId, QString draft)
{
    wire::SetDraftRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_draft(toWireText(draft));
    request.set_client_id(toWireText(m_core.clientId));
    const auto reply = co_await m_core.chat->setDraft(std::move(request));
    logIfFailed("setDraft", reply);
}

QCoro::Task<void> ChatOperations::markRead(QString chatId, int count, qint64 upToSeq)
{
    wire::MarkReadRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_count(count);
    request.set_up_to_seq(upToSeq);
    const auto reply = co_await m_core.chat->markRead(std::move(request));
    logIfFailed("markRead", reply);
}

QCoro::Task<void> ChatOperations::markUnread(QString chatId, bool unread)
{
    wire::MarkUnreadRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_unread(unread);
    const auto reply = co_await m_core.chat->markUnread(std::move(request));
    logIfFailed("markUnread", reply);
}

QCoro::Task<void> ChatOperations::sendTyping(QString chatId, QString action)
{
    wire::TypingRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_client_id(toWireText(m_core.clientId));
    request.set_action(toWireText(action));
    const auto reply = co_await m_core.chat->sendTyping(std::move(request));
    logIfFailed("sendTyping", reply);
}

QCoro::Task<void> ChatOperations::setActivity(model::Activity activity)
{
    wire::SetActivityRequest request;
    *request.mutable_activity() = activityToWire(activity);
    co_await m_core.chat->setActivity(std::move(request)); // the next report corrects a lost one
}

QCoro::Task<void> ChatOperations::ring(QString chatId, QString kind, QString mode)
{
    wire::RingRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_kind(toWireText(kind));
    request.set_mode(toWireText(mode));
    request.set_client_id(toWireText(m_core.clientId));
    const gen::Reply<wire::Empty> reply = co_await m_core.chat->ring(std::move(request));
    // Only the caller starting a call needs to know the ring never left; the other signals are best effort.
    if (kind == QLatin1String("ring") || kind == QLatin1String("invite"))
        throwIfFailed(reply);
}

QCoro::Task<void> ChatOperations::editMessage(QString chatId, QString messageId, QString text)
{
    wire::EditMessageRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_text(toWireText(text));
    request.set_client_id(toWireText(m_core.clientId));
    const auto reply = co_await m_core.chat->editMessage(std::move(request));
    logAndThrow("editMessage", reply);
}

QCoro::Task<void> ChatOperations::deleteMessage(QString chatId, QString messageId)
{
    wire::DeleteMessageRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_client_id(toWireText(m_core.clientId));
    const auto reply = co_await m_core.chat->deleteMessage(std::move(request));
    logAndThrow("deleteMessage", reply);
}

QCoro::Task<void> ChatOperations::pinMessage(QString chatId, QString messageId)
{
    wire::PinMessageRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_client_id(toWireText(m_core.clientId));
    const auto reply = co_await m_core.chat->pinMessage(std::move(request));
    logAndThrow("pinMessage", reply);
}

QCoro::Task<void> ChatOperations::reactMessage(QString chatId, QString messageId, QString emoji)
{
    wire::ReactMessageRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_emoji(toWireText(emoji));
    request.set_client_id(toWireText(m_core.clientId));
    const auto reply = co_await m_core.chat->reactMessage(std::move(request));
    logAndThrow("reactMessage", reply);
}

QCoro::Task<void> ChatOperations::clearHistory(QString chatId)
{
    wire::ClearHistoryRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_client_id(toWireText(m_core.clientId));
    const auto reply = co_await m_core.chat->clearHistory(std::move(request));
    logAndThrow("clearHistory", reply);
}

QCoro::Task<bool> ChatOperations::forwardMessages(
    QString fromChatId, QStringList messageIds, QStringList toChatIds, bool hideCaptions, bool hideSender)
{
    wire::ForwardRequest request;
    request.set_from_chat_id(toWireText(fromChatId));
    addTexts(request.mutable_message_ids(), messageIds);
    addTexts(request.mutable_to_chat_ids(), toChatIds);
    request.set_hide_sender(hideSender);
    request.set_hide_captions(hideCaptions);
    const gen::Reply<wire::Empty> reply = co_await m_core.chat->forwardMessages(std::move(request));
    co_return reply.ok();
}

QCoro::Task<bool> ChatOperations::toggleFavoriteGif(model::GifData gif)
{
    wire::ToggleFavoriteGifRequest request;
    wire::GifData *g = request.mutable_gif();
    g->set_id(toWireText(gif.id));
    g->set_url(toWireText(gif.url));
    g->set_preview_url(toWireText(gif.previewUrl));
    g->set_width(int(gif.width));
    g->set_height(int(gif.height));
    g->set_title(toWireText(gif.title));
    const gen::Reply<wire::ToggleFavoriteGifResponse> reply
        = co_await m_core.chat->toggleFavoriteGif(std::move(request));
    throwIfFailed(reply);
    co_return reply.value.favorited();
}

namespace {

std::optional<model::PollData> pollResult(const char *operation, const gen::Reply<wire::PollUpdate> &reply)
{
    if (!reply.ok()) {
        ServiceCore::logFail(QLatin1String(operation), reply.status);
        return std::nullopt;
    }
    if (!reply.value.has_poll())
        return std::nullopt;
    return pollFromWire(reply.value.poll());
}

} // namespace

QCoro::Task<std::optional<model::PollData>> ChatOperations::votePoll(
    QString chatId, QString messageId, QStringList optionIds)
{
    wire::VotePollRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    addTexts(request.mutable_option_ids(), optionIds);
    request.set_client_id(toWireText(m_core.clientId));
    const auto reply = co_await m_core.chat->votePoll(std::move(request));
    co_return pollResult("votePoll", reply);
}

QCoro::Task<std::optional<model::PollData>> ChatOperations::addPollOption(
    QString chatId, QString messageId, QString text)
{
    wire::AddPollOptionRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_text(toWireText(text));
    request.set_client_id(toWireText(m_core.clientId));
    const auto reply = co_await m_core.chat->addPollOption(std::move(request));
    co_return pollResult("addPollOption", reply);
}

QCoro::Task<std::optional<model::PollData>> ChatOperations::closePoll(QString chatId, QString messageId)
{
    wire::ClosePollRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_message_id(toWireText(messageId));
    request.set_client_id(toWireText(m_core.clientId));
    const auto reply = co_await m_core.chat->closePoll(std::move(request));
    co_return pollResult("closePoll", reply);
}

QCoro::Task<std::optional<model::UserResult>> ChatOperations::getUser(QString userId)
{
    wire::GetUserRequest request;
    request.set_user_id(toWireText(userId));
    const gen::Reply<wire::UserResult> reply = co_await m_core.chat->getUser(std::move(request));
    if (!reply.ok())
        co_return std::nullopt;
    co_return userFromWire(reply.value);
}

QCoro::Task<QList<model::GifData>> ChatOperations::listFavoriteGifs()
{
    const gen::Reply<wire::FavoriteGifList> reply = co_await m_core.chat->listFavoriteGifs(wire::Empty());
    QList<model::GifData> gifs;
    if (!reply.ok())
        co_return gifs;
    gifs.reserve(reply.value.gifs_size());
    for (const wire::GifData &gif : reply.value.gifs())
        gifs.push_back(gifFromWire(gif));
    co_return gifs;
}

QCoro::Task<QList<model::GroupResult>> ChatOperations::searchGroups(QString query)
{
    wire::SearchGroupsRequest request;
    request.set_query(toWireText(query));
    const gen::Reply<wire::SearchGroupsResponse> reply = co_await m_core.chat->searchGroups(std::move(request));
    QList<model::GroupResult> groups;
    if (!reply.ok())
        co_return groups;
    groups.reserve(reply.value.groups_size());
    for (const wire::GroupResult &g : reply.value.groups()) {
        groups.push_back(model::GroupResult{wireText(g.id()), wireText(g.name()), wireText(g.username()),
            wireText(g.av()), wireText(g.txt()), wireText(g.avatar_url()), g.members(), g.channel()});
    }
    co_return groups;
}

QCoro::Task<QList<model::MessageHit>> ChatOperations::searchMessages(QString query)
{
    wire::SearchMessagesRequest request;
    request.set_query(toWireText(query));
    request.set_limit(kSearchMessagesLimit);
    const gen::Reply<wire::SearchMessagesResponse> reply = co_await m_core.chat->searchMessages(std::move(request));
    QList<model::MessageHit> hits;
    if (!reply.ok())
        co_return hits;
    hits.reserve(reply.value.hits_size());
    for (const wire::MessageHit &hit : reply.value.hits()) {
        model::Message message = messageFromWire(hit.message());
        if (message.text && isEncryptedText(*message.text)) {
            const std::optional<QString> opened = co_await openedText(message.id.value_or(QString()), *message.text);
            const QString plain = opened.value_or(encryptedPlaceholder());
            if (plain.startsWith(QStringLiteral("🔒")) || plain == encryptedPlaceholder())
                message.text = encryptedPlaceholder();
            else
                crypto::E2eeInner::decode(plain).applyTo(message);
        }
        hits.push_back(model::MessageHit{wireText(hit.chat_id()), std::move(message)});
    }
    co_return hits;
}

QCoro::Task<std::optional<TranslationResult>> ChatOperations::translateText(QString text, QString targetLang)
{
    // Encrypted texts never leave the device for translation.
    if (isEncryptedText(text) || text.startsWith(QLatin1String("e2j:")))
        co_return std::nullopt;
    wire::TranslateRequest request;
    request.set_text(toWireText(text));
    request.set_target_lang(toWireText(targetLang));
    request.set_source_lang(std::string());
    const gen::Reply<wire::TranslateResponse> reply = co_await m_core.chat->translate(std::move(request));
    if (reply.ok())
        co_return TranslationResult{
            wireText(reply.value.translated_text()), wireText(reply.value.detected_source_lang()), true};
    if (reply.code() == grpc::StatusCode::UNAVAILABLE)
        co_return TranslationResult{};
    co_return std::nullopt;
}

QCoro::Task<std::optional<model::LinkPreview>> ChatOperations::unfurlLink(QString url)
{
    wire::UnfurlRequest request;
    request.set_url(toWireText(url));
    const gen::Reply<wire::LinkPreview> reply = co_await m_core.chat->unfurlLink(std::move(request));
    if (!reply.ok())
        co_return std::nullopt;
    const wire::LinkPreview &p = reply.value;
    if (p.title().empty() && p.description().empty() && p.image_url().empty())
        co_return std::nullopt;
    model::LinkPreview preview;
    preview.url = wireText(p.url());
    preview.title = wireText(p.title());
    preview.description = wireText(p.description());
    preview.imageUrl = wireText(p.image_url());
    preview.siteName = wireText(p.site_name());
    preview.kind = p.kind().empty() ? QStringLiteral("web") : wireText(p.kind());
    preview.slug = wireText(p.slug());
    co_return preview;
}

QCoro::Task<HistoryPage> ChatOperations::getThread(QString chatId, QString rootMessageId)
{
    wire::GetThreadRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_root_message_id(toWireText(rootMessageId));
    request.set_before_seq(0);
    request.set_limit(kThreadPageLimit);
    const gen::Reply<wire::MessageList> reply = co_await m_core.chat->getThread(std::move(request));
    if (!reply.ok())
        co_return HistoryPage{};
    co_return pageFromWire(reply.value);
}

QCoro::Task<std::optional<DiscussionInfo>> ChatOperations::getDiscussion(QString chatId, QString postId)
{
    wire::GetDiscussionRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_post_id(toWireText(postId));
    const gen::Reply<wire::DiscussionInfo> reply = co_await m_core.chat->getDiscussion(std::move(request));
    if (!reply.ok() || reply.value.group_id().empty())
        co_return std::nullopt;
    DiscussionInfo info;
    info.groupId = wireText(reply.value.group_id());
    info.rootMessageId = wireText(reply.value.root_message_id());
    info.commentCount = reply.value.comment_count();
    for (const std::string &avatar : reply.value.recent_avatars())
        info.recentAvatars.push_back(wireText(avatar));
    co_return info;
}

QCoro::Task<QList<model::UserResult>> ChatOperations::searchUsers(QString query)
{
    wire::SearchUsersRequest request;
    request.set_query(toWireText(query.startsWith(QLatin1Char('@')) ? query.mid(1) : query));
    const gen::Reply<wire::SearchUsersResponse> reply = co_await m_core.chat->searchUsers(std::move(request));
    throwIfFailed(reply);
    QList<model::UserResult> users;
    users.reserve(reply.value.users_size());
    for (const wire::UserResult &u : reply.value.users())
        users.push_back(userFromWire(u));
    co_return users;
}

QCoro::Task<QList<model::SuggestionPost>> ChatOperations::listSuggestions(QString chatId)
{
    wire::ListSuggestionsRequest request;
    request.set_chat_id(toWireText(chatId));
    const gen::Reply<wire::SuggestionList> reply = co_await m_core.chat->listSuggestions(std::move(request));
    throwIfFailed(reply);
    QList<model::SuggestionPost> posts;
    posts.reserve(reply.value.suggestions_size());
    for (const wire::SuggestionPost &s : reply.value.suggestions())
        posts.push_back(model::SuggestionPost{wireText(s.id()), wireText(s.author_name()), wireText(s.text())});
    co_return posts;
}

QCoro::Task<void> ChatOperations::suggestPost(QString chatId, QString text)
{
    wire::SuggestPostRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_text(toWireText(text));
    const auto reply = co_await m_core.chat->suggestPost(std::move(request));
    throwIfFailed(reply);
}

QCoro::Task<void> ChatOperations::approveSuggestion(QString chatId, QString suggestionId)
{
    wire::SuggestionActionRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_suggestion_id(toWireText(suggestionId));
    const auto reply = co_await m_core.chat->approveSuggestion(std::move(request));
    throwIfFailed(reply);
}

QCoro::Task<void> ChatOperations::rejectSuggestion(QString chatId, QString suggestionId)
{
    wire::SuggestionActionRequest request;
    request.set_chat_id(toWireText(chatId));
    request.set_suggestion_id(toWireText(suggestionId));
    const auto reply = co_await m_core.chat->rejectSuggestion(std::move(request));
    throwIfFailed(reply);
}

QCoro::Task<std::optional<QString>> ChatOperations::openedText(QString messageId, QString ciphertext)
{
    Q_UNUSED(messageId);
    Q_UNUSED(ciphertext);
    co_return std::nullopt;
}

} // namespace services
