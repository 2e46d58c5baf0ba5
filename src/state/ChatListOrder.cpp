#include "state/ChatListOrder.h"

#include "state/ChatListState.h"
#include "state/ChatStore.h"
#include "state/FolderRules.h"
#include "state/FolderState.h"
#include "state/HistoryState.h"
#include "state/SearchState.h"
#include "state/StateContext.h"

#include <QTimer>

#include <algorithm>

namespace state {

ChatListOrder::ChatListOrder(StateContext &ctx, ChatStore &chats, ChatListState &chatList, HistoryState &history,
    FolderState &folders, SearchState &search, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_chatList(chatList)
    , m_history(history)
    , m_folders(folders)
    , m_search(search)
{
    ChatListModel *source = chatList.model();
    auto sourceChanged = [this] {
        ++m_sourceRev;
        scheduleSync();
    };
    connect(source, &QAbstractItemModel::dataChanged, this, sourceChanged);
    connect(source, &QAbstractItemModel::rowsInserted, this, sourceChanged);
    connect(source, &QAbstractItemModel::rowsRemoved, this, sourceChanged);
    connect(source, &QAbstractItemModel::rowsMoved, this, sourceChanged);
    connect(source, &QAbstractItemModel::modelReset, this, sourceChanged);
    connect(&ctx, &StateContext::chatsRevChanged, this, &ChatListOrder::scheduleSync);
    connect(&ctx, &StateContext::msgsRevChanged, this, &ChatListOrder::scheduleSync);
    connect(&chatList, &ChatListState::listChanged, this, &ChatListOrder::scheduleSync);
    connect(&folders, &FolderState::foldersChanged, this, &ChatListOrder::scheduleSync);
    connect(&search, &SearchState::searchChanged, this, &ChatListOrder::scheduleSync);
    connect(&chats, &ChatStore::activeChanged, this, &ChatListOrder::scheduleSync);
}

ChatListOrder::Key ChatListOrder::keyNow(bool withFolder) const
{
    Key key{m_ctx.chatsRev(), m_ctx.msgsRev(), m_sourceRev, m_chats.active(), {}, {}};
    if (withFolder) {
        key.folder = m_folders.selectedFolderId();
        key.query = m_search.sidebarQuery();
    }
    return key;
}

int ChatListOrder::pinRank(const QString &chatId) const
{
    const qsizetype i = m_chatList.pinOrder().indexOf(chatId);
    return i < 0 ? kUnrankedPin : int(i);
}

qint64 ChatListOrder::recencyScore(const model::Chat &chat) const
{
    if (chat.timeUnix > 0)
        return chat.timeUnix;
    if (const MessageList *list = m_history.list(chat.id)) {
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            if ((*it)->timeUnix > 0)
                return (*it)->timeUnix;
        }
    }
    return kUnknownTimeScore;
}

std::vector<model::Chat> ChatListOrder::byRecency(std::vector<model::Chat> chats) const
{
    std::vector<std::pair<qint64, size_t>> order;
    order.reserve(chats.size());
    for (size_t i = 0; i < chats.size(); ++i)
        order.emplace_back(recencyScore(chats[i]), i);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::vector<model::Chat> out;
    out.reserve(chats.size());
    for (const auto &[score, i] : order)
        out.push_back(std::move(chats[i]));
    return out;
}

const std::vector<model::Chat> &ChatListOrder::visibleChats()
{
    const Key key = keyNow(false);
    if (key == m_visibleKey)
        return m_visible;
    const ChatListState *list = &m_chatList;
    const auto &chats = list->chats();
    const auto &archived = list->archivedChatIds();
    const auto &deleted = list->deletedChats();
    const QString &active = m_chats.active();
    // Indexes first: records are copied once, into their final place.
    std::vector<std::pair<int, size_t>> pinned;
    std::vector<std::pair<qint64, size_t>> others;
    for (size_t i = 0; i < chats.size(); ++i) {
        const model::Chat &c = chats[i];
        if (archived.contains(c.id) || deleted.contains(c.id))
            continue;
        if (list->isSaved(c.id) && c.prev.isEmpty() && c.id != active) {
            const MessageList *msgs = m_history.list(c.id);
            if (!msgs || msgs->empty())
                continue;
        }
        if (c.pin)
            pinned.emplace_back(pinRank(c.id), i);
        else
            others.emplace_back(recencyScore(c), i);
    }
    std::stable_sort(pinned.begin(), pinned.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::stable_sort(others.begin(), others.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    m_visible.clear();
    m_visible.reserve(pinned.size() + others.size());
    for (const auto &p : pinned)
        m_visible.push_back(chats[p.second]);
    for (const auto &o : others)
        m_visible.push_back(chats[o.second]);
    m_visibleKey = key;
    return m_visible;
}

bool ChatListOrder::matchesTypes(const model::Folder &folder, const model::Chat &chat)
{
    return folderMatchesTypes(folder, chat);
}

bool ChatListOrder::inFolder(const model::Folder &folder, const model::Chat &chat)
{
    return chatInFolder(folder, chat);
}

std::vector<model::Chat> ChatListOrder::chatsForFolder(const QString &folderId)
{
    const std::vector<model::Chat> &visible = visibleChats();
    const model::Folder *folder = folderId == QLatin1String("all") ? nullptr : m_folders.folderById(folderId);
    if (!folder)
        return visible;
    std::vector<model::Chat> out;
    for (const auto &c : visible) {
        if (inFolder(*folder, c))
            out.push_back(c);
    }
    return out;
}

const std::vector<model::Chat> &ChatListOrder::folderChats()
{
    const Key key = keyNow(true);
    if (key == m_folderKey)
        return m_folder;
    m_folder = chatsForFolder(key.folder);
    if (!key.query.isEmpty()) {
        const QString needle = key.query.toLower();
        std::erase_if(m_folder, [&](const model::Chat &c) { return !c.name.toLower().contains(needle); });
    }
    m_folderKey = key;
    return m_folder;
}

const std::vector<model::Chat> &ChatListOrder::archivedChats()
{
    const Key key = keyNow(false);
    if (key == m_archivedKey)
        return m_archived;
    const ChatListState *list = &m_chatList;
    m_archived.clear();
    for (const auto &c : list->chats()) {
        if (list->archivedChatIds().contains(c.id) && !list->deletedChats().contains(c.id))
            m_archived.push_back(c);
    }
    m_archivedKey = key;
    return m_archived;
}

void ChatListOrder::scheduleSync()
{
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_syncQueued)
            syncModels();
    });
}

void ChatListOrder::syncModels()
{
    m_syncQueued = false;
    // The memos may have been read since the last sync: the models keep their own keys.
    visibleChats();
    if (!(m_visibleKey == m_visibleModelKey)) {
        m_visibleModel.setChats(m_visible);
        m_visibleModelKey = m_visibleKey;
    }
    folderChats();
    if (!(m_folderKey == m_folderModelKey)) {
        m_folderModel.setChats(m_folder);
        m_folderModelKey = m_folderKey;
    }
    archivedChats();
    if (!(m_archivedKey == m_archivedModelKey)) {
        m_archivedModel.setChats(m_archived);
        m_archivedModelKey = m_archivedKey;
    }
}

void ChatListOrder::clearSession()
{
    m_syncQueued = false;
    m_visibleKey = m_folderKey = m_archivedKey = Key();
    m_visibleModelKey = m_folderModelKey = m_archivedModelKey = Key();
    m_visible.clear();
    m_folder.clear();
    m_archived.clear();
    m_visibleModel.clear();
    m_folderModel.clear();
    m_archivedModel.clear();
}

} // namespace state
