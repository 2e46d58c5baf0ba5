/*
 * Presents a filtered and sorted view of another chat model while storing only chat ids: m_ids
 * holds the order and m_rowById the way back from an id to its row. Chat data is read from the
 * source through the id, so source rows may shift without making the view wrong. Source signals
 * are turned into single inserts, removals and moves where possible, and rebuild handles the rest.
 * Proxies can be chained, since each one is itself a ChatRows. Both containers must change between
 * the matching begin and end calls.
 */
#include "state/ChatRowsProxy.h"

#include <QSet>

#include <algorithm>

namespace state {

ChatRowsProxy::ChatRowsProxy(QList<int> keyRoles, QObject *parent)
    : ChatRows(parent)
    , m_keyRoles(std::move(keyRoles))
{ }

// Drops the links to the old source by their stored handles and then starts over with a reset. A
// null source is allowed and gives an empty list.
void ChatRowsProxy::setSource(ChatRows *source)
{
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_source = source;
    if (source) {
        m_links << connect(source, &QAbstractItemModel::dataChanged, this, &ChatRowsProxy::sourceDataChanged);
        // Removal is handled before it happens, while the source can still tell which ids are in
        // the rows; the other handlers run after the change.
        m_links << connect(
            source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ChatRowsProxy::sourceAboutToRemove);
        m_links << connect(source, &QAbstractItemModel::rowsInserted, this, &ChatRowsProxy::sourceInserted);
        m_links << connect(source, &QAbstractItemModel::rowsMoved, this, &ChatRowsProxy::sourceMoved);
        m_links << connect(source, &QAbstractItemModel::modelReset, this, [this] { rebuild(true); });
        m_links << connect(source, &QAbstractItemModel::layoutChanged, this, [this] { rebuild(false); });
    }
    rebuild(true);
}

void ChatRowsProxy::setAccept(Accept accept)
{
    m_accept = std::move(accept);
    rebuild(false);
}

void ChatRowsProxy::setOrder(Before before)
{
    m_before = std::move(before);
    rebuild(false);
}

void ChatRowsProxy::invalidate()
{
    rebuild(false);
}

// Tests one chat again after something outside its record changed: it is removed, inserted or
// moved to its right place. An empty id is ignored.
void ChatRowsProxy::recheck(const QString &id)
{
    if (!m_source || id.isEmpty())
        return;
    const int at = rowOf(id);
    const model::Chat *chat = m_source->find(id);
    const bool in = chat && accepts(*chat);
    if (at >= 0 && !in)
        removeRow(at);
    else if (at < 0 && in)
        insertRow(id);
    else if (at >= 0)
        place(at);
}

int ChatRowsProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant ChatRowsProxy::data(const QModelIndex &index, int role) const
{
    if (!m_source || !index.isValid() || index.row() < 0 || index.row() >= int(m_ids.size()))
        return {};
    return m_source->data(m_source->index(m_source->rowOf(m_ids[size_t(index.row())])), role);
}

QHash<int, QByteArray> ChatRowsProxy::roleNames() const
{
    return m_source ? m_source->roleNames() : QHash<int, QByteArray>();
}

// Needs a source and a row within range; unlike data, it checks neither.
const model::Chat &ChatRowsProxy::chatAt(int row) const
{
    return m_source->chatAt(m_source->rowOf(m_ids[size_t(row)]));
}

bool ChatRowsProxy::before(const QString &a, const QString &b) const
{
    const int ra = m_source->rowOf(a);
    const int rb = m_source->rowOf(b);
    // Asks the rule both ways; if neither chat comes first, the source row decides. Two different
    // chats are therefore never equal, which the binary search relies on.
    if (m_before) {
        const model::Chat &ca = m_source->chatAt(ra);
        const model::Chat &cb = m_source->chatAt(rb);
        if (m_before(ca, cb))
            return true;
        if (m_before(cb, ca))
            return false;
    }
    return ra < rb;
}

// Binary search for the place of an id among rows already in order. With skip set, that row counts
// as absent: for 5 rows and skip 2, hi starts at 4, and mid 2 reads row 3. The result is the row's
// final position after a move.
int ChatRowsProxy::placeFor(const QString &id, int skip) const
{
    int lo = 0;
    int hi = int(m_ids.size()) - (skip >= 0 ? 1 : 0);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int at = skip >= 0 && mid >= skip ? mid + 1 : mid;
        if (before(m_ids[size_t(at)], id))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void ChatRowsProxy::reindex(int from, int to)
{
    for (int i = std::max(from, 0); i <= to && i < int(m_ids.size()); ++i)
        m_rowById.insert(m_ids[size_t(i)], i);
}

void ChatRowsProxy::insertRow(const QString &id)
{
    const int at = placeFor(id, -1);
    beginInsertRows({}, at, at);
    m_ids.insert(m_ids.begin() + at, id);
    reindex(at, int(m_ids.size()) - 1);
    endInsertRows();
    emit countChanged();
}

void ChatRowsProxy::removeRow(int row)
{
    beginRemoveRows({}, row, row);
    m_rowById.remove(m_ids[size_t(row)]);
    m_ids.erase(m_ids.begin() + row);
    // Each later row moved up by one, so its stored position is renewed to the end of the list.
    reindex(row, int(m_ids.size()) - 1);
    endRemoveRows();
    emit countChanged();
}

void ChatRowsProxy::place(int row)
{
    const int to = placeFor(m_ids[size_t(row)], row);
    if (to == row)
        return;
    // Qt counts the destination before the move. Going from row 1 to row 3 must be announced as 4,
    // the row it will stand in front of; going up needs no correction.
    beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
    // Only the rows between the two places move, once.
    if (to < row)
        std::rotate(m_ids.begin() + to, m_ids.begin() + row, m_ids.begin() + row + 1);
    else
        std::rotate(m_ids.begin() + row, m_ids.begin() + row + 1, m_ids.begin() + to + 1);
    reindex(std::min(row, to), std::max(row, to));
    endMoveRows();
}

void ChatRowsProxy::rebuild(bool reset)
{
    const int before = count();
    std::vector<QString> wanted;
    if (m_source) {
        wanted.reserve(size_t(m_source->count()));
        for (int r = 0; r < m_source->count(); ++r) {
            const model::Chat &c = m_source->chatAt(r);
            if (accepts(c))
                wanted.push_back(c.id);
        }
        // A stable sort keeps source order among equals, the same tie rule that before() applies
        // to single rows.
        if (m_before)
            std::stable_sort(wanted.begin(), wanted.end(), [this](const QString &a, const QString &b) {
                return m_before(m_source->chatAt(m_source->rowOf(a)), m_source->chatAt(m_source->rowOf(b)));
            });
    }
    // A reset replaces everything at once. The other branch reaches the same order in single
    // steps, so views can keep their position and selection.
    if (reset) {
        beginResetModel();
        m_ids = std::move(wanted);
        m_rowById.clear();
        reindex(0, int(m_ids.size()) - 1);
        endResetModel();
    } else {
        const QSet<QString> keep(wanted.begin(), wanted.end());
        // From the bottom up, so a removal does not shift the rows still to be checked.
        for (int row = int(m_ids.size()) - 1; row >= 0; --row)
            if (!keep.contains(m_ids[size_t(row)]))
                removeRow(row);
        // Walk the wanted order: a row in place stays, one further down moves up, a new one is inserted.
        for (int i = 0; i < int(wanted.size()); ++i) {
            // Rows before i already match, so the wanted id is at i, further down or absent. From
            // A B C to C A B, C moves from 2 to 0 and the others are then in place.
            const int at = rowOf(wanted[size_t(i)]);
            if (at == i)
                continue;
            if (at > i) {
                beginMoveRows({}, at, at, {}, i);
                QString id = std::move(m_ids[size_t(at)]);
                m_ids.erase(m_ids.begin() + at);
                m_ids.insert(m_ids.begin() + i, std::move(id));
                reindex(i, at);
                endMoveRows();
                continue;
            }
            beginInsertRows({}, i, i);
            m_ids.insert(m_ids.begin() + i, wanted[size_t(i)]);
            reindex(i, int(m_ids.size()) - 1);
            endInsertRows();
        }
    }
    // Neither the reset nor the inserts above announce the new count themselves.
    if (count() != before)
        emit countChanged();
}

void ChatRowsProxy::sourceDataChanged(
    const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // In Qt an empty role list means that anything may have changed, so it counts as a key change.
    const bool key
        = roles.isEmpty() || std::any_of(roles.begin(), roles.end(), [this](int r) { return m_keyRoles.contains(r); });
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        const QString id = m_source->chatAt(r).id;
        int at = rowOf(id);
        if (key) {
            const bool in = accepts(m_source->chatAt(r));
            if (at >= 0 && !in) {
                removeRow(at);
                continue;
            }
            if (at < 0 && in) {
                insertRow(id);
                // A new row is read in full by its views and needs no dataChanged of its own.
                continue;
            }
            if (at < 0)
                continue;
            place(at);
            // place may have moved the row, so its position is looked up again before the change
            // is passed on.
            at = rowOf(id);
        } else if (at < 0) {
            continue;
        }
        emit dataChanged(index(at), index(at), roles);
    }
}

void ChatRowsProxy::sourceAboutToRemove(const QModelIndex &, int first, int last)
{
    for (int r = last; r >= first; --r)
        if (const int at = rowOf(m_source->chatAt(r).id); at >= 0)
            removeRow(at);
}

void ChatRowsProxy::sourceInserted(const QModelIndex &, int first, int last)
{
    for (int r = first; r <= last; ++r)
        if (accepts(m_source->chatAt(r)))
            insertRow(m_source->chatAt(r).id);
}

void ChatRowsProxy::sourceMoved(const QModelIndex &, int first, int last, const QModelIndex &, int row)
{
    if (first != last) {
        rebuild(false);
        return;
    }
    // Only the moved row left its place in the source order, which breaks ties here.
    const int now = row > first ? row - 1 : row;
    if (const int at = rowOf(m_source->chatAt(now).id); at >= 0)
        place(at);
}

} // namespace state
