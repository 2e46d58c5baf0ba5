#pragma once

#include "models/Chat.h"
#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "models/GroupResult.h"
#include "models/Json.h"
#include "models/LinkPreview.h"
#include "models/Message.h"
#include "models/MessageHit.h"
#include "models/ReplyQuote.h"
#include "models/UserResult.h"
#include "services/result/Result.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

// What the application state needs of the world outside it. The bootstrap plugs the server session, the
// offline store and the desktop services in; tests plug in the real ones over loopback or small stand-ins.
namespace state {

struct HistoryPageResult
{
    std::vector<model::Message> messages; // oldest first
    bool hasMore = false;
};

// The server operations the state calls. Every one completes on the window's loop with a Result; writes the
// callers fire and forget are still awaited by a logging wrapper, never dropped.
class ChatBackend
{
public:
    virtual ~ChatBackend() = default;

    virtual QCoro::Task<services::Result<std::vector<model::Chat>>> fetchChats() = 0;
    virtual QCoro::Task<services::Result<HistoryPageResult>> fetchHistory(QString chatId, qint64 beforeSeq, int limit)
        = 0;
    // The stored message; a failure or refusal is a failed result (slow mode and write bans are also reported
    // through the live events). `clientId` is the message's own (empty: a new one); sent again with the same
    // id, the service answers with the message it has.
    virtual QCoro::Task<services::Result<model::Message>> sendText(
        QString chatId, QString text, std::optional<model::ReplyQuote> reply, QString threadRootId, QString clientId)
        = 0;
    virtual QCoro::Task<services::VoidResult> editMessage(QString chatId, QString messageId, QString text) = 0;
    virtual QCoro::Task<services::VoidResult> deleteMessage(QString chatId, QString messageId) = 0;
    // Sets or takes back the user's reaction with this emoji.
    virtual QCoro::Task<services::VoidResult> reactMessage(QString chatId, QString messageId, QString emoji) = 0;
    virtual QCoro::Task<services::VoidResult> forwardMessages(
        QString fromChatId, QStringList messageIds, QStringList toChatIds, bool hideCaptions, bool hideSender)
        = 0;
    virtual QCoro::Task<services::VoidResult> setDraft(QString chatId, QString text) = 0;
    virtual QCoro::Task<services::VoidResult> sendTyping(QString chatId, QString action) = 0;
    virtual QCoro::Task<services::VoidResult> markRead(QString chatId, qint64 count, qint64 seq) = 0;
    virtual QCoro::Task<services::VoidResult> markUnread(QString chatId, bool unread) = 0;
    virtual QCoro::Task<services::VoidResult> setChatPrefs(QString chatId, bool archived, bool mute, bool pin) = 0;
    // Nothing on success, else the status word "owner" or "error".
    virtual QCoro::Task<std::optional<QString>> removeMember(QString chatId, QString userId) = 0;
    virtual QCoro::Task<bool> deleteOwnedGroup(QString chatId) = 0;
    virtual QCoro::Task<services::Result<model::Chat>> createChat(QString userId) = 0;
    virtual QCoro::Task<services::Result<model::UserResult>> getUser(QString userId) = 0;
    virtual QCoro::Task<services::Result<model::Chat>> joinByInvite(QString tag) = 0;
    virtual QCoro::Task<services::VoidResult> ring(QString chatId, QString kind, QString mode) = 0;
    // Directory and message search; a failure is a failed result.
    virtual QCoro::Task<services::Result<std::vector<model::UserResult>>> searchUsers(QString query) = 0;
    virtual QCoro::Task<services::Result<std::vector<model::GroupResult>>> searchGroups(QString tag) = 0;
    virtual QCoro::Task<services::Result<std::vector<model::MessageHit>>> searchMessages(QString query) = 0;
    // The service's preview card of an address; none when it has none.
    virtual QCoro::Task<services::Result<std::optional<model::LinkPreview>>> unfurlLink(QString url) = 0;

    virtual QCoro::Task<> setMyUserId(QString userId) = 0;
    virtual QCoro::Task<> publishE2eeKeys() = 0;
    // The live stream for the signed-in session: opened again unless it is already open for it.
    virtual QCoro::Task<> reconnect() = 0;

    // Message actions: pinning (an empty id unpins) and the member search behind mentions.
    virtual QCoro::Task<services::VoidResult> pinMessage(QString chatId, QString messageId)
    {
        Q_UNUSED(chatId);
        Q_UNUSED(messageId);
        co_return services::VoidResult::failure(services::Status::Internal, QStringLiteral("not wired"));
    }
    virtual QCoro::Task<services::Result<std::vector<model::ChatMember>>> searchMembers(QString chatId, QString query)
    {
        Q_UNUSED(chatId);
        Q_UNUSED(query);
        co_return services::Result<std::vector<model::ChatMember>>::failure(
            services::Status::Internal, QStringLiteral("not wired"));
    }
};

// Per-account snapshots of the chat list and of each chat's latest messages.
class SnapshotStore
{
public:
    virtual ~SnapshotStore() = default;
    virtual void use(QString userId) = 0;
    virtual QCoro::Task<> saveChats(std::vector<model::Json> chats) = 0;
    virtual QCoro::Task<std::optional<std::vector<model::Json>>> loadChats() = 0;
    // `messages` are the records as shown; the store decides the stored form (opened texts never go to disk).
    virtual QCoro::Task<> saveHistory(QString chatId, std::vector<model::Message> messages) = 0;
    virtual QCoro::Task<std::optional<std::vector<model::Json>>> loadHistory(QString chatId) = 0;
    virtual QCoro::Task<> clear() = 0;
    // The account's outbox (texts sent and not yet acknowledged), a small file read and written in place:
    // written before the call returns, so a process killed right after keeps it; `settleOutbox` ends once it
    // is on the disk for good. Without a store nothing is kept.
    virtual void writeOutbox(std::vector<model::Json> entries) { (void)entries; }
    virtual QCoro::Task<> settleOutbox() { co_return; }
    virtual std::vector<model::Json> readOutbox() { return {}; }
};

// Desktop notifications of incoming messages and calls; withdrawn when their chat is opened.
class Notifier
{
public:
    virtual ~Notifier() = default;
    virtual void show(const QString &title, const QString &body, const QString &chatId, const QString &channel) = 0;
    virtual void cancel(const QString &chatId) = 0;
};

// The one-shot sounds of the state.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void send() = 0;
    virtual void incoming() = 0;
    virtual void startIncomingRing() = 0;
    virtual void stopIncomingRing() = 0;
};

// The secondary windows the state opens (incoming call, call window, mini and full chat).
class WindowControllers
{
public:
    virtual ~WindowControllers() = default;
    // True when a window shows the ring.
    virtual bool presentIncoming(const QString &chatId, const QString &name, const QString &mode) = 0;
    virtual void closeIncoming() = 0;
    virtual void focusCall() = 0;
};

// What the state knows of the signed-in account (the session controller provides it).
class AccountInfo
{
public:
    virtual ~AccountInfo() = default;
    virtual bool signedIn() const = 0;
    virtual QString userId() const = 0; // "" when signed out
    virtual QString userName() const = 0; // display name
    virtual qint64 writeUntilMs() const = 0;
    // The own public handle and further usernames (bare), for handle lookups.
    virtual QString username() const { return {}; }
    virtual QStringList usernames() const { return {}; }
};

} // namespace state
