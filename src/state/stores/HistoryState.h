#pragma once

#include "state/stores/HistoryMerge.h"
#include "state/stores/MessageListModel.h"
#include "state/stores/MessageStore.h"
#include "util/Clock.h"
#include "util/TextHash.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class StateContext;

// Loading the messages of chats: first and older pages with their merge and timed retries, the offline
// history snapshot, and hiding messages on this device. The messages themselves are the message store's;
// the open chat's list is shown by `model`.
class HistoryState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(state::MessageListModel *model READ model CONSTANT)
    Q_PROPERTY(bool activeLoading READ activeLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool activeLoadingOlder READ activeLoadingOlder NOTIFY loadingChanged)
    // Why the open chat's messages could not be loaded ("" while they load or did); the list says so
    // instead of showing the chat as empty.
    Q_PROPERTY(QString activeLoadError READ activeLoadError NOTIFY loadErrorChanged)
public:
    HistoryState(StateContext &ctx, ChatStore &chats, MessageStore &store, QObject *parent = nullptr);

    // The records, kept in the message store.
    MessageStore &store() { return m_store; }
    MessageListModel *model() { return m_store.model(); }
    const MessageList *list(const QString &chatId) const { return m_store.list(chatId); }
    void setList(const QString &chatId, MessageList list) { m_store.setList(chatId, std::move(list)); }
    void append(const QString &chatId, MessagePtr message) { m_store.append(chatId, std::move(message)); }
    bool removeMessage(const QString &chatId, const QString &messageId)
    {
        return m_store.removeMessage(chatId, messageId);
    }
    bool removeRecord(const QString &chatId, const model::Message *record)
    {
        return m_store.removeRecord(chatId, record);
    }
    MessagePtr findById(const QString &chatId, const QString &messageId) const
    {
        return m_store.findById(chatId, messageId);
    }
    bool containsId(const QString &chatId, const QString &messageId) const
    {
        return m_store.containsId(chatId, messageId);
    }
    bool containsPost(const QString &chatId, const QString &postChatId, const QString &postId) const
    {
        return m_store.containsPost(chatId, postChatId, postId);
    }
    void refresh(const QString &chatId, const model::Message *message) { m_store.refresh(chatId, message); }
    // Drops the chat's messages and history state.
    void forget(const QString &chatId);
    QStringList chatIds() const { return m_store.chatIds(); }
    void showActive() { m_store.showActive(); }
    MessageList mergePage(const QString &chatId, const MessageList &page) const
    {
        return m_store.mergePage(chatId, page);
    }
    // Merges a first page into the chat's list, redrawing the rows it changed in place.
    void takePage(const QString &chatId, const MessageList &page) { m_store.takePage(chatId, page); }
    MessageList keepNewOlder(const QString &chatId, const MessageList &page)
    {
        return m_store.keepNewOlder(chatId, page);
    }

    bool isLoaded(const QString &chatId) const { return m_loaded.contains(chatId); }
    bool isStale(const QString &chatId) const { return m_stale.contains(chatId); }
    bool isLoading(const QString &chatId) const { return m_loading.contains(chatId); }
    bool activeLoading() const;
    bool activeLoadingOlder() const;
    QString activeLoadError() const;
    Q_INVOKABLE bool hasMoreHistory(const QString &chatId) const { return m_hasMore.value(chatId, false); }
    void setHasMore(const QString &chatId, bool more) { m_hasMore.insert(chatId, more); }
    void markLoaded(const QString &chatId);

    QCoro::Task<> ensureHistory(QString chatId);
    QCoro::Task<> loadOlderMessages(QString chatId);
    // Takes an older page in: the messages not loaded yet go in front, in page order, and past the window's
    // bound the newest shown rows are given back. False when nothing of the page was new.
    bool takeOlderPage(const QString &chatId, const MessageList &page, bool hasMore);
    Q_INVOKABLE void loadOlder(const QString &chatId);

    // Newer messages than the shown ones are not loaded: the window stands in the chat's older history.
    Q_INVOKABLE bool hasNewerHistory(const QString &chatId) const { return m_store.hasGap(chatId); }
    bool isLoadingNewer(const QString &chatId) const { return m_loadingNewer.contains(chatId); }
    // The page after the window: it goes in after the shown rows, and joins them to the newest when it
    // reaches them.
    QCoro::Task<> loadNewerMessages(QString chatId);
    Q_INVOKABLE void loadNewer(const QString &chatId);
    // Leaves the window for the chat's newest messages (the jump to the newest, a send, a jump to a message
    // not in the window).
    void returnToNewest(const QString &chatId);
    QCoro::Task<> restoreHistoryFromDisk(QString chatId);

    // Hidden messages.
    bool isHiddenMsg(const QString &chatId, const QString &msgId) const { return m_store.isHiddenMsg(chatId, msgId); }
    void hideMsgLocally(const QString &chatId, const QString &msgId);
    const QSet<QString> &hiddenMsgs() const { return m_store.hiddenMsgs(); }

    void retryHistorySoon(const QString &key, std::function<void()> action);
    void clearHistoryRetry(const QString &key);
    int retryCount(const QString &key) const { return m_retryCounts.value(key, 0); }

    // The offline snapshot of a chat's latest messages: now, or 3 s after the last change. `evenEmpty` writes
    // a list its last message left, which otherwise keeps the copy on the disk.
    void persistSnapshot(const QString &chatId, bool evenEmpty = false);
    // A message the service deleted: gone from the stored copy of its chat too, whether the chat's messages
    // are in memory or only on the disk, and never taken in again this session. `removed`: it was in memory.
    void forgetDeleted(const QString &chatId, const QString &messageId, bool removed);
    void scheduleSnapshot(const QString &chatId);

    void restore();
    void clearSession();

    static constexpr int kPageSize = 60;
    // The rows a long history keeps shown: past them, older pages give back the newest.
    static constexpr int kWindowRows = 1200;
    // Newer pages asked for below a page that came without the window's last message (a page cut short by
    // the answer's size, messages deleted meanwhile) before the gap is left for the next scroll.
    static constexpr int kNewerRounds = 8;
    static constexpr int kEmptyPageRetries = 6;
    static constexpr int kHistorySnapshotMs = 3000;

