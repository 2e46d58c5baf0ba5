/*
 * Keeps the mobile home list in step with the selected folder, the archive and the quick filter.
 * follow picks the source model, the proxy m_rows passes its chats through keeps, and changes in
 * the rows end in listChanged, which makes QML read the derived properties again. Chips, counts
 * and the empty state are computed on each read and not stored. A pull to refresh runs as a
 * detached coroutine guarded by m_refreshing.
 */
#include "features/mobile/MobileHomeList.h"

#include "features/sidebar/SidebarRules.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/stores/ChatListModel.h"

#include <QVariantMap>

namespace mobile {

namespace {

bool isChannel(const model::Chat &chat)
{
    return chat.kind == QLatin1String("channel");
}

} // namespace

QList<MobileHomeList::Chip> MobileHomeList::visibleChips(bool anyUnread, const QString &chosen)
{
    QList<Chip> chips{{QStringLiteral("all"), QStringLiteral("Все")}};
    // The chosen chip stays even after the last unread chat is read, so the active filter does not
    // lose its chip.
    if (anyUnread || chosen == QLatin1String("unread"))
        chips.append({QStringLiteral("unread"), QStringLiteral("Непрочит.")});
    chips.append({QStringLiteral("dm"), QStringLiteral("Личные")});
    chips.append({QStringLiteral("groups"), QStringLiteral("Группы")});
    chips.append({QStringLiteral("channels"), QStringLiteral("Каналы")});
    return chips;
}

// A chat of kind "channel" is kept out of both "dm" and "groups", whatever its group flag says, so
// these two and "channels" never overlap. The key "all" has no branch and takes the final return.
bool MobileHomeList::keeps(const QString &key, const model::Chat &chat)
{
    if (key == QLatin1String("unread"))
        return chat.unread > 0;
    if (key == QLatin1String("dm"))
        return !chat.group && !isChannel(chat);
    if (key == QLatin1String("groups"))
        return chat.group && !isChannel(chat);
    if (key == QLatin1String("channels"))
        return isChannel(chat);
    return true;
}

int MobileHomeList::slideDirection(const QStringList &folderIds, const QString &from, const QString &to)
{
    // With the folders [all, work, family], going from family to all compares 0 < 2 and gives -1.
    // A missing target gives -1 from any listed folder; two missing ids are equal and give +1.
    return folderIds.indexOf(to) < folderIds.indexOf(from) ? -1 : 1;
}

MobileHomeList::MobileHomeList(QObject *parent)
    : QObject(parent)
    , m_rows({state::ChatListModel::UnreadRole, state::ChatListModel::GroupRole, state::ChatListModel::KindRole,
                 state::ChatListModel::PinRole},
          this)
{
    // The lambda reads m_filter at the time of the call, so a new filter takes effect on existing
    // rows only after invalidate.
    m_rows.setAccept([this](const model::Chat &chat) { return keeps(m_filter, chat); });
    // Pins, counts and the empty state follow the rows.
    connect(&m_rows, &QAbstractItemModel::rowsInserted, this, &MobileHomeList::listChanged);
    connect(&m_rows, &QAbstractItemModel::rowsRemoved, this, &MobileHomeList::listChanged);
    connect(&m_rows, &QAbstractItemModel::rowsMoved, this, &MobileHomeList::listChanged);
    connect(&m_rows, &QAbstractItemModel::modelReset, this, &MobileHomeList::listChanged);
    connect(&m_rows, &QAbstractItemModel::dataChanged, this, &MobileHomeList::listChanged);
}

void MobileHomeList::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    // Only the links to the old app are cut; those to m_rows, made in the constructor, last as
    // long as this object.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_app = app;
    if (app) {
        // A folder change goes to follow, not straight to listChanged, because it may call for
        // another source model.
        m_links << connect(app->folders(), &state::FolderState::foldersChanged, this, &MobileHomeList::follow);
        m_links << connect(
            app->chatList(), &state::ChatListState::chatsLoadedChanged, this, &MobileHomeList::listChanged);
        // The chips and the archive entry read the folder's and the archive's rows.
        for (QAbstractItemModel *model : {static_cast<QAbstractItemModel *>(app->order()->folderModel()),
                 static_cast<QAbstractItemModel *>(app->order()->archivedModel())}) {
            m_links << connect(model, &QAbstractItemModel::rowsInserted, this, &MobileHomeList::listChanged);
            m_links << connect(model, &QAbstractItemModel::rowsRemoved, this, &MobileHomeList::listChanged);
            m_links << connect(model, &QAbstractItemModel::dataChanged, this, &MobileHomeList::listChanged);
            m_links << connect(model, &QAbstractItemModel::modelReset, this, &MobileHomeList::listChanged);
        }
    }
    follow();
    emit appChanged();
}

