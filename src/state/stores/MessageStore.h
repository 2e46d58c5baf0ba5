#pragma once

#include "state/stores/HistoryMerge.h"
#include "state/stores/MessageIdIndex.h"
#include "state/stores/MessageListModel.h"

#include "util/TextHash.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

namespace state {

class ChatStore;
class StateContext;

// The loaded messages of every chat as shared records with an id index, the open chat's list model, the
// merge of service pages into what is loaded, the messages hidden on this device and the reactions still on
// their way to the service. Loading them is the history topic's.
class MessageStore : public QObject
{
    Q_OBJECT
public:
    MessageStore(StateContext &ctx, ChatStore &chats, QObject *parent = nullptr);

    MessageListModel *model() { return &m_model; }
    const MessageList *list(const QString &chatId) const;
    void setList(const QString &chatId, MessageList list);
    void append(const QString &chatId, MessagePtr message);
    // Removes one message by id; false when it is not loaded.
    bool removeMessage(const QString &chatId, const QString &messageId);
    bool removeRecord(const QString &chatId, const model::Message *record);
    MessagePtr findById(const QString &chatId, const QString &messageId) const;
    // Whether a message with this id, or this channel post copy, is loaded (no scan of the history).
    bool containsId(const QString &chatId, const QString &messageId) const;
    bool containsPost(const QString &chatId, const QString &postChatId, const QString &postId) const;
    // Tells the open list that a record changed in place (`roles`: what changed; none: all of it).
    void refresh(const QString &chatId, const model::Message *message, const QList<int> &roles = {});
    // Drops the chat's messages.
    void forget(const QString &chatId);
    QStringList chatIds() const { return {m_msgs.keyBegin(), m_msgs.keyEnd()}; }
    // Shows the open chat's list in the model.
    void showActive();

    // A long history is held as a window: older pages go in front, and once the rows shown pass a bound the
    // newest of them are given back. The chat's newest messages stay at the list's end all the same (the
    // tail, not shown), so whoever reads the newest message finds it there; between the window and the tail
    // is a gap that newer pages fill. The window rows are the list's first rows, as the model's.
    bool hasGap(const QString &chatId) const { return m_tails.contains(chatId); }
    // How many of the list's first records the model shows.
    size_t shownCount(const QString &chatId) const;
    // The seq the tail starts at: a newer page that reaches it closes the gap.
    qint64 tailFromSeq(const QString &chatId) const;
    // Gives back the shown rows past `maxShown`, the chat's newest `keepTail` records kept as the tail;
    // false when nothing was given back.
    bool trimWindow(const QString &chatId, size_t maxShown, size_t keepTail);
    // Gives back the oldest shown rows past `maxShown` (newer pages came in); false when nothing went.
    bool trimWindowFront(const QString &chatId, size_t maxShown);
    // A newer page after the window, in page order: the messages not loaded yet that lie between the two go
    // in; `closes` joins the window and the tail.
    void appendNewer(const QString &chatId, const MessageList &page, bool closes);
    // The window given up for the tail: the list is the chat's newest messages again, shown afresh.
    void dropWindow(const QString &chatId);

    // Records of a page; the saved-messages chat's are all the user's own.
    static MessageList fromRecords(std::vector<model::Message> records, bool markOut);
    MessageList mergePage(
        const QString &chatId, const MessageList &page, std::vector<MessagePtr> *changed = nullptr) const;
    // Merges a first page into the chat's list; rows whose record the page changed in place are redrawn.
    void takePage(const QString &chatId, const MessageList &page);
    // Of an older page, the messages neither loaded yet (by id or post key) nor hidden on this device, in page
    // order; the index learns them.
    MessageList keepNewOlder(const QString &chatId, const MessageList &page);
    // Puts an older page in front of what is loaded; false when nothing of it was new.
    bool prependOlder(const QString &chatId, const MessageList &page);

    // Quotes of a deleted or hidden message say so instead of its text.
    void redactQuotesOf(const QString &chatId, const QString &msgId);
    // The same for many at once, in one walk of the history.
    void redactQuotesOf(const QString &chatId, const QSet<QString> &msgIds);

    // Hidden messages.
    bool isHiddenMsg(const QString &chatId, const QString &msgId) const;
    // True when the message was not hidden yet.
    bool hideMsg(const QString &chatId, const QString &msgId);
    // Hides many and saves the set once; how many were not hidden yet.
    int hideMsgs(const QString &chatId, const QStringList &msgIds);
    const QSet<QString> &hiddenMsgs() const { return m_hidden; }
    MessageList withoutHiddenOf(const QString &chatId, const MessageList &list) const;

    // The user's reaction on this message is on its way to the service: a history page asked for earlier
    // must not take it back on screen.
    void beginReaction(const QString &chatId, const QString &messageId);
    void endReaction(const QString &chatId, const QString &messageId);
    bool reactionInFlight(const QString &chatId, const QString &messageId) const;

    // The chats whose loaded messages changed since the last call, and those are forgotten; `all` is set when
    // any chat may have changed (after a clear). For a reader that keeps something per chat.
    QSet<util::TextKey> takeChangedChats(bool *all);

signals:
    // The chat's window was given up for its newest messages.
    void windowDropped(const QString &chatId);

public:
    // Reads the account's hidden messages.
    void restore();
    void clear();

private:
    // Ids and post keys of a chat's loaded messages, kept beside the list so lookups and older pages cost
    // what the page costs, not what the history costs. Rebuilt after changes it cannot follow.
    struct IdIndex
    {
        MessageIdIndex byId;
        QSet<QString> posts;
        bool valid = false;
    };
    IdIndex &indexFor(const QString &chatId) const;
    void invalidate(const QString &chatId) { m_index.remove(chatId); }
    void indexAdd(const QString &chatId, const MessagePtr &message);
    // Of a page, the messages neither loaded yet (by id or post key) nor hidden, in page order, appended to
    // `kept`; the index learns them.
    void collectNew(const QString &chatId, const MessageList &page, std::vector<MessagePtr> &kept);
    bool isActive(const QString &chatId) const;
    // The list's records in [from, to) go, and the index forgets them.
    void eraseRecords(const QString &chatId, MessageList &list, size_t from, size_t to);

    struct Tail
    {
        size_t count = 0; // the list's last records, not shown
        qint64 fromSeq = 0;
    };

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageListModel m_model;
    QHash<util::TextKey, MessageList> m_msgs;
    QHash<util::TextKey, Tail> m_tails; // chats with a gap between the window and the newest
    mutable QHash<util::TextKey, IdIndex> m_index;
    QSet<QString> m_hidden;
    QHash<QString, int> m_reacting; // "<chat>/<message id>" → calls out
    QSet<util::TextKey> m_changed;
    bool m_changedAll = true;
    std::vector<MessagePtr> m_olderKept; // an older page's new messages on their way in; empty between calls
    std::vector<size_t> m_olderHashes; // the ids' hashes of that page, taken before it is probed
};

} // namespace state
