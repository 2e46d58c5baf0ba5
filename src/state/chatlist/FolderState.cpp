/*
 * Holds the user's chat folders, the selected folder and the archive switch, and decides which
 * chats belong to a folder. Edits change m_folders, save the whole list through persist() and then
 * emit foldersChanged; the selection and the archive switch only emit it and are not saved. The
 * built-in folder with the id "all" stands first after restore() and clearSession(), and can be
 * neither moved nor deleted. Pinned chats are reordered here too, but their order is kept by the
 * chat list state as one list shared by all folders. Chats in display order come from m_order, and
 * while that is null the folders count as empty.
 */
#include "state/chatlist/FolderState.h"

#include "l10n/L10n.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/FolderRules.h"
#include "state/chatlist/FolderStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessagePreview.h"

#include <QSet>

#include <algorithm>

namespace state {

namespace {
// What visiblePinnedIds() walks while m_order is null.
const std::vector<model::Chat> kNoChats;
} // namespace

namespace {
// restore() recognises a stored built-in folder by this id.
const QString kAll = QStringLiteral("all");
}

FolderState::FolderState(StateContext &ctx, HistoryState &history, ChatListState &chatList, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_history(history)
    , m_chatList(chatList)
{ }

// The name stays untranslated in the record; shownName() translates it when it is displayed, so it
// follows the current language.
model::Folder FolderState::builtInFolder()
{
    model::Folder f;
    f.id = kAll;
    f.name = QStringLiteral("Все чаты");
    f.emoji = QStringLiteral("💬");
    f.builtIn = true;
    return f;
}

QString FolderState::newFolderId(qint64 nowUs)
{
    return QStringLiteral("f_") + QString::number(nowUs);
}

// The pointer leads into m_folders and is good only until a folder is added, removed or moved.
const model::Folder *FolderState::folderById(const QString &id) const
{
    for (const auto &f : m_folders) {
        if (f.id == id)
            return &f;
    }
    return nullptr;
}

// Casting const away is sound here, because this method is not const and the folder lies in the
// object's own vector.
model::Folder *FolderState::find(const QString &id)
{
    return const_cast<model::Folder *>(folderById(id));
}

// Call it after the change: it writes m_folders as it stands.
void FolderState::persist()
{
    m_ctx.bumpChats();
    FolderStore::save(m_ctx.accountPrefs(), m_folders);
}

void FolderState::changedNotify()
{
    emit foldersChanged();
}

model::Folder FolderState::createFolder(
    const QString &name, const QString &color, const QString &emoji, const QStringList &types)
{
    model::Folder f;
    const QString trimmed = name.trimmed();
    f.name = trimmed.isEmpty() ? QStringLiteral("Новая папка") : trimmed;
    // The clock gives milliseconds and ids count microseconds, so at 5 ms the first folder gets
    // f_5000. A second one in the same tick finds that id taken, strips the "f_" and becomes
    // f_5001.
    QString id = newFolderId(m_ctx.nowMs() * 1000);
    // Two folders made within one clock tick (fake clocks, fast scripts) still get their own ids.
    while (folderById(id))
        id = newFolderId(id.mid(2).toLongLong() + 1);
    f.id = id;
    f.emoji = emoji;
    f.color = color;
    f.types = types;
    m_folders.push_back(f);
    persist();
    changedNotify();
    return f;
}

// Only the built-in name is translated. A user's folder name is shown as typed, even if it matches
// a text that has a translation.
QString FolderState::shownName(const model::Folder &folder)
{
    return folder.builtIn ? l10n::tr(folder.name) : folder.name;
}

std::optional<model::Folder> FolderState::addRecommended(int index)
{
    const auto &table = recommendedFolders();
    if (index < 0 || index >= int(table.size()))
        return std::nullopt;
    const RecommendedFolder &rec = table[size_t(index)];
    // Named in the language it was offered in: from then on the name is the user's.
    return createFolder(l10n::tr(rec.name), rec.color, rec.emoji, rec.types);
}

// A blank or unchanged name is ignored without saving or notifying.
void FolderState::renameFolder(const QString &folderId, const QString &name)
{
    model::Folder *f = find(folderId);
    const QString trimmed = name.trimmed();
    if (!f || trimmed.isEmpty() || trimmed == f->name)
        return;
    f->name = trimmed;
    persist();
    changedNotify();
}

void FolderState::setFolderEmoji(const QString &folderId, const QString &emoji)
{
    model::Folder *f = find(folderId);
    if (!f || emoji.isEmpty() || emoji == f->emoji)
        return;
    f->emoji = emoji;
    persist();
    changedNotify();
}

// `to` counts in the list without the moved folder. With all, A, B, C, moving 1 to 3 takes A out
// and gives all, B, C, A. Targets out of range are clamped, and 0 becomes 1 so that the built-in
// folder stays in front.
void FolderState::reorderFolders(int from, int to)
{
    if (from < 0 || from >= int(m_folders.size()) || m_folders[size_t(from)].id == kAll)
        return;
    model::Folder moved = m_folders[size_t(from)];
    m_folders.erase(m_folders.begin() + from);
    int target = std::clamp(to, 0, int(m_folders.size()));
    if (!m_folders.empty() && m_folders.front().id == kAll && target < 1)
        target = 1;
    m_folders.insert(m_folders.begin() + target, std::move(moved));
    persist();
    changedNotify();
}

void FolderState::toggleFolderType(const QString &folderId, const QString &type)
{
    model::Folder *f = find(folderId);
    if (!f || folderId == kAll)
        return;
    // removeAll() returns how many entries it took out; zero means the type was off and is now
    // switched on.
    if (!f->types.removeAll(type))
        f->types << type;
    persist();
    changedNotify();
}

// The id is not checked against the folders; restore() is where an unknown selection falls back to
// "all".
void FolderState::setFolder(const QString &folderId)
{
    if (folderId == m_selected)
        return;
    m_selected = folderId;
    changedNotify();
}

void FolderState::deleteFolder(const QString &folderId)
{
    if (folderId == kAll)
        return;
    const auto removed = std::erase_if(m_folders, [&](const model::Folder &f) { return f.id == folderId; });
    if (removed == 0)
        return;
    // Done before the notification, so listeners do not find a selected id without a folder.
    if (m_selected == folderId)
        m_selected = kAll;
    persist();
    changedNotify();
}

// Counts messages, not chats: two chats with 3 and 4 unread give 7.
int FolderState::folderUnread(const QString &folderId)
{
    qint64 sum = 0;
    for (const auto &c : m_order ? m_order->chatsForFolder(folderId) : std::vector<model::Chat>())
        sum += c.unread;
    return int(sum);
}

bool FolderState::folderContainsChat(const QString &folderId, const QString &chatId) const
{
    const model::Folder *f = folderById(folderId);
    if (!f || folderId == kAll)
        return false;
    // A chat in the list goes through the full rule, type filters included. For an unknown id
    // there is no record to test types on, so only the two id lists decide.
    if (const model::Chat *chat = m_chatList.find(chatId))
        return chatInFolder(*f, *chat);
    // Guild channels join the lookup once guilds exist; an unknown chat is in only when included.
    return !f->excluded.contains(chatId) && f->included.contains(chatId);
}

// Looks only at the folder's own id lists; a chat shown because of its type gives false here,
// unlike in folderContainsChat().
bool FolderState::folderHasChat(const QString &folderId, const QString &chatId, bool excluded) const
{
    const model::Folder *f = folderById(folderId);
    if (!f)
        return false;
    return (excluded ? f->excluded : f->included).contains(chatId);
}

void FolderState::addChatToFolder(const QString &folderId, const QString &chatId, bool excluded)
{
    model::Folder *f = find(folderId);
    if (!f || folderId == kAll)
        return;
    QStringList &target = excluded ? f->excluded : f->included;
    QStringList &other = excluded ? f->included : f->excluded;
    // Taken from the opposite list first, so that a chat is not both included and excluded;
    // chatInFolder() would let the exclusion win.
    other.removeAll(chatId);
    if (!target.contains(chatId))
        target << chatId;
    persist();
    changedNotify();
}

// Dropping a chat from the included list does not hide it when a type filter still selects it;
// setChatInFolder() covers that case.
void FolderState::removeChatFromFolder(const QString &folderId, const QString &chatId, bool excluded)
{
    model::Folder *f = find(folderId);
    if (!f)
        return;
    if (!(excluded ? f->excluded : f->included).removeAll(chatId))
        return;
    persist();
    changedNotify();
}

void FolderState::toggleFolderChat(const QString &folderId, const QString &chatId, bool excluded)
{
    if (folderHasChat(folderId, chatId, excluded))
        removeChatFromFolder(folderId, chatId, excluded);
    else
        addChatToFolder(folderId, chatId, excluded);
}

void FolderState::setChatInFolder(const QString &folderId, const QString &chatId, bool in)
{
    model::Folder *f = find(folderId);
    if (!f || folderId == kAll)
        return;
    if (in) {
        addChatToFolder(folderId, chatId);
        return;
    }
    f->included.removeAll(chatId);
    const model::Chat *chat = m_chatList.find(chatId);
    // Leaving the included list is not enough when the types select the chat: a group taken out of
    // a folder with "groups" would still show, so it is excluded as well. A chat the types do not
    // match gets no exclusion.
    if (chat && folderMatchesTypes(*f, *chat) && !f->excluded.contains(chatId))
        f->excluded << chatId;
    persist();
    changedNotify();
}

void FolderState::toggleArchivedView()
{
    setShowArchived(!m_showArchived);
}

// Notifies even when the value stays the same.
void FolderState::setShowArchived(bool on)
{
    m_showArchived = on;
    changedNotify();
}

QStringList FolderState::visiblePinnedIds()
{
    QStringList ids;
    for (const auto &c : m_order ? m_order->visibleChats() : kNoChats) {
        if (c.pin)
            ids << c.id;
    }
    return ids;
}

void FolderState::applyPinOrder(const QStringList &visiblePinned)
{
    // Pins hidden at the moment (archived, deleted here) keep their places in the stored order; ids of chats
    // no longer pinned or gone from the list drop out, so they never come back at an old place.
    const QSet<QString> visible(visiblePinned.begin(), visiblePinned.end());
    QStringList order;
    qsizetype next = 0;
    // Visible pins fill the places of visible ids in their new order, and hidden pins stay where
    // they are. With A, H, B, C stored, H hidden but pinned, and C, A, B as the new visible order,
    // the result is C, H, A, B.
    for (const QString &id : m_chatList.pinOrder()) {
        if (!visible.contains(id)) {
            const model::Chat *hidden = m_chatList.find(id);
            if (hidden && hidden->pin && !order.contains(id))
                order << id;
        } else if (next < visiblePinned.size())
            order << visiblePinned[next++];
    }
    // Visible pins beyond those places, such as a chat the stored order did not have yet, go to
    // the end.
    for (; next < visiblePinned.size(); ++next)
        order << visiblePinned[next];
    m_chatList.setPinOrder(order);
    m_ctx.bumpChats();
}

// newIndex counts among the visible pins without this chat and is clamped to their range.
void FolderState::reorderPins(const QString &chatId, int newIndex)
{
    QStringList ids = visiblePinnedIds();
    ids.removeAll(chatId);
    ids.insert(std::clamp<qsizetype>(newIndex, 0, ids.size()), chatId);
    applyPinOrder(ids);
}

// Translates a place among the folder's pins into one in the shared order, by anchoring to a
// neighbour from the folder. With A, X, B, C pinned and X outside the folder, moving C to index 1
// puts it before B: A, X, C, B, which the folder shows as A, C, B.
void FolderState::reorderFolderPins(const QString &folderId, const QString &chatId, int newIndex)
{
    if (folderId == kAll || !folderById(folderId)) {
        reorderPins(chatId, newIndex);
        return;
    }
    QStringList block;
    for (const auto &c : m_order ? m_order->chatsForFolder(folderId) : std::vector<model::Chat>()) {
        if (c.pin)
            block << c.id;
    }
    block.removeAll(chatId);
    const qsizetype at = std::clamp<qsizetype>(newIndex, 0, block.size());
    QStringList ids = visiblePinnedIds();
    ids.removeAll(chatId);
    if (at < block.size()) {
        const qsizetype before = ids.indexOf(block[at]);
        ids.insert(before < 0 ? ids.size() : before, chatId);
    } else if (!block.isEmpty()) {
        // Past the folder's last pin the chat goes right behind that pin, not to the end of all
        // pins.
        const qsizetype after = ids.indexOf(block.back());
        ids.insert(after < 0 ? ids.size() : after + 1, chatId);
    } else {
        // No other pin in the folder to anchor to, so the chat goes in front of all visible pins.
        ids.prepend(chatId);
    }
    applyPinOrder(ids);
}

QString FolderState::chatPreviewLine(const model::Chat &chat) const
{
    return shownPreview(state::chatPreviewLine(chat, m_history.list(chat.id)));
}

// A chat that is not in the list gives an empty line.
QString FolderState::chatPreviewLine(const QString &chatId) const
{
    const model::Chat *chat = m_chatList.find(chatId);
    return chat ? chatPreviewLine(*chat) : QString();
}

void FolderState::restore()
{
    std::vector<model::Folder> folders = FolderStore::load(m_ctx.accountPrefs()).value_or(std::vector<model::Folder>());
    const auto all = std::find_if(folders.begin(), folders.end(), [](const auto &f) { return f.id == kAll; });
    // Copied before the erase below, which invalidates the iterator. A stored built-in folder
    // keeps its saved fields, such as a changed emoji; without one, or with nothing stored, a
    // fresh one is made.
    model::Folder builtIn = all == folders.end() ? builtInFolder() : *all;
    if (all != folders.end())
        folders.erase(all);
    folders.insert(folders.begin(), builtIn);
    m_folders = std::move(folders);
    if (!folderById(m_selected))
        m_selected = kAll;
    m_ctx.bumpChats();
    emit foldersChanged();
}

// Resets memory only: persist() is not called, so the default list does not overwrite the folders
// saved for the account.
void FolderState::clearSession()
{
    m_folders = {builtInFolder()};
    m_selected = kAll;
    m_showArchived = false;
    emit foldersChanged();
}

} // namespace state
