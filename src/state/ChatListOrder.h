#pragma once

#include "models/Chat.h"
#include "models/Folder.h"
#include "state/ChatListModel.h"
#include "state/VisibleChats.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace state {

class ChatStore;
class ChatListState;
class HistoryState;
class FolderState;
class SearchState;
class StateContext;

// What the chat list shows: the visible chats in display order (pins first in the user's order, then by
// recency), the chats of the selected folder filtered by the sidebar text, and the archive. Each list is
// memoised on the counters it depends on and feeds its own row model, which takes a new order as moves.
class ChatListOrder : public QObject, public VisibleChats
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(state::ChatListModel *visibleModel READ visibleModel CONSTANT)
    Q_PROPERTY(state::ChatListModel *folderModel READ folderModel CONSTANT)
    Q_PROPERTY(state::ChatListModel *archivedModel READ archivedModel CONSTANT)
public:
    ChatListOrder(StateContext &ctx, ChatStore &chats, ChatListState &chatList, HistoryState &history,
        FolderState &folders, SearchState &search, QObject *parent = nullptr);

    ChatListModel *visibleModel() { return &m_visibleModel; }
    ChatListModel *folderModel() { return &m_folderModel; }
    ChatListModel *archivedModel() { return &m_archivedModel; }

    const std::vector<model::Chat> &visibleChats() override;
    const std::vector<model::Chat> &folderChats();
    std::vector<model::Chat> chatsForFolder(const QString &folderId) override;
    const std::vector<model::Chat> &archivedChats();

    int pinRank(const QString &chatId) const;
    // Sorted by last activity, newest first; equal scores keep their order; unknown times first.
    std::vector<model::Chat> byRecency(std::vector<model::Chat> chats) const;
    static bool matchesTypes(const model::Folder &folder, const model::Chat &chat);
    // Excluded beats included beats the type filters.
    static bool inFolder(const model::Folder &folder, const model::Chat &chat);

    // Brings the row models up to date now (they also follow on their own, once per loop turn).
    void syncModels();
    void clearSession();

    static constexpr int kUnrankedPin = 0x100000;
    static constexpr qint64 kUnknownTimeScore = 10'000'000'000;

private:
    struct Key
    {
        quint64 chats = ~0ULL;
        quint64 msgs = 0;
        quint64 source = 0;
        QString active;
        QString folder;
        QString query;
        bool operator==(const Key &) const = default;
    };
    Key keyNow(bool withFolder) const;
    qint64 recencyScore(const model::Chat &chat) const;
    void scheduleSync();

    StateContext &m_ctx;
    ChatStore &m_chats;
    ChatListState &m_chatList;
    HistoryState &m_history;
    FolderState &m_folders;
    SearchState &m_search;
    ChatListModel m_visibleModel;
    ChatListModel m_folderModel;
    ChatListModel m_archivedModel;
    quint64 m_sourceRev = 0; // rows of the raw list changed in place
    Key m_visibleKey, m_folderKey, m_archivedKey;
    Key m_visibleModelKey, m_folderModelKey, m_archivedModelKey;
    std::vector<model::Chat> m_visible, m_folder, m_archived;
    bool m_syncQueued = false;
};

} // namespace state
