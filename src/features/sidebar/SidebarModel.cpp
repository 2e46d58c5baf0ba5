/*
 * Backs the sidebar column by chaining list models for the chats and the archive and turning
 * search, folder and sticker state into properties for QML. Chats flow from the application's
 * order into ChatLines, with a ChatFilterProxy between them only while a chip filters; bindLists
 * does that wiring. Search text goes from editSearch through the debounce to applySearch and into
 * the application's search state, whose change signal makes the view read mode, tabs and rows
 * again. resultRows keeps the rows it last built, and openResult takes an index into those.
 */
#include "features/sidebar/SidebarModel.h"

#include "features/sidebar/SearchResultLists.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/chatlist/ChatListOrder.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/FolderState.h"
#include "state/chatlist/SearchState.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/ProfileLookup.h"
#include "state/stickers/StickerState.h"
#include "state/stores/ChatListModel.h"

namespace sidebar {

void ChatFilterProxy::setFilter(ChatFilter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    invalidateFilter();
}

bool ChatFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_filter == ChatFilter::All)
        return true;
    const bool group = sourceModel()->index(sourceRow, 0, sourceParent).data(state::ChatListModel::GroupRole).toBool();
    return m_filter == ChatFilter::Group ? group : !group;
}

void ChatLines::setSourceModel(QAbstractItemModel *source)
{
    disconnect(m_link);
    // A new source is read afresh.
    m_pending.clear();
    QIdentityProxyModel::setSourceModel(source);
    // After the forwarding of the change itself, so a row hears of its line with the roles it comes from.
    if (source)
        m_link = connect(source, &QAbstractItemModel::dataChanged, this, &ChatLines::sourceChanged);
}

// Only the two line roles are computed, on each read, from the source row; a reader sees the new
// line at once even while its change notice still waits for flush.
QVariant ChatLines::data(const QModelIndex &index, int role) const
{
    if (role != LineTextRole && role != LineSourceRole)
        return QIdentityProxyModel::data(index, role);
    using R = state::ChatListModel;
    const QModelIndex at = mapToSource(index);
    // previewLine picks the source without looking at the preview text, so a LineSourceRole read
    // passes an empty string and spares fetching and converting the message.
    const PreviewLine line = rules::previewLine(at.data(R::SavedRole).toBool(), at.data(R::TypingRole).toString(),
        at.data(R::DraftLineRole).toString(),
        role == LineTextRole ? at.data(R::PreviewLineRole).toString() : QString());
    if (role == LineTextRole)
        return line.text;
    // Indexed by the enum value, so the names must keep the order of PreviewSource: Typing 0,
    // Draft 1, Preview 2.
    static const QString kNames[] = {QStringLiteral("typing"), QStringLiteral("draft"), QStringLiteral("preview")};
    return kNames[int(line.source)];
}

QHash<int, QByteArray> ChatLines::roleNames() const
{
    QHash<int, QByteArray> names = QIdentityProxyModel::roleNames();
    names.insert(LineTextRole, "lineText");
    names.insert(LineSourceRole, "lineSource");
    return names;
}

// Collects the rows whose line may have changed and leaves the telling to flush, queued when the
// first row enters an empty m_pending. Ten changes to one row before the event loop turns give one
// notice.
void ChatLines::sourceChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    using R = state::ChatListModel;
    // In Qt an empty role list means that every role may have changed.
    const auto has = [&](int role) { return roles.isEmpty() || roles.contains(role); };
    const bool source = has(R::SavedRole) || has(R::TypingRole) || has(R::DraftLineRole);
    if (!source && !has(R::PreviewLineRole))
        return;
    if (m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &ChatLines::flush, Qt::QueuedConnection);
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        // Persistent indexes follow a row that moves before flush runs. A new entry starts as
        // false, and once true it stays true, so a typing change followed by a plain preview
        // change still reports LineSourceRole.
        bool &known = m_pending[QPersistentModelIndex(mapFromSource(sourceModel()->index(r, 0)))];
        known = known || source;
    }
}