signals:
    void loadingChanged();
    void loadErrorChanged();
    // The open chat's first page came in: what it read can be told to the service.
    void activeHistoryLoaded(const QString &chatId);

private:
    // A page of `chatId` that did not come: logged once per run of failures; `shown` puts the error on the list.
    void pageFailed(const QString &chatId, const QString &why, bool shown);
    void pageCame(const QString &chatId);
    QCoro::Task<> dropFromStoredCopy(QString chatId, QString messageId);
    bool isDeleted(const QString &chatId, const model::Message &m) const;
    // The stored copy's messages the newest page goes without were deleted while no delete could reach this
    // device: they go, where the merge would keep them as newer than the page.
    void dropRestoredMissingFrom(const QString &chatId, const std::vector<model::Message> &page);

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageStore &m_store;
    QSet<QString> m_loaded;
    QSet<QString> m_stale;
    QSet<QString> m_loading;
    QSet<QString> m_loadingOlder;
    QSet<QString> m_loadingNewer;
    QHash<QString, qint64> m_newerFrom; // chat id → the seq newer pages are asked after, when past the window's
    QHash<QString, bool> m_hasMore;
    QHash<QString, QString> m_loadError; // chat id → the text the list shows
    QHash<QString, util::TimerHandle> m_retryTimers;
    QHash<QString, int> m_retryCounts;
    QHash<util::TextKey, std::shared_ptr<util::Debounce>> m_snapshots;
    QSet<QString> m_deleted; // chat id U+001F message id of deletes this session heard of
    // Chat id → ids of the messages taken from the stored copy that no page of the service has shown since.
    QHash<QString, QSet<QString>> m_restored;
    quint64 m_generation = 0;
};

} // namespace state
