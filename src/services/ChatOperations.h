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
#include "services/result/Result.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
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
    // The message's own client id, kept when the same message is sent again (the service answers a repeat
    // with the message it has); empty: a new one.
    QString clientId;
};

// The everyday chat and message operations of one session. Each gives the Result of its one call
// (the two big reads retry transient failures on the session's clock); what a caller shows for a
// failure is chosen by FailureStyle. Once the session is gone every operation ends with
// Result::closed() and touches nothing of it.
class ChatOperations
{
public:
    explicit ChatOperations(std::weak_ptr<ServiceCore> core);

    QCoro::Task<Result<QList<model::Chat>>> fetchChats();
    // Encrypted texts of the page are opened through the session's opener.
    QCoro::Task<Result<HistoryPage>> fetchHistory(QString chatId, qint64 beforeSeq = 0, int limit = 0);
    // The server's copy of the sent message. A slow-mode or write-ban refusal is also told to the session's
    // callbacks.
    QCoro::Task<Result<model::Message>> sendText(QString chatId, QString text, SendParts parts = {});

    QCoro::Task<VoidResult> setDraft(QString chatId, QString draft);
    QCoro::Task<VoidResult> markRead(QString chatId, int count, qint64 upToSeq);
    QCoro::Task<VoidResult> markUnread(QString chatId, bool unread);
    QCoro::Task<VoidResult> sendTyping(QString chatId, QString action = {});
    QCoro::Task<VoidResult> setActivity(model::Activity activity);
    QCoro::Task<VoidResult> ring(QString chatId, QString kind, QString mode);

    QCoro::Task<VoidResult> editMessage(QString chatId, QString messageId, QString text);
    QCoro::Task<VoidResult> deleteMessage(QString chatId, QString messageId);
    QCoro::Task<VoidResult> pinMessage(QString chatId, QString messageId);
    QCoro::Task<VoidResult> reactMessage(QString chatId, QString messageId, QString emoji);
    QCoro::Task<VoidResult> clearHistory(QString chatId);
    QCoro::Task<VoidResult> forwardMessages(QString fromChatId, QStringList messageIds, QStringList toChatIds,
        bool hideCaptions = false, bool hideSender = false);
    // Whether the GIF is now a favourite.
    QCoro::Task<Result<bool>> toggleFavoriteGif(model::GifData gif);

    // The updated poll; nothing when the answer carries none.
    QCoro::Task<Result<std::optional<model::PollData>>> votePoll(
        QString chatId, QString messageId, QStringList optionIds);
    QCoro::Task<Result<std::optional<model::PollData>>> addPollOption(QString chatId, QString messageId, QString text);
    QCoro::Task<Result<std::optional<model::PollData>>> closePoll(QString chatId, QString messageId);

    QCoro::Task<Result<model::UserResult>> getUser(QString userId);
    QCoro::Task<Result<QList<model::GifData>>> listFavoriteGifs();
    QCoro::Task<Result<QList<model::GroupResult>>> searchGroups(QString query);
    // Encrypted hits show the text this device opened earlier, or the placeholder.
    QCoro::Task<Result<QList<model::MessageHit>>> searchMessages(QString query);
    // An encrypted or wrapped text is never sent: InvalidInput without a call.
    QCoro::Task<Result<TranslationResult>> translateText(QString text, QString targetLang);
    // Nothing when the answer has no title, description or image.
    QCoro::Task<Result<std::optional<model::LinkPreview>>> unfurlLink(QString url);
    QCoro::Task<Result<HistoryPage>> getThread(QString chatId, QString rootMessageId);
    // Nothing when no discussion group is linked.
    QCoro::Task<Result<std::optional<DiscussionInfo>>> getDiscussion(QString chatId, QString postId);

    // One leading "@" of the query is dropped.
    QCoro::Task<Result<QList<model::UserResult>>> searchUsers(QString query);
    QCoro::Task<Result<QList<model::SuggestionPost>>> listSuggestions(QString chatId);
    QCoro::Task<VoidResult> suggestPost(QString chatId, QString text);
    QCoro::Task<VoidResult> approveSuggestion(QString chatId, QString suggestionId);
    QCoro::Task<VoidResult> rejectSuggestion(QString chatId, QString suggestionId);

    static constexpr int kSearchMessagesLimit = 50;
    static constexpr int kThreadPageLimit = 50;

private:
    std::weak_ptr<ServiceCore> m_core;
};

} // namespace services