void ChatLines::flush()
{
    // Takes the batch out first, so a change that arrives while the signals below are handled
    // starts a new batch rather than altering the hash being walked.
    const QHash<QPersistentModelIndex, bool> pending = std::exchange(m_pending, {});
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        // The row was removed after its change was noted.
        if (!it.key().isValid())
            continue;
        const QModelIndex row = it.key();
        emit dataChanged(row, row, *it ? QList<int>{LineTextRole, LineSourceRole} : QList<int>{LineTextRole});
    }
}

SidebarModel::SidebarModel(QObject *parent)
    : QObject(parent)
{
    // The shown list reports every change of its source, moves included.
    connect(&m_lines, &QAbstractItemModel::rowsInserted, this, &SidebarModel::countPins);
    connect(&m_lines, &QAbstractItemModel::rowsRemoved, this, &SidebarModel::countPins);
    connect(&m_lines, &QAbstractItemModel::rowsMoved, this, &SidebarModel::countPins);
    connect(&m_lines, &QAbstractItemModel::dataChanged, this, &SidebarModel::countPins);
    connect(&m_lines, &QAbstractItemModel::modelReset, this, &SidebarModel::countPins);
    connect(&m_lines, &QAbstractItemModel::layoutChanged, this, &SidebarModel::countPins);
}

// The filter proxies follow their sources only while a chip filters: a sort-filter proxy turns every move of a
// row into a new layout of all rows, which a new message in any chat would otherwise cost.
void SidebarModel::bindLists()
{
    state::ChatListOrder *order = m_app ? m_app->order() : nullptr;
    const bool filtered = order && m_filter != ChatFilter::All;
    QAbstractItemModel *folder = order ? order->folderModel() : nullptr;
    QAbstractItemModel *archive = order ? order->archivedModel() : nullptr;
    const auto follow = [](QAbstractProxyModel &proxy, QAbstractItemModel *source) {
        if (proxy.sourceModel() != source)
            proxy.setSourceModel(source);
    };
    // The filter is fed before the shown list turns to it and let go after the list has left it.
    follow(m_chats, filtered ? folder : m_chats.sourceModel());
    follow(m_archived, filtered ? archive : m_archived.sourceModel());
    follow(m_lines, filtered ? &m_chats : folder);
    follow(m_archivedLines, filtered ? &m_archived : archive);
    // With no chip filtering, the calls above left the filter proxies as they were; only now, with
    // the shown lists on the direct models, are they emptied, which stops them tracking row moves.
    if (!filtered) {
        follow(m_chats, nullptr);
        follow(m_archived, nullptr);
    }
    countPins();
}

void SidebarModel::countPins()
{
    const int n = pinnedCount();
    if (n == m_pinnedRows)
        return;
    m_pinnedRows = n;
    emit pinnedRowsChanged();
}

SidebarModel::~SidebarModel() = default;

void SidebarModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    m_links.clear();
    m_debounce.reset();
    m_app = app;
    if (app) {
        m_debounce
            = std::make_unique<SearchDebounce>(app->clock(), this, [this](const QString &text) { applySearch(text); });
        // The query feeds the mode, the results, the archive entry and the recent picks, so one
        // change is passed on as four signals.
        m_links << connect(app->search(), &state::SearchState::searchChanged, this, &SidebarModel::modeChanged);
        m_links << connect(app->search(), &state::SearchState::searchChanged, this, &SidebarModel::resultsChanged);
        m_links << connect(app->search(), &state::SearchState::searchChanged, this, &SidebarModel::archiveChanged);
        m_links << connect(app->search(), &state::SearchState::searchChanged, this, &SidebarModel::recentRowsChanged);
        // Passes changes of the listed chats on to the recent picks. The link runs one way, so a
        // search change does not make the view read suggestedRows again.
        m_links << connect(this, &SidebarModel::surfaceChanged, this, &SidebarModel::recentRowsChanged);
        m_links << connect(
            app->order()->archivedModel(), &state::ChatRows::countChanged, this, &SidebarModel::archiveChanged);
        // Names and pictures of the listed chats, and which chats are listed.
        state::ChatRows *listed = app->order()->visibleModel();
        m_links << connect(listed, &QAbstractItemModel::dataChanged, this, &SidebarModel::surfaceChanged);
        m_links << connect(listed, &QAbstractItemModel::rowsInserted, this, &SidebarModel::surfaceChanged);
        m_links << connect(listed, &QAbstractItemModel::rowsRemoved, this, &SidebarModel::surfaceChanged);
        m_links << connect(listed, &QAbstractItemModel::rowsMoved, this, &SidebarModel::surfaceChanged);
        m_links << connect(listed, &QAbstractItemModel::modelReset, this, &SidebarModel::surfaceChanged);
        m_links << connect(app->folders(), &state::FolderState::foldersChanged, this, &SidebarModel::modeChanged);
        m_links << connect(
            app->stickers(), &state::StickerState::customEmojiChanged, this, &SidebarModel::customEmojiChanged);
    }
    // Sent for a null application too, when the getters fall back to empty or default values.
    emit appChanged();
    emit customEmojiChanged();
    emit filterChanged();
    emit modeChanged();
    emit archiveChanged();
    emit surfaceChanged();
    bindLists();
}

