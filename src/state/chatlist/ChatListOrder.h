#pragma once

#include "models/Chat.h"
#include "models/Folder.h"
#include "state/chatlist/ChatRowsProxy.h"
#include "state/chatlist/VisibleChats.h"
#include "util/TextHash.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace state {

class ChatListState;
class ChatStore;
class FolderState;
class HistoryState;
class SearchState;
class StateContext;

// What the chat list shows, as proxies over the one chat list model: the listed chats (not archived, not
// deleted, not the empty saved chat) → in display order (pins first in the user's order, then by recency) →
// those of the selected folder matching the sidebar text; and the archive. Each follows its source row by
// row, so a new message is one dataChanged and one move.
class ChatListOrder : public QObject, public VisibleChats
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(state::ChatRowsProxy *visibleModel READ visibleModel CONSTANT)
    Q_PROPERTY(state::ChatRowsProxy *folderModel READ folderModel CONSTANT)
    Q_PROPERTY(state::ChatRowsProxy *archivedModel READ archivedModel CONSTANT)
public:
    ChatListOrder(StateContext &ctx, ChatStore &chats, ChatListState &chatList, HistoryState &history,
        FolderState &folders, SearchState &search, QObject *parent = nullptr);

    ChatRowsProxy *visibleModel() { return &m_ordered; }
    ChatRowsProxy *folderModel() { return &m_folder; }
    ChatRowsProxy *archivedModel() { return &m_archived; }

    std::vector<model::Chat> visibleChats() const override { return m_ordered.rows(); }
    std::vector<model::Chat> folderChats() const { return m_folder.rows(); }
    std::vector<model::Chat> chatsForFolder(const QString &folderId) const override;
    std::vector<model::Chat> archivedChats() const { return m_archived.rows(); }

    int pinRank(const QString &chatId) const;
    static bool matchesTypes(const model::Folder &folder, const model::Chat &chat);
    // Excluded beats included beats the type filters.
    static bool inFolder(const model::Folder &folder, const model::Chat &chat);

    // The loaded messages changed: the empty saved chat and chats without a time of their own may move.
    void messagesChanged();

    static constexpr qint64 kUnknownTimeScore = 10'000'000'000;

private:
    qint64 recencyScore(const model::Chat &chat) const;
    qint64 loadedTime(const QString &chatId) const;
    bool hiddenSaved(const model::Chat &chat) const;
    void folderChanged();

    ChatStore &m_chats;
    HistoryState &m_history;
    FolderState &m_folders;
    SearchState &m_search;
    // The newest loaded message's time of chats without a time of their own, as last ordered by.
    mutable QHash<util::TextKey, qint64> m_loadedTime;
    ChatRowsProxy m_listed;
    ChatRowsProxy m_ordered;
    ChatRowsProxy m_folder;
    ChatRowsProxy m_archived;
    QString m_folderId;
    QString m_query;
    model::Folder m_folderRule;
    bool m_folderAll = true;
};

} // namespace state
