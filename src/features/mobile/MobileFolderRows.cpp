/*
 * Lists the app's folders as rows for the folder strip and the folder manager and passes both
 * pages' actions on to the app state. A change of folders, chats or language runs rebuild(), which
 * computes a full new list and lets syncRows() apply the differences. The actions do not touch the
 * rows themselves; their results arrive through that same path. Without an app the list is empty
 * and the actions do nothing.
 */
#include "features/mobile/MobileFolderRows.h"

#include "features/mobile/MobileFolderRules.h"
#include "features/settings/FolderActions.h"
#include "features/settings/SettingsFormat.h"
#include "state/chatlist/ChatListOrder.h"
#include "state/chatlist/FolderState.h"

#include <algorithm>
#include <climits>

namespace mobile {

QVariant FolderRow::data(int role) const
{
    switch (role) {
    case FolderIdRole:
        return folderId;
    case NameRole:
        return name;
    case EmojiRole:
        return emoji;
    case ColorRole:
        return color;
    case UnreadRole:
        return unread;
    case CaptionRole:
        return caption;
    case SelectedRole:
        return selected;
    case BuiltInRole:
        return builtIn;
    default:
        return {};
    }
}

// The folder id is left out, being the key by which syncRows() paired the two rows. Each other
// field needs its line here, or a change in it would never reach the stored row.
QList<int> FolderRow::changedRoles(const FolderRow &a, const FolderRow &b)
{
    QList<int> roles;
    if (a.name != b.name)
        roles << NameRole;
    if (a.emoji != b.emoji)
        roles << EmojiRole;
    if (a.color != b.color)
        roles << ColorRole;
    if (a.unread != b.unread)
        roles << UnreadRole;
    if (a.caption != b.caption)
        roles << CaptionRole;
    if (a.selected != b.selected)
        roles << SelectedRole;
    if (a.builtIn != b.builtIn)
        roles << BuiltInRole;
    return roles;
}

MobileFolderRows::MobileFolderRows(QObject *parent)
    : QAbstractListModel(parent)
{ }

QVariant MobileFolderRows::data(const QModelIndex &index, int role) const
{
    // Keeps row -1 of an invalid index away from the size_t cast.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    return m_rows[size_t(index.row())].data(role);
}

QHash<int, QByteArray> MobileFolderRows::roleNames() const
{
    static const QHash<int, QByteArray> kNames{{FolderRow::FolderIdRole, "folderId"}, {FolderRow::NameRole, "name"},
        {FolderRow::EmojiRole, "emoji"}, {FolderRow::ColorRole, "folderColor"}, {FolderRow::UnreadRole, "unread"},
        {FolderRow::CaptionRole, "caption"}, {FolderRow::SelectedRole, "selected"},
        {FolderRow::BuiltInRole, "builtIn"}};
    return kNames;
}

void MobileFolderRows::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    m_links.clear();
    m_app = app;
    if (app) {
        m_links << connect(app->folders(), &state::FolderState::foldersChanged, this, &MobileFolderRows::rebuild);
        // Unread totals and chat counts follow the chats.
        m_links << connect(app, &state::AppState::chatsRevChanged, this, &MobileFolderRows::rebuild);
        // Rows hold finished texts, such as the caption, so a new language needs them built again.
        m_links << connect(app, &state::AppState::localeRevChanged, this, &MobileFolderRows::rebuild);
    }
    rebuild();
    emit appChanged();
}

void MobileFolderRows::setWithBuiltIn(bool on)
{
    if (on == m_withBuiltIn)
        return;
    m_withBuiltIn = on;
    // Before the signal, so its handlers see the rows that fit the new setting.
    rebuild();
    emit withBuiltInChanged();
}

QString MobileFolderRows::selectedId() const
{
    return m_app ? m_app->folders()->selectedFolderId() : QString();
}

void MobileFolderRows::rebuild()
{
    std::vector<FolderRow> next;
    if (m_app) {
        state::FolderState *folders = m_app->folders();
        for (const model::Folder &f : folders->folders()) {
            // The id "all" counts as built-in even when the flag is not set; remove() applies the
            // same rule.
            const bool builtIn = f.builtIn || f.id == QLatin1String("all");
            if (builtIn && !m_withBuiltIn)
                continue;
            const auto chats = m_app->order()->chatsForFolder(f.id);
            // Summed in 64 bits and clamped to the int of the row below: two chats with 2000000000
            // unread each make 4000000000, shown as 2147483647 instead of wrapping to a negative
            // number.
            qint64 unread = 0;
            for (const model::Chat &c : chats)
                unread += c.unread;
            next.push_back({f.id, state::FolderState::shownName(f), f.emoji, f.color,
                int(std::min<qint64>(unread, INT_MAX)), settings::SettingsFormat::chatCount(int(chats.size())),
                f.id == folders->selectedFolderId(), builtIn});
        }
    }
    const int before = rowCount();
    // selectedId() reads the app state live and cannot tell what it was before, so the last
    // announced id is kept to notice a change.
    const QString selectedBefore = m_lastSelected;
    syncRows(*this, m_rows, next);
    if (rowCount() != before)
        emit countChanged();
    // After the rows were synced, so a handler of selectedIdChanged finds the `selected` roles
    // already up to date.
    m_lastSelected = selectedId();
    if (m_lastSelected != selectedBefore)
        emit selectedIdChanged();
}

QVariantList MobileFolderRows::recommended()
{
    return settings::recommendedFolderRows();
}

void MobileFolderRows::select(const QString &folderId)
{
    // No signal from here: selectedIdChanged is left to the next rebuild(), which compares the
    // ids.
    if (m_app)
        m_app->folders()->setFolder(folderId);
}

void MobileFolderRows::remove(const QString &folderId)
{
    if (!m_app)
        return;
    const model::Folder *folder = m_app->folders()->folderById(folderId);
    // An unknown id is ignored, and the built-in folder cannot be removed even if a page asks for
    // it.
    if (!folder || folder->builtIn || folderId == QLatin1String("all"))
        return;
    settings::deleteFolder(*m_app, folderId);
}

QString MobileFolderRows::create()
{
    // An empty id tells the caller that there was no app and nothing was created.
    return m_app ? m_app->folders()->createFolder(QStringLiteral("Новая папка")).id : QString();
}

void MobileFolderRows::addRecommended(int index)
{
    if (m_app)
        settings::addRecommendedFolder(*m_app, index);
}

void MobileFolderRows::move(int from, int to)
{
    if (!m_app || from < 0 || from >= rowCount() || to < 0)
        return;
    // With the built-in folder listed, rows match the stored order one to one. Without it they are
    // shifted: when it is stored first, the user's folder in row 0 is at stored position 1, so
    // both positions are converted before the reorder.
    const auto [storedFrom, storedTo] = m_withBuiltIn ? std::pair{from, to} : folderStoredPositions(from, to);
    m_app->folders()->reorderFolders(storedFrom, storedTo);
}

} // namespace mobile
