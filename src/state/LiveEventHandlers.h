/*
 * Declares the object that receives live events, one method per kind of event, and holds the
 * short-lived facts that have no place in a chat or message record. Those are who is typing, who
 * is online and what they are doing; the views read them through const references. The object is a
 * child of AppState and reaches the rest of the state through it.
 */
#pragma once

#include "models/Activity.h"
#include "models/Message.h"
#include "models/PollData.h"
#include "models/Reaction.h"
#include "util/Clock.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <vector>

#include <qcoro/qcorotask.h>

namespace state {

class AppState;

// What the live event stream changes in the state: new messages with their sound, unread count and desktop
// notification, and the small events (typing, drafts, reads, deletes, edits, reactions, polls, presence,
// activity, pins, membership), plus the catch-up after a reconnect.
class LiveEventHandlers : public QObject
{
    Q_OBJECT
public:
    // One person typing in a chat. The name is the identity here, so two people with the same name
    // in one chat share an entry.
    struct TypingEntry
    {
        QString name;
        QString action;
    };

    explicit LiveEventHandlers(AppState &app);

    // Takes the message by value, because it is moved into the shared record that the history
    // keeps.
    void ingestRemote(const QString &chatId, model::Message message);
    void onRemoteTyping(const QString &chatId, const QString &name, const QString &userId, const QString &action);
    void onRemoteDraft(const QString &chatId, const QString &text);
    void onRemoteReadReceipt(const QString &chatId, const QString &readerId, qint64 seq);
    void onRemoteDelete(const QString &chatId, const QString &messageId);
    void onRemoteModHide(const QString &chatId, const QString &messageId);
    void onRemoteEdit(const QString &chatId, const QString &messageId, const QString &text);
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
    // Gives write access to the switches. A change counts from the next event on, and nothing is
    // signalled from here.
    QHash<QString, bool> &notif() { return m_notif; }
    bool chatMuted(const QString &chatId) const;

    void clearSession();

    // Counted from the last typing event, not from the first.
    static constexpr int kTypingExpiryMs = 3000;

private:
    void osNotifyIncoming(const QString &chatId, const model::Message &message);
    // Called by the timer that onRemoteTyping() starts, never directly by an event.
    void expireTyping(const QString &chatId, const QString &name);

    // Also this object's parent, so the reference stays valid for its whole life.
    AppState &m_app;
    QHash<QString, std::vector<TypingEntry>> m_typing;
    QHash<QString, util::TimerHandle> m_typingTimers; // key: chat id + U+001F + name
    QSet<QString> m_online;
    QHash<QString, model::Activity> m_activities;
    // The starting values, which hold until somebody writes others through notif().
    QHash<QString, bool> m_notif{{QStringLiteral("private"), true}, {QStringLiteral("groups"), true},
        {QStringLiteral("channels"), false}, {QStringLiteral("preview"), true}, {QStringLiteral("inAppSound"), true}};
};

} // namespace state
