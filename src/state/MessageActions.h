#pragma once

#include "models/Chat.h"
#include "models/Message.h"
#include "state/HistoryMerge.h"
#include "util/Clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class MessageStore;
class HistoryState;
class ChatListState;
class OverlayState;
class StateContext;

// Actions on one message of a chat that change more than its row: the user's reaction (one per user,
// shown at once, taken back when the service refuses it) and deleting with the removal animation (the
// message stays in the list while its row fades out, then leaves it).
class MessageActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
public:
    MessageActions(StateContext &ctx, ChatStore &chats, MessageStore &msgs, HistoryState &history,
        ChatListState &chatList, OverlayState &overlays, QObject *parent = nullptr);

    // Toggles the user's reaction with the emoji on the message at that index of the chat's list: the same
    // emoji again takes it back, another one moves it. Closes the message menu.
    Q_INVOKABLE void addReaction(const QString &chatId, int msgIndex, const QString &emoji);

    // Deleting a message of the open chat: for everyone where the user may, else on this device only.
    Q_INVOKABLE void deleteMessage(int index) { deleteMessageAt(index, true); }
    Q_INVOKABLE void deleteMessageForMe(int index) { deleteMessageAt(index, false); }
    void deleteMessageAt(int index, bool forEveryone);
    // The message with this key (its id, or "idx:" and its index) is playing its removal.
    Q_INVOKABLE bool isSnapping(const QString &key) const { return m_snapping.contains(key); }
    const QSet<QString> &snappingKeys() const { return m_snapping; }
    bool canIDelete(const model::Message &message, const model::Chat &chat) const;
    void clearSession();

    static constexpr int kRemovalMs = 620;

signals:
    void snappingChanged();

private:
    QCoro::Task<> sendReaction(
        QString chatId, MessagePtr message, QString emoji, QList<model::Reaction> before, QList<model::Reaction> after);
    void finishDelete(const QString &chatId, const MessagePtr &message, const QString &key, bool allowed);

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageStore &m_msgs;
    HistoryState &m_history;
    ChatListState &m_chatList;
    OverlayState &m_overlays;
    QSet<QString> m_snapping;
    QList<util::TimerHandle> m_removals;
    quint64 m_generation = 0;
};

} // namespace state
