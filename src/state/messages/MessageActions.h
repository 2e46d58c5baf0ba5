#pragma once

#include "models/Chat.h"
#include "models/Message.h"
#include "state/stores/HistoryMerge.h"
#include "util/Clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class MessageStore;
class HistoryState;
class ChatListState;
class OverlayState;
class StateContext;

// Actions on messages of a chat that change more than one row: the user's reaction (one per user, shown at
// once, taken back when the service refuses it), deleting with the removal animation (the message stays in
// the list while its row fades out, then leaves it), and the multi-selection with its bar's copy and delete
// and the deletion of whole days. Selected and removed messages are known by their key (`messageKey`), so
// an older page inserted meanwhile never makes an action hit another message.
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
    // Whether the strip's emoji counts as the user's reaction on the message (U+FE0F ignored on both sides).
    static bool reactedWith(const model::Message &message, const QString &emoji);

    // Deleting a message of the open chat: for everyone where the user may, else on this device only.
    Q_INVOKABLE void deleteMessage(int index) { deleteMessageAt(index, true); }
    Q_INVOKABLE void deleteMessageForMe(int index) { deleteMessageAt(index, false); }
    void deleteMessageAt(int index, bool forEveryone);
    // The message with this key (its id, or "idx:" and its index) is playing its removal.
    Q_INVOKABLE bool isSnapping(const QString &key) const { return m_snapping.contains(key); }
    const QSet<QString> &snappingKeys() const { return m_snapping; }
    bool canIDelete(const model::Message &message, const model::Chat &chat) const;
    bool canDeleteOthersIn(const model::Chat &chat) const;
    // The message at that index of the open chat may be deleted for everyone.
    Q_INVOKABLE bool canIDeleteAt(int index) const;
    Q_INVOKABLE bool canDeleteOthersHere() const;

    // Selection of the open chat's messages; indexes are positions in its loaded list at the tap.
    Q_INVOKABLE void enterSelect(int index);
    Q_INVOKABLE void toggleSelect(int index);
    // "Выберите сообщения", or the count with its plural of "сообщение".
    Q_INVOKABLE QString selCountLabel() const;
    static QString selCountLabelFor(int n);
    Q_INVOKABLE QString countLabel(int n) const { return selCountLabelFor(n); }
    // The selected messages of the open chat, oldest first.
    MessageList selectedMessages() const;
    // The selection bar may offer deletion for everyone: some selected message may be deleted so.
    Q_INVOKABLE bool selectionDeletableForEveryone() const;
    Q_INVOKABLE void copySelected();
    Q_INVOKABLE void deleteSelected(bool forEveryone);
    // Deletes every message of the open chat whose day (`dayOfMessage`, one per loaded message in list order)
    // is among the days; closes the calendar.
    void deleteMessagesForDays(const QSet<QString> &days, const QStringList &dayOfMessage);
    // "<n> сообщение удалено" with the plural of the count.
    static QString deletedToast(int n);

    // Where copied texts go (the window's clipboard); nothing is copied until it is set.
    void setClipboard(std::function<void(const QString &)> put) { m_clipboard = std::move(put); }
    void copyText(const QString &text) const
    {
        if (m_clipboard)
            m_clipboard(text);
    }
    void clearSession();

    static constexpr int kRemovalMs = 620;

signals:
    void snappingChanged();
    // The calendar closes after a deletion of days.
    void daysDeleted();
    // The chat's pinned message was among those removed: its pin went with it.
    void pinDropped(const QString &chatId);

private:
    QCoro::Task<> sendReaction(
        QString chatId, MessagePtr message, QString emoji, QList<model::Reaction> before, QList<model::Reaction> after);
    void finishDelete(const QString &chatId, const MessagePtr &message, const QString &key, bool allowed);
    // Takes the messages out of the chat's list in one change; each is deleted on the service where allowed,
    // else hidden on this device. Returns how many left.
    int removeMessages(
        const QString &chatId, const std::function<bool(const model::Message &, size_t)> &pick, bool forEveryone);

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageStore &m_msgs;
    HistoryState &m_history;
    ChatListState &m_chatList;
    OverlayState &m_overlays;
    QSet<QString> m_snapping;
    std::function<void(const QString &)> m_clipboard;
    QList<util::TimerHandle> m_removals;
    quint64 m_generation = 0;
};

} // namespace state
