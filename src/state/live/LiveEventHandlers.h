#pragma once

#include "models/Activity.h"
#include "models/Message.h"
#include "models/PollData.h"
#include "models/Reaction.h"
#include "util/Clock.h"
#include "util/TextHash.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <vector>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class HistoryState;
class ChatListState;
class ComposerState;
class CallSignals;
class NavigationState;
class StateContext;

// What the live event stream changes in the state: new messages with their sound, unread count and desktop
// notification, and the small events (typing, drafts, reads, deletes, edits, reactions, polls, presence,
// activity, pins, membership), plus the catch-up after a reconnect.
class LiveEventHandlers : public QObject
{
    Q_OBJECT
public:
    struct TypingEntry
    {
        QString name;
        QString action;
    };

    LiveEventHandlers(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
        ComposerState &composer, CallSignals &calls, NavigationState &nav, QObject *parent = nullptr);

    void ingestRemote(const QString &chatId, model::Message message);
    void onRemoteTyping(const QString &chatId, const QString &name, const QString &userId, const QString &action);
    void onRemoteDraft(const QString &chatId, const QString &text);
    void onRemoteReadReceipt(const QString &chatId, const QString &readerId, qint64 seq);
    void onRemoteDelete(const QString &chatId, const QString &messageId);
    void onRemoteModHide(const QString &chatId, const QString &messageId);
    // `opened`: the text came out of an envelope, the only text read as an inner payload.
    void onRemoteEdit(const QString &chatId, const QString &messageId, const QString &text, bool opened = false);
    void onRemoteReact(const QString &chatId, const QString &messageId, const std::vector<model::Reaction> &reactions,
        const QString &rosterText);
    void onRemotePoll(const QString &chatId, const QString &messageId, const model::PollData &poll);
    void onRemotePresence(const QString &userId, bool online);
    void onRemoteActivity(const QString &userId, const model::Activity &activity);
    void onRemotePinned(const QString &chatId, const QString &messageId);
    void onRemoteModeration(const QString &chatId, const QString &targetUserId, const QString &action);
    QCoro::Task<> resyncAfterReconnect();
    void openChatFromPush(const QString &chatId);
    void onSlowmodeRejected(int seconds);
    void onWriteBanned();

    const QHash<QString, std::vector<TypingEntry>> &typingByChat() const { return m_typing; }
    const QSet<QString> &onlineUsers() const { return m_online; }
    const QHash<QString, model::Activity> &activities() const { return m_activities; }
    bool notificationsEnabled() const;
    bool notifPreview() const;
    QHash<util::TextKey, bool> &notif() { return m_notif; }
    bool chatMuted(const QString &chatId) const;

    void clearSession();

    static constexpr int kTypingExpiryMs = 3000;

signals:
    // A message of the chat came in (or an own one came back from the stream).
    void messageArrived(const QString &chatId);
    // Who is typing in the chat changed.
    void typingChanged(const QString &chatId);
    void draftChanged(const QString &chatId);
    // The peer's read mark of the chat moved.
    void readMarkChanged(const QString &chatId);
    // A loaded message changed in place or went (edit, delete, reactions, poll).
    void messageChanged(const QString &chatId, const QString &messageId);
    void presenceChanged(const QString &userId);
    void activityChanged(const QString &userId);
    void pinnedChanged(const QString &chatId);
    // The user was removed from the chat, or the chat was deleted or joined.
    void membershipChanged(const QString &chatId);
    // The open chat's history was brought up to date after a reconnect.
    void historyCaughtUp(const QString &chatId);

private:
    void osNotifyIncoming(const QString &chatId, const model::Message &message);
    // The service's chat list, once for a burst of changes that only it can tell the rows of.
    void askServiceForChats();
    void expireTyping(const QString &chatId, const QString &name);
    // Every presence dot off: the users' own and their direct chats'.
    void forgetPresence();

    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    ChatListState &m_chatList;
    ComposerState &m_composer;
    CallSignals &m_calls;
    NavigationState &m_nav;
    QHash<QString, std::vector<TypingEntry>> m_typing;
    QHash<QString, util::TimerHandle> m_typingTimers; // key: chat id + U+001F + name
    bool m_askingForChats = false;
    bool m_askAgain = false;
    QSet<QString> m_online;
    QHash<QString, model::Activity> m_activities;
    QHash<util::TextKey, bool> m_notif{{QStringLiteral("private"), true}, {QStringLiteral("groups"), true},
        {QStringLiteral("channels"), false}, {QStringLiteral("preview"), true}, {QStringLiteral("inAppSound"), true}};
};

} // namespace state
