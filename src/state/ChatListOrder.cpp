/*
 * Builds the chat lists shown to the user as a chain of row proxies over the model that
 * ChatListState owns. Rows pass through m_listed, which drops chats placed elsewhere, then
 * m_ordered, which sorts them, then m_folder, which applies the selected folder and the search
 * text; m_archived reads the full model directly. Signals from navigation, chats, folders and
 * search re-run just the stage they affect. Message changes arrive through messagesChanged, which
 * refreshes the cached times in m_loadedTime before asking for a new sort.
 */
#include "state/ChatListOrder.h"

#include "state/ChatListState.h"
#include "state/FolderState.h"
#include "state/HistoryState.h"
#include "state/NavigationState.h"
#include "state/SearchState.h"

namespace state {

using Role = ChatListModel::Role;

// Each proxy is given the roles its own rule reads, so a change of any other role does not make it
// test or place the row again. A rule that starts reading another chat field needs that field's
// role added here.
ChatListOrder::ChatListOrder(Sources sources, QObject *parent)
    : QObject(parent)
    , m_in(sources)
    , m_listed({Role::PlacementRole, Role::PreviewRole})
    , m_ordered({Role::PinRole, Role::PinRankRole, Role::TimeUnixRole})
    , m_folder({Role::NameRole, Role::GroupRole, Role::BotRole, Role::KindRole})
    , m_archived({Role::PlacementRole})
{
    ChatListModel *all = m_in.chats->model();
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
        // Equal scores make neither chat come first, and the proxy then falls back to the source
        // order.
        return recencyScore(a) > recencyScore(b);
    });
    m_ordered.setSource(&m_listed);
    m_folder.setSource(&m_ordered);
    m_archived.setAccept(
        [all](const model::Chat &c) { return all->placement(c.id) == ChatListModel::Placement::Archive; });
    m_archived.setSource(all);
    folderChanged();

    connect(m_in.nav, &NavigationState::activeChanged, this, [this] { m_listed.recheck(m_in.chats->savedChatId()); });
    connect(m_in.chats, &ChatListState::chatsLoadedChanged, this, [this] { m_listed.invalidate(); });
    connect(m_in.folders, &FolderState::foldersChanged, this, &ChatListOrder::folderChanged);
    connect(m_in.search, &SearchState::searchChanged, this, &ChatListOrder::folderChanged);
}

int ChatListOrder::pinRank(const QString &chatId) const
{
    return m_in.chats->model()->pinRank(chatId);
}

qint64 ChatListOrder::loadedTime(const QString &chatId) const
{
    if (const MessageList *list = m_in.history->list(chatId)) {
        // Walks back from the newest message and skips those without a time. With no usable
        // message the score is 10'000'000'000, above a present-day time such as 1'700'000'000, so
        // the chat sorts before the dated ones.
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

// The saved chat stays out of the list while it has no preview, is not open and has no loaded
// messages. These inputs change at different moments, hence the separate rechecks of savedChatId.
bool ChatListOrder::hiddenSaved(const model::Chat &chat) const
{
    if (!m_in.chats->isSaved(chat.id) || !chat.prev.isEmpty() || chat.id == m_in.nav->active())
        return false;
    const MessageList *msgs = m_in.history->list(chat.id);
    return !msgs || msgs->empty();
}

void ChatListOrder::messagesChanged()
{
    m_listed.recheck(m_in.chats->savedChatId());
    // A chat without a time of its own sorts by its newest loaded message; several may change at once.
    bool moved = false;
    // Every cached time is refreshed before the one re-sort, so the comparison does not see a mix
    // of old and new times.
    for (auto it = m_loadedTime.begin(); it != m_loadedTime.end(); ++it) {
        const qint64 now = loadedTime(it.key());
        moved = moved || now != *it;
        *it = now;
    }
    if (moved)
        m_ordered.invalidate();
}

void ChatListOrder::folderChanged()
{
    const QString folderId = m_in.folders->selectedFolderId();
    // A null folder means no folder rule: either "all" is selected or the id is not found.
    const model::Folder *folder = folderId == QLatin1String("all") ? nullptr : m_in.folders->folderById(folderId);
    const QString query = m_in.search->sidebarQuery();
    const bool all = !folder;
    // The rule is compared by content, so a foldersChanged that leaves the selected folder's lists
    // alone does not rebuild the rows.
    if (folderId == m_folderId && query == m_query && all == m_folderAll
        && (all
            || (folder->included == m_folderRule.included && folder->excluded == m_folderRule.excluded
                && folder->types == m_folderRule.types)))
        return;
    m_folderId = folderId;
    m_query = query;
    m_folderAll = all;
    // A copy, because the filter set below runs again long after this call and must not depend on
    // the folder pointer.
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
    for (const QString &type : folder.types) {
        // A chat with group set and kind "channel" counts under "channels" only, not here.
        if (type == QLatin1String("groups") && chat.group && chat.kind != QLatin1String("channel"))
            return true;
        if (type == QLatin1String("channels") && chat.kind == QLatin1String("channel"))
            return true;
        if (type == QLatin1String("bots") && chat.bot)
            return true;
        if (type == QLatin1String("contacts") && !chat.group && !chat.bot)
            return true;
        // "nonContacts" and unknown words select nothing beyond the folder's own chats.
    }
    return false;
}

bool ChatListOrder::inFolder(const model::Folder &folder, const model::Chat &chat)
{
    if (folder.excluded.contains(chat.id))
        return false;
    if (folder.included.contains(chat.id))
        return true;
    return matchesTypes(folder, chat);
}

// Reads the sorted rows before the folder stage, so the result keeps the display order and ignores
// the search text.
std::vector<model::Chat> ChatListOrder::chatsForFolder(const QString &folderId) const
{
    const model::Folder *folder = folderId == QLatin1String("all") ? nullptr : m_in.folders->folderById(folderId);
    std::vector<model::Chat> out;
    for (int i = 0; i < m_ordered.count(); ++i) {
        const model::Chat &c = m_ordered.chatAt(i);
        if (!folder || inFolder(*folder, c))
            out.push_back(c);
    }
    return out;
}

} // namespace state
