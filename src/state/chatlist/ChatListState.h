#pragma once

#include "models/Chat.h"
#include "models/ReplyQuote.h"
#include "state/stores/ChatListModel.h"
#include "state/stores/ChatListSync.h"
#include "state/stores/ChatStore.h"
#include "util/Clock.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace state {

class HistoryState;
class OverlayState;
class StateContext;

// The chat list: the rows, the first load and the 5 s poll with its merge, the offline snapshots, the
// chat-list previews and the operations on whole chats (leave, delete, archive, mute, pin, mark unread).
class ChatListState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(state::ChatListModel *model READ model CONSTANT)
    Q_PROPERTY(bool chatsLoaded READ chatsLoaded NOTIFY chatsLoadedChanged)
    Q_PROPERTY(QString savedChatId READ savedChatId NOTIFY chatsLoadedChanged)
    // Why the chat list could not be loaded from the service ("" while it loads); the sidebar says so.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
public:
    ChatListState(
        StateContext &ctx, ChatStore &store, HistoryState &history, OverlayState &overlays, QObject *parent = nullptr);

    // The records, kept in the chat store.
    ChatListModel *model() { return m_store.model(); }
    ChatListModel::Rows chats() const { return m_store.chats(); }
    const model::Chat *find(const QString &id) const { return m_store.find(id); }
    bool modify(const QString &id, const std::function<void(model::Chat &)> &change)
    {
        return m_store.modify(id, change);
    }
    void setChats(const std::vector<model::Chat> &chats) { m_store.setChats(chats); }
    bool remove(const QString &id) { return m_store.remove(id); }
    void insertFront(const model::Chat &chat) { m_store.insertFront(chat); }

    bool chatsLoaded() const { return m_chatsLoaded; }
    const QString &loadError() const { return m_loadError; }
    const QString &savedChatId() const { return m_store.savedChatId(); }
    bool isSaved(const QString &id) const { return m_store.isSaved(id); }
    const QSet<QString> &archivedChatIds() const { return m_archived; }
    const QSet<QString> &deletedChats() const { return m_deleted; }
    const QHash<QString, model::ReplyQuote> &pinnedByChat() const { return m_store.pinnedByChat(); }
    QHash<QString, model::ReplyQuote> &pinnedByChat() { return m_store.pinnedByChat(); }
    const QStringList &pinOrder() const { return m_pinOrder; }
    // Keeps and stores the user's order of pinned chats.
    void setPinOrder(const QStringList &order);
    bool autoSyncRunning() const { return m_autoSync.active(); }
    void setPendingOpenChatId(const QString &id) { m_pendingOpenChatId = id; }
    const QString &pendingOpenChatId() const { return m_pendingOpenChatId; }

    // Sync.
    void startAutoSync(bool immediate = false);
    void stopAutoSync();
    QCoro::Task<> syncNow();
    QCoro::Task<> loadFromServer();
    QCoro::Task<> refreshChats();
    void persistChatsSnapshot(bool immediate = false);
    QCoro::Task<> restoreChatsFromDisk();

    // Whole-chat operations.
    Q_INVOKABLE void leaveChat(const QString &chatId);
    Q_INVOKABLE void deleteChat(const QString &chatId);
    Q_INVOKABLE void archiveChat(const QString &chatId);
    Q_INVOKABLE void unarchiveChat(const QString &chatId);
    Q_INVOKABLE void markUnread(const QString &chatId);
    Q_INVOKABLE void toggleMuteChat(const QString &chatId);
    Q_INVOKABLE void togglePinChat(const QString &chatId);
    void reassignActive(const QString &chatId);
    void unhideIfNeeded(const QString &chatId);
    // Hides a chat as deleted on this device (a blocked user's direct chat), out of the archive; closes it
    // when open.
    void hideAsDeleted(const QString &chatId);

    // Previews.
    // The chat's last message changed to `text`: preview, time and (for a message not seen yet) the unread
    // count change together, as one change of the row.
    void bumpPreview(const QString &chatId, const QString &text, bool mine = true, bool countUnread = false);
    void recomputePreview(const QString &chatId);
    bool moveChatToFront(const QString &chatId);

    // Start-up restores and sign-out.
    void restore();
    void clearSession();

    static constexpr int kAutoSyncMs = 5000;
    static constexpr int kChatsSnapshotMs = 2000;

signals:
    void chatsLoadedChanged();
    void loadErrorChanged();
    // A chat-list change that the list model's rows do not carry (flags of chats outside the list, a whole
    // reload, the selection after a removal).
    void listChanged();
    // The account whose chats are loaded next; its local lists are to be read first.
    void accountChosen(const QString &userId);
    // The chats came from the service (first load or a poll that changed them): drafts follow them.
    void chatsMerged(bool firstLoad);
    // A chat to open once the first list is in.
    void openRequested(const QString &chatId);
    // A chat left the list for good: what showed it closes.
    void chatDropped(const QString &chatId);
    // The open chat is gone from the list: no chat is open any more.
    void activeChatRemoved();
    // The user took a chat out of the archive: an archive view with nothing left in it closes.
    void chatUnarchived(const QString &chatId);

private:
    // The list's answer came (an empty `why`) or did not: logged once per run of failures, shown in the sidebar.
    void noteLoad(bool ok, const QString &why);
    QCoro::Task<> leaveChatTask(QString chatId);
    QCoro::Task<> deleteOwnedChatTask(QString chatId);
    QCoro::Task<> autoSyncTick();
    QCoro::Task<> persistChatsNow();
    void scheduleAutoSyncTick();
    void dropChatLocally(const QString &chatId);
    void applyPinnedQuotes(const std::vector<model::Chat> &chats);
    void persistDeletedChats();
    bool iAmOwnerOf(const model::Chat &chat) const;
    const model::Chat *chatOrActive(const QString &chatId, model::Chat &activeCopy) const;
    void sendPrefs(const QString &chatId);

    StateContext &m_ctx;
    ChatStore &m_store;
    HistoryState &m_history;
    OverlayState &m_overlays;
    bool m_chatsLoaded = false;
    QSet<QString> m_archived;
    QHash<QString, bool> m_archiveOverrides;
    QSet<QString> m_deleted;
    QStringList m_pinOrder;
    QString m_pendingOpenChatId;
    util::TimerHandle m_autoSync;
    bool m_autoSyncBusy = false;
    util::Debounce m_chatsSnapshot;
    quint64 m_generation = 0; // raised at sign-out: answers of the old session are dropped
    QString m_loadError;
};

} // namespace state
