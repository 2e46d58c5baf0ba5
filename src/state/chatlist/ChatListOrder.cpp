#include "state/chatlist/ChatListOrder.h"

#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/FolderRules.h"
#include "state/chatlist/FolderState.h"
#include "state/chatlist/SearchState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"

namespace state {

using Role = ChatListModel::Role;

ChatListOrder::ChatListOrder(StateContext &ctx, ChatStore &chats, ChatListState &chatList, HistoryState &history,
    FolderState &folders, SearchState &search, QObject *parent)
    : QObject(parent)
    , m_chats(chats)
    , m_history(history)
    , m_folders(folders)
    , m_search(search)
    , m_listed({Role::PlacementRole, Role::PreviewRole})
    , m_ordered({Role::PinRole, Role::PinRankRole, Role::TimeUnixRole})
    , m_folder({Role::NameRole, Role::GroupRole, Role::BotRole, Role::KindRole})
    , m_archived({Role::PlacementRole})
{
    ChatListModel *all = chats.model();
    // Before the proxies hear of a new list: its order starts from fresh times.
    connect(all, &QAbstractItemModel::modelReset, this, [this] { m_loadedTime.clear(); });
    m_listed.setAccept([this, all](const model::Chat &c) {
        return all->placement(c.id) == ChatListModel::Placement::List && !hiddenSaved(c);
    });
    m_listed.setSource(all);
    m_ordered.setOrder([this](const model::Chat &a, const model::Chat &b) {
        if (a.pin != b.pin)
            return a.pin;
        if (a.pin)
            return pinRank(a.id) < pinRank(b.id);
        return recencyScore(a) > recencyScore(b);
    });
    m_ordered.setSource(&m_listed);
    m_folder.setSource(&m_ordered);
    m_archived.setAccept(
        [all](const model::Chat &c) { return all->placement(c.id) == ChatListModel::Placement::Archive; });
    m_archived.setSource(all);
    folderChanged();
    // An archive view left empty (its last chat unarchived, deleted or back in the list) goes back to the list.
    const auto leaveEmptyArchive = [this] {
        if (m_archived.count() == 0 && m_folders.showArchived())
            m_folders.setShowArchived(false);
    };
    connect(&m_archived, &ChatRows::countChanged, this, leaveEmptyArchive);
    // Also when the archive was empty already (the chat taken out was not listed in it).
    connect(&chatList, &ChatListState::chatUnarchived, this, leaveEmptyArchive);

    connect(&chats, &ChatStore::activeChanged, this, [this] { m_listed.recheck(m_chats.savedChatId()); });
    connect(&chatList, &ChatListState::chatsLoadedChanged, this, [this] { m_listed.invalidate(); });
    connect(&folders, &FolderState::foldersChanged, this, &ChatListOrder::folderChanged);
    connect(&search, &SearchState::searchChanged, this, &ChatListOrder::folderChanged);
    connect(&ctx, &StateContext::msgsRevChanged, this, &ChatListOrder::messagesChanged);
}

int ChatListOrder::pinRank(const QString &chatId) const
{
    return m_chats.model()->pinRank(chatId);
}

qint64 ChatListOrder::loadedTime(const QString &chatId) const
{
    if (const MessageList *list = m_history.list(chatId)) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if ((*it)->timeUnix > 0)
                return (*it)->timeUnix;
        }
    }
    return kUnknownTimeScore;
}

qint64 ChatListOrder::recencyScore(const model::Chat &chat) const
{
    if (chat.timeUnix > 0)
        return chat.timeUnix;
    // Kept until the messages change, so the order's key of a row never changes behind its back.
    const auto it = m_loadedTime.constFind(chat.id);
    return it != m_loadedTime.cend() ? *it : *m_loadedTime.insert(chat.id, loadedTime(chat.id));
}

bool ChatListOrder::hiddenSaved(const model::Chat &chat) const
{
    if (!m_chats.isSaved(chat.id) || !chat.prev.isEmpty() || chat.id == m_chats.active())
        return false;
    const MessageList *msgs = m_history.list(chat.id);
    return !msgs || msgs->empty();
}

void ChatListOrder::messagesChanged()
{
    m_listed.recheck(m_chats.savedChatId());
    // A chat without a time of its own sorts by its newest loaded message; several may change at once. Only
    // the chats whose messages changed are looked at: a message must not cost a walk over every chat.
    bool all = false;
    const QSet<util::TextKey> changed = m_history.store().takeChangedChats(&all);
    QStringList moved;
    const auto recheck = [&](QHash<util::TextKey, qint64>::iterator it) {
        const qint64 now = loadedTime(it.key());
        if (now != *it)
            moved.append(it.key());
        *it = now;
    };
    if (all) {
        for (auto it = m_loadedTime.begin(); it != m_loadedTime.end(); ++it)
            recheck(it);
    } else {
        for (const QString &chatId : changed)
            if (const auto it = m_loadedTime.find(chatId); it != m_loadedTime.end())
                recheck(it);
    }
    // One chat moved: only its row finds its new place; more at once, the whole order is made again.
    if (moved.size() == 1)
        m_ordered.recheck(moved.first());
    else if (!moved.isEmpty())
        m_ordered.invalidate();
}

void ChatListOrder::folderChanged()
{
    const QString folderId = m_folders.selectedFolderId();
    const model::Folder *folder = folderId == QLatin1String("all") ? nullptr : m_folders.folderById(folderId);
    const QString query = m_search.sidebarQuery();
    const bool all = !folder;
    if (folderId == m_folderId && query == m_query && all == m_folderAll
        && (all
            || (folder->included == m_folderRule.included && folder->excluded == m_folderRule.excluded
                && folder->types == m_folderRule.types)))
        return;
    m_folderId = folderId;
    m_query = query;
    m_folderAll = all;
    m_folderRule = folder ? *folder : model::Folder();
    const QString needle = query.toLower();
    m_folder.setAccept([this, needle](const model::Chat &c) {
        if (!m_folderAll && !inFolder(m_folderRule, c))
            return false;
        return needle.isEmpty() || c.name.toLower().contains(needle);
    });
}

bool ChatListOrder::matchesTypes(const model::Folder &folder, const model::Chat &chat)
{
    return folderMatchesTypes(folder, chat);
}

bool ChatListOrder::inFolder(const model::Folder &folder, const model::Chat &chat)
{
    return chatInFolder(folder, chat);
}

std::vector<model::Chat> ChatListOrder::chatsForFolder(const QString &folderId) const
{
    const model::Folder *folder = folderId == QLatin1String("all") ? nullptr : m_folders.folderById(folderId);
    std::vector<model::Chat> out;
    for (int i = 0; i < m_ordered.count(); ++i) {
        const model::Chat &c = m_ordered.chatAt(i);
        if (!folder || inFolder(*folder, c))
            out.push_back(c);
    }
    return out;
}

} // namespace state
