#pragma once

#include "state/HistoryMerge.h"
#include "state/MessageListModel.h"
#include "util/Clock.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <qcoro/qcorotask.h>

namespace state {

class AppState;

// Loaded messages of every chat, first and older pages with their merge and timed retries, the offline
// history snapshot, and the messages hidden on this device. The open chat's list is shown by `model`.
class HistoryState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(state::MessageListModel *model READ model CONSTANT)
    Q_PROPERTY(bool activeLoading READ activeLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool activeLoadingOlder READ activeLoadingOlder NOTIFY loadingChanged)
public:
    explicit HistoryState(AppState &app);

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
    // Tells the open list that a record changed in place.
    void refresh(const QString &chatId, const model::Message *message);
    // Drops the chat's messages and history state.
    void forget(const QString &chatId);
    QStringList chatIds() const { return m_msgs.keys(); }
    // Shows the active chat's list in the model.
    void showActive();

    bool isLoaded(const QString &chatId) const { return m_loaded.contains(chatId); }
    bool isStale(const QString &chatId) const { return m_stale.contains(chatId); }
    bool isLoading(const QString &chatId) const { return m_loading.contains(chatId); }
    bool activeLoading() const;
    bool activeLoadingOlder() const;
    Q_INVOKABLE bool hasMoreHistory(const QString &chatId) const { return m_hasMore.value(chatId, false); }
    void setHasMore(const QString &chatId, bool more) { m_hasMore.insert(chatId, more); }
    void markLoaded(const QString &chatId);

    QCoro::Task<> ensureHistory(QString chatId);
    QCoro::Task<> loadOlderMessages(QString chatId);
    // Takes an older page in: the messages not loaded yet go in front, in page order.
    void takeOlderPage(const QString &chatId, const MessageList &page, bool hasMore);
    Q_INVOKABLE void loadOlder(const QString &chatId);
    QCoro::Task<> restoreHistoryFromDisk(QString chatId);
    MessageList mergePage(const QString &chatId, const MessageList &page) const;
    // Of an older page, the messages not loaded yet (by id or post key), in page order; the index learns them.
    MessageList keepNewOlder(const QString &chatId, const MessageList &page);

    // Hidden messages.
    bool isHiddenMsg(const QString &chatId, const QString &msgId) const;
    void hideMsgLocally(const QString &chatId, const QString &msgId);
    const QSet<QString> &hiddenMsgs() const { return m_hidden; }

    void retryHistorySoon(const QString &key, std::function<void()> action);
    void clearHistoryRetry(const QString &key);
    int retryCount(const QString &key) const { return m_retryCounts.value(key, 0); }

    void restore();
    void clearSession();

    static constexpr int kPageSize = 60;
    static constexpr int kEmptyPageRetries = 6;

signals:
    void loadingChanged();

private:
    // Ids and post keys of a chat's loaded messages, kept beside the list so lookups and older pages cost
    // what the page costs, not what the history costs. Rebuilt after changes it cannot follow.
    struct IdIndex
    {
        QHash<QString, MessagePtr> byId;
        QSet<QString> posts;
        bool valid = false;
    };
    const IdIndex &indexFor(const QString &chatId) const;
    void invalidate(const QString &chatId) { m_index.remove(chatId); }
    void indexAdd(const QString &chatId, const MessagePtr &message);
    MessageList fromRecords(std::vector<model::Message> records, bool markOut) const;
    void persistHiddenMsgs();

    AppState &m_app;
    MessageListModel m_model;
    QHash<QString, MessageList> m_msgs;
    QSet<QString> m_loaded;
    QSet<QString> m_stale;
    QSet<QString> m_loading;
    QSet<QString> m_loadingOlder;
    QHash<QString, bool> m_hasMore;
    QHash<QString, util::TimerHandle> m_retryTimers;
    QHash<QString, int> m_retryCounts;
    QSet<QString> m_hidden;
    mutable QHash<QString, IdIndex> m_index;
    quint64 m_generation = 0;
};

} // namespace state