QAbstractItemModel *SidebarModel::chats()
{
    return &m_lines;
}

QAbstractItemModel *SidebarModel::archived()
{
    return &m_archivedLines;
}

void SidebarModel::setFilter(int filter)
{
    // Out-of-range chips are pulled in: -1 becomes All, 7 becomes Group.
    const auto f = ChatFilter(std::clamp(filter, 0, 2));
    if (f == m_filter)
        return;
    m_filter = f;
    m_chats.setFilter(f);
    m_archived.setFilter(f);
    bindLists();
    emit filterChanged();
}

void SidebarModel::setSearchFocused(bool on)
{
    if (on == m_focused)
        return;
    m_focused = on;
    emit modeChanged();
}

// Without an application the query is empty and the archive is off, leaving focus alone to choose
// between "presearch" and "chats". The query is the applied one, so typing switches to "results"
// only after the debounce has passed the text on.
QString SidebarModel::mode() const
{
    const QString query = m_app ? m_app->search()->sidebarQuery() : QString();
    const bool archive = m_app && m_app->folders()->showArchived();
    switch (rules::listMode(query, m_focused, archive)) {
    case ListMode::Results:
        return QStringLiteral("results");
    case ListMode::PreSearch:
        return QStringLiteral("presearch");
    case ListMode::Archive:
        return QStringLiteral("archive");
    case ListMode::Chats:
        break;
    }
    return QStringLiteral("chats");
}

// Updates the field's text at once, while the search itself waits in the debounce; with no
// application there is no debounce and only the text changes.
void SidebarModel::editSearch(const QString &text)
{
    if (text != m_text) {
        m_text = text;
        emit searchTextChanged();
    }
    if (m_debounce)
        m_debounce->edit(text);
}

void SidebarModel::clearSearch()
{
    if (!m_text.isEmpty()) {
        m_text.clear();
        emit searchTextChanged();
    }
    if (m_debounce)
        m_debounce->clear();
}

void SidebarModel::applySearch(const QString &text)
{
    if (m_app)
        m_app->search()->setChatSearch(text);
}

bool SidebarModel::showArchiveEntry() const
{
    if (!m_app)
        return false;
    return rules::showArchiveEntry(int(m_app->order()->archivedModel()->count()), 0, m_app->search()->sidebarQuery());
}

int SidebarModel::pinnedCount() const
{
    // Stops at the first unpinned row: pinned, pinned, unpinned, pinned counts as 2.
    int n = 0;
    while (n < m_lines.rowCount() && m_lines.index(n, 0).data(state::ChatListModel::PinRole).toBool())
        ++n;
    return n;
}

int SidebarModel::archiveCount() const
{
    return m_app ? m_app->order()->archivedModel()->count() : 0;
}

void SidebarModel::dropPinned(const QString &chatId, int oldIndex, int finalIndex, int count)
{
    const auto at = rules::pinDropIndex(oldIndex, finalIndex, count);
    if (!at || !m_app)
        return;
    // The index counts the pinned chats of this folder only, never other folders' pins.
    m_app->folders()->reorderFolderPins(m_app->folders()->selectedFolderId(), chatId, *at);
}

