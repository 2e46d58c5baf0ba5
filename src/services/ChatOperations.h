#pragma once

#include "models/Activity.h"
#include "models/AttachData.h"
#include "models/Chat.h"
#include "models/CircleVideo.h"
#include "models/ForwardInfo.h"
#include "models/GifData.h"
#include "models/GroupResult.h"
#include "models/LinkPreview.h"
#include "models/MediaFile.h"
#include "models/Message.h"
#include "models/MessageHit.h"
#include "models/PollData.h"
#include "models/ReplyQuote.h"
#include "models/SuggestionPost.h"
#include "models/UserResult.h"
#include "models/VoiceData.h"
#include "services/ServiceResults.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace services {

struct ServiceCore;

// The optional parts of a sent message.
struct SendParts
{
    std::optional<model::AttachData> attach;
    std::optional<model::CircleVideo> circle;
    std::optional<model::ForwardInfo> forwarded; // accepted; the request has no field for it
    std::optional<model::GifData> gif;
    std::optional<QList<model::MediaFile>> media;
    bool photo = false;
    std::optional<model::PollData> poll;
    std::optional<model::ReplyQuote> reply;
    std::optional<QString> sticker;
    QString threadRootId;
    std::optional<model::VoiceData> voice;
};

// The everyday chat and message operations of the server client. Each is one call whose failure
// behaviour is fixed per operation: reads give nothing or an empty list, fire-and-forget writes log
// a line, message actions log and throw ServiceError, and a few pass the ServiceError on unlogged.
class ChatOperations
{
public:
    explicit ChatOperations(ServiceCore &core);
    virtual ~ChatOperations();

    // Reads with the bounded retry; the last failure is thrown as ServiceError.
    QCoro::Task<QList<model::Chat>> fetchChats();
    QCoro::Task<HistoryPage> fetchHistory(QString chatId, qint64 beforeSeq = 0, int limit = 0);

    // The server's copy of the sent message, or nothing when the send failed.
    QCoro::Task<std::optional<model::Message>> sendText(QString chatId, QString text, SendParts parts = {});

    // Fire-and-forget: a failure is logged.
    QCoro::Task<void> setDraft(QString chatId, QString draft);
    QCoro::Task<void> markRead(QString chatId, int count, qint64 upToSeq);
    QCoro::Task<void> markUnread(QString chatId, bool unread);
    QCoro::Task<void> sendTyping(QString chatId, QString action = {});

    // Silent: a failure is ignored, except a failed "ring" or "invite", which is thrown.
    QCoro::Task<void> setActivity(model::Activity activity);
    QCoro::Task<void> ring(QString chatId, QString kind, QString mode);

    // Message actions: a failure is logged and thrown.
    QCoro::Task<void> editMessage(QString chatId, QString messageId, QString text);
    QCoro::Task<void> deleteMessage(QString chatId, QString messageId);
    QCoro::Task<void> pinMessage(QString chatId, QString messageId);
    QCoro::Task<void> reactMessage(QString chatId, QString messageId, QString emoji);
    QCoro::Task<void> clearHistory(QString chatId);

    QCoro::Task<bool> forwardMessages(QString fromChatId, QStringList messageIds, QStringList toChatIds,
        bool hideCaptions = false, bool hideSender = false);
    // Whether the GIF is now a favourite; a failure is thrown.
    QCoro::Task<bool> toggleFavoriteGif(model::GifData gif);

    // Poll changes: the updated poll, or nothing (a failure is logged).
    QCoro::Task<std::optional<model::PollData>> votePoll(QString chatId, QString messageId, QStringList optionIds);
    QCoro::Task<std::optional<model::PollData>> addPollOption(QString chatId, QString messageId, QString text);
    QCoro::Task<std::optional<model::PollData>> closePoll(QString chatId, QString messageId);

    // Lookups that never fail towards the caller.
    QCoro::Task<std::optional<model::UserResult>> getUser(QString userId);
    QCoro::Task<QList<model::GifData>> listFavoriteGifs();
    QCoro::Task<QList<model::GroupResult>> searchGroups(QString query);
    QCoro::Task<QList<model::MessageHit>> searchMessages(QString query);
    // Nothing for an encrypted text; an unavailable translation (ok false) when the service is down.
    QCoro::Task<std::optional<TranslationResult>> translateText(QString text, QString targetLang);
    QCoro::Task<std::optional<model::LinkPreview>> unfurlLink(QString url);
    QCoro::Task<HistoryPage> getThread(QString chatId, QString rootMessageId);
    QCoro::Task<std::optional<DiscussionInfo>> getDiscussion(QString chatId, QString postId);

    // Failures reach the caller as ServiceError, unlogged.
    QCoro::Task<QList<model::UserResult>> searchUsers(QString query);
    QCoro::Task<QList<model::SuggestionPost>> listSuggestions(QString chatId);
    QCoro::Task<void> suggestPost(QString chatId, QString text);
    QCoro::Task<void> approveSuggestion(QString chatId, QString suggestionId);
    QCoro::Task<void> rejectSuggestion(QString chatId, QString suggestionId);

    static constexpr int kSearchMessagesLimit = 50;
    static constexpr int kThreadPageLimit = 50;

protected:
    // The plaintext this device opened earlier for an encrypted message, if it kept one. The client
    // answers from its cache of opened texts; without one every encrypted hit shows the placeholder.
    virtual QCoro::Task<std::optional<QString>> openedText(QString messageId, QString ciphertext);

    ServiceCore &m_core;
};

} // namespace services