void MobileHomeList::follow()
{
    state::ChatRows *source = nullptr;
    // The casts give both branches the common base type that the conditional expression needs.
    if (m_app)
        source = archiveView() ? static_cast<state::ChatRows *>(m_app->order()->archivedModel())
                               : static_cast<state::ChatRows *>(m_app->order()->folderModel());
    // The source is set only when it differs, so a folder signal that keeps the same model does
    // not set it again. The source is in place before noteFolder may announce a slide.
    if (m_rows.source() != source)
        m_rows.setSource(source);
    noteFolder();
    emit listChanged();
}

void MobileHomeList::noteFolder()
{
    if (!m_app)
        return;
    const QString now = m_app->folders()->selectedFolderId();
    // The first folder seen is just remembered: there is no earlier one to slide from.
    if (!m_lastFolder) {
        m_lastFolder = now;
        return;
    }
    if (*m_lastFolder == now)
        return;
    QStringList ids;
    for (const model::Folder &folder : m_app->folders()->folders())
        ids << folder.id;
    // exchange hands over the old id and stores the new one before folderSlide is emitted, so a
    // handler that leads back here finds no change and does not slide twice.
    const int direction = slideDirection(ids, *std::exchange(m_lastFolder, now), now);
    emit folderSlide(direction);
}

void MobileHomeList::setQuickFilter(const QString &key)
{
    ++m_revision;
    // Filtering again is skipped for the same key, while the revision and both signals still go
    // out. The key is stored before invalidate because keeps reads it.
    if (m_filter != key) {
        m_filter = key;
        m_rows.invalidate();
    }
    emit quickFilterChanged();
    emit listChanged();
}

QVariantList MobileHomeList::chips() const
{
    QVariantList out;
    for (const Chip &chip : visibleChips(anyUnread(), m_filter))
        out.append(QVariantMap{{QStringLiteral("key"), chip.key}, {QStringLiteral("label"), l10n::tr(chip.label)},
            {QStringLiteral("chosen"), chip.key == m_filter}});
    return out;
}

bool MobileHomeList::anyUnread() const
{
    if (!m_app)
        return false;
    // Reads the folder's own rows and not m_rows: under the "dm" filter an unread group would be
    // hidden there and the unread chip would vanish.
    const state::ChatRows *folder = m_app->order()->folderModel();
    for (int i = 0; i < folder->count(); ++i)
        if (folder->chatAt(i).unread > 0)
            return true;
    return false;
}

int MobileHomeList::pinnedCount() const
{
    // Counts the unbroken run of pinned chats at the top: pins of yes, yes, no, yes give 2.
    int pinned = 0;
    while (pinned < m_rows.rowCount() && m_rows.chatAt(pinned).pin)
        ++pinned;
    return pinned;
}

int MobileHomeList::archivedCount() const
{
    return m_app ? m_app->order()->archivedModel()->count() : 0;
}

bool MobileHomeList::archiveView() const
{
    return m_app && m_app->folders()->showArchived();
}

bool MobileHomeList::loading() const
{
    return m_app && sidebar::rules::showSkeleton(m_app->chatList()->chatsLoaded(), m_rows.rowCount());
}

QString MobileHomeList::emptyText() const
{
    return l10n::tr(archiveView() ? QStringLiteral("Нет архивных чатов") : QStringLiteral("Нет чатов в этой папке"));
}

void MobileHomeList::refresh()
{
    if (m_refreshing || !m_app)
        return;
    // Set before the coroutine starts, since a task that finishes at once would clear the flag
    // first and leave it stuck at true.
    m_refreshing = true;
    emit refreshingChanged();
    state::detach(runRefresh(), QStringLiteral("MobileHomeList"));
}

QCoro::Task<> MobileHomeList::runRefresh()
{
    // This object may be destroyed while syncNow is awaited, so members are touched again only
    // after the guard is checked. Without an app the wait is skipped and the flag is still
    // cleared.
    QPointer self(this);
    if (QPointer<state::AppState> app = m_app)
        co_await app->syncNow();
    if (!self)
        co_return;
    m_refreshing = false;
    emit refreshingChanged();
}

} // namespace mobile