SearchLists SidebarModel::searchLists() const
{
    return m_app ? searchListsOf(*m_app) : SearchLists();
}

QStringList SidebarModel::searchTabs() const
{
    if (!m_app)
        return {QStringLiteral("all")};
    const auto *s = m_app->search();
    return rules::searchTabs(int(s->chatHits().size()), int(s->userResults().size()), int(s->groupResults().size()),
        int(s->messageHits().size()));
}

// Reading also writes: a choice whose tab is gone is replaced in m_category without a signal. With
// "groups" chosen and only "all" and "chats" on offer, it becomes "all" and stays so when groups
// return.
QString SidebarModel::searchCategory()
{
    m_category = rules::effectiveCategory(m_category, searchTabs());
    return m_category;
}

void SidebarModel::setSearchCategory(const QString &category)
{
    if (category == m_category)
        return;
    m_category = category;
    emit resultsChanged();
}

QVariantList SidebarModel::resultRows()
{
    // Kept because openResult receives only a row number, which must match the rows the view was
    // last given.
    m_rows = sidebar::resultRows(searchLists(), searchCategory());
    return resultRowMaps(m_rows);
}

namespace {

QVariantList surfaceRows(const std::vector<model::Chat> &chats)
{
    QVariantList out;
    for (const auto &c : chats)
        out << QVariantMap{{QStringLiteral("chatId"), c.id}, {QStringLiteral("name"), c.name},
            {QStringLiteral("gradient"), c.av}, {QStringLiteral("initials"), c.txt},
            {QStringLiteral("photo"), c.saved ? QString() : c.avatarUrl}};
    return out;
}

} // namespace

QVariantList SidebarModel::recentRows() const
{
    return m_app ? surfaceRows(m_app->search()->recentChats()) : QVariantList();
}

QVariantList SidebarModel::suggestedRows() const
{
    return m_app ? surfaceRows(m_app->search()->suggestedChats()) : QVariantList();
}

void SidebarModel::openFromSurface(const QString &chatId)
{
    setSearchFocused(false);
    if (m_app)
        m_app->lookup()->openChatFromSearch(chatId);
}

void SidebarModel::openResult(int row)
{
    if (!m_app || row < 0 || row >= int(m_rows.size()))
        return;
    // The row and the lists are copied before clearSearch: an emptied query can make the view read
    // resultRows again, which replaces m_rows, and the row's index might no longer match the
    // search state's lists.
    const ResultRow r = m_rows[size_t(row)];
    const SearchLists lists = searchLists();
    clearSearch();
    // A chat needs only its id; the other kinds are handed the copied lists too, since a row's
    // index points into users or groups there.
    if (r.kind == ResultRow::Kind::Chat)
        m_app->lookup()->openChatFromSearch(r.chatId);
    else
        openLookupResult(*m_app->lookup(), r, lists);
}

// Turns the list into a map keyed by id, so a row can look its emoji up directly; if an id
// repeats, the later entry wins.
QVariantMap SidebarModel::customEmoji() const
{
    QVariantMap out;
    if (!m_app)
        return out;
    for (const QVariant &entry : m_app->stickers()->customEmojiList()) {
        const QVariantMap e = entry.toMap();
        out.insert(e.value(QStringLiteral("id")).toString(),
            QVariantMap{{QStringLiteral("format"), e.value(QStringLiteral("format"))},
                {QStringLiteral("data"), e.value(QStringLiteral("data"))}});
    }
    return out;
}

// Blank parts are skipped and inner whitespace is collapsed, so line breaks do not reach the
// reader. "Anna", "hi\n there", an empty time and 2 unread give "Anna, hi there, " followed by the
// translated unread text for 2.
QString SidebarModel::spokenRow(const QString &name, const QString &line, const QString &time, int unread)
{
    QStringList parts;
    for (const QString &part : {name, line, time})
        if (!part.trimmed().isEmpty())
            parts << part.simplified();
    if (unread > 0)
        parts << l10n::tr(QStringLiteral("непрочитанных: %1")).arg(unread);
    return parts.join(QStringLiteral(", "));
}

} // namespace sidebar
