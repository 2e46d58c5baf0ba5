/*
 * Lets the state work against its ChatBackend interface while the calls run on a server session.
 * Arguments are taken by value because each operation is a coroutine: a reference could dangle
 * once the caller moves on, while a copy lives in the coroutine's frame. Most operations report
 * through Result or VoidResult, so the caller can tell failures apart; those that return a bool,
 * an optional text or nothing give up that detail.
 */
#pragma once

#include "state/StatePorts.h"

namespace services {
// A forward declaration is enough, since the class holds only a reference; the session's full
// header stays out of the files that include this one.
class ServerSession;
}

namespace app {

// The state's server operations over one server session: each answer is the session's Result, and a
// failure prints the line its operation's style prescribes.
class SessionBackend final : public state::ChatBackend
{
public:
    explicit SessionBackend(services::ServerSession &session);

    QCoro::Task<services::Result<std::vector<model::Chat>>> fetchChats() override;
    QCoro::Task<services::Result<state::HistoryPageResult>> fetchHistory(
        QString chatId, qint64 beforeSeq, int limit) override;
    QCoro::Task<services::Result<model::Message>> sendText(QString chatId, QString text,
        std::optional<model::ReplyQuote> reply, QString threadRootId, QString clientId) override;
    QCoro::Task<services::VoidResult> editMessage(QString chatId, QString messageId, QString text) override;
    QCoro::Task<services::VoidResult> deleteMessage(QString chatId, QString messageId) override;
    QCoro::Task<services::VoidResult> reactMessage(QString chatId, QString messageId, QString emoji) override;
    QCoro::Task<services::VoidResult> forwardMessages(
        QString fromChatId, QStringList messageIds, QStringList toChatIds, bool hideCaptions, bool hideSender) override;
    QCoro::Task<services::VoidResult> setDraft(QString chatId, QString text) override;
    QCoro::Task<services::VoidResult> sendTyping(QString chatId, QString action) override;
    // The count is 64 bits wide here but is passed on as an int.
    QCoro::Task<services::VoidResult> markRead(QString chatId, qint64 count, qint64 seq) override;
    QCoro::Task<services::VoidResult> markUnread(QString chatId, bool unread) override;
    QCoro::Task<services::VoidResult> setChatPrefs(QString chatId, bool archived, bool mute, bool pin) override;
    // Gives a text derived from the result, not a status to branch on.
    QCoro::Task<std::optional<QString>> removeMember(QString chatId, QString userId) override;
    // False stands for every kind of failure alike.
    QCoro::Task<bool> deleteOwnedGroup(QString chatId) override;
    QCoro::Task<services::Result<model::Chat>> createChat(QString userId) override;
    QCoro::Task<services::Result<model::UserResult>> getUser(QString userId) override;
    QCoro::Task<services::Result<model::Chat>> joinByInvite(QString tag) override;
    // Message actions.
    QCoro::Task<services::VoidResult> pinMessage(QString chatId, QString messageId) override;
    QCoro::Task<services::Result<std::vector<model::ChatMember>>> searchMembers(QString chatId, QString query) override;
    QCoro::Task<services::VoidResult> ring(QString chatId, QString kind, QString mode) override;
    QCoro::Task<services::Result<std::vector<model::UserResult>>> searchUsers(QString query) override;
    QCoro::Task<services::Result<std::vector<model::GroupResult>>> searchGroups(QString tag) override;
    QCoro::Task<services::Result<std::vector<model::MessageHit>>> searchMessages(QString query) override;
    QCoro::Task<services::Result<std::optional<model::LinkPreview>>> unfurlLink(QString url) override;
    QCoro::Task<> setMyUserId(QString userId) override;
    QCoro::Task<> publishE2eeKeys() override;
    QCoro::Task<> reconnect() override;

private:
    // Not owned. The session has to outlive this object and also any task still running, because
    // the awaited calls work inside it.
    services::ServerSession &m_session;
};

} // namespace app
