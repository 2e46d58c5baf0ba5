/*
 * Shows a filtered and optionally re-sorted view of another chat list by keeping source row
 * numbers and passing reads on to the source. Two arrays mirror each other: m_rows gives the
 * source row of a row here, m_rowOfSource the way back, with -1 for a chat that is not listed. The
 * handlers of the source's signals first bring these numbers in line with the source, then add,
 * drop or move single rows at places found by binary search. A change of the filter or order goes
 * through rebuild(), which turns the old list into the wanted one step by step, while a change of
 * the source resets the model.
 */
#include "state/chatlist/ChatRowsProxy.h"

#include <algorithm>

namespace state {

ChatRowsProxy::ChatRowsProxy(QList<int> keyRoles, QObject *parent)
    : ChatRows(parent)
    , m_keyRoles(std::move(keyRoles))
{ }

// A null source is allowed and leaves an empty list. The old links are cut first, so signals of
// the former source cannot renumber rows that now belong to another.
void ChatRowsProxy::setSource(ChatRows *source)
{
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_source = source;
    if (source) {
        m_links << connect(source, &QAbstractItemModel::dataChanged, this, &ChatRowsProxy::sourceDataChanged);
        // Removal is followed in two steps: the rows here leave while the source still holds the
        // chats under their old numbers, and the remaining numbers are shifted once the source has
        // dropped them.
        m_links << connect(
            source, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ChatRowsProxy::sourceAboutToRemove);
        m_links << connect(source, &QAbstractItemModel::rowsRemoved, this, &ChatRowsProxy::sourceRemoved);
        m_links << connect(source, &QAbstractItemModel::rowsInserted, this, &ChatRowsProxy::sourceInserted);
        m_links << connect(source, &QAbstractItemModel::rowsMoved, this, &ChatRowsProxy::sourceMoved);
        // Emptied as the source's reset begins: a sibling's observer that reads these rows before they are
        // rebuilt must not follow old row numbers into the new source.
        m_links << connect(source, &QAbstractItemModel::modelAboutToBeReset, this, &ChatRowsProxy::sourceAboutToReset);
        m_links << connect(source, &QAbstractItemModel::modelReset, this, [this] { rebuild(true); });
        // The rows are kept as source rows: a new layout of the source leaves nothing to follow.
        m_links << connect(source, &QAbstractItemModel::layoutChanged, this, [this] { rebuild(true); });
        // A view may outlive the state it was bound to (a kept layout at sign-out): its rows go with it.
        m_links << connect(source, &QObject::destroyed, this, [this] { setSource(nullptr); });
    }
    rebuild(true);
}

// An empty function accepts every chat.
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

// Compares whether the chat is listed with whether it should be, and inserts, removes or moves its
// row accordingly. An id the source does not have counts as not accepted. No dataChanged is sent,
// so this is for a changed rule, not for changed chat data.
void ChatRowsProxy::recheck(const QString &id)
{
    if (!m_source || id.isEmpty())
        return;
    const int at = rowOf(id);
    const int source = m_source->rowOf(id);
    const bool in = source >= 0 && accepts(m_source->chatAt(source));
    if (at >= 0 && !in)
        removeRow(at);
    else if (at < 0 && in)
        insertRow(source);
    else if (at >= 0)
        place(at);
}

int ChatRowsProxy::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatRowsProxy::data(const QModelIndex &index, int role) const
{
    if (!m_source || !index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    return m_source->data(m_source->index(m_rows[size_t(index.row())]), role);
}

QHash<int, QByteArray> ChatRowsProxy::roleNames() const
{
    return m_source ? m_source->roleNames() : QHash<int, QByteArray>();
}

// Has no bounds check: the caller needs a source and a row from 0 to count() - 1.
const model::Chat &ChatRowsProxy::chatAt(int row) const
{
    return m_source->chatAt(m_rows[size_t(row)]);
}

int ChatRowsProxy::rowOf(const QString &id) const
{
    const int source = m_source ? m_source->rowOf(id) : -1;
    // The size check matters while the source is changing: after sourceAboutToReset() the map is
    // empty, though the source may already find the id. The answer is then -1.
    return source >= 0 && source < int(m_rowOfSource.size()) ? m_rowOfSource[size_t(source)] : -1;
}

// Falling back to the source row makes this a total order, so two different rows never tie and
// placeFor() finds exactly one place. With equal keys, source row 3 comes before source row 5.
bool ChatRowsProxy::before(int a, int b) const
{
    if (m_before) {
        const model::Chat &ca = m_source->chatAt(a);
        const model::Chat &cb = m_source->chatAt(b);
        if (m_before(ca, cb))
            return true;
        if (m_before(cb, ca))
            return false;
    }
    return a < b;
}

// Binary search, so the rows other than `skip` must already be in order. The result counts without
// the skipped row, which makes it the row's final place after a move. With m_rows {4, 7, 9}, no
// order set and source row 8, the search passes 7, stops before 9 and returns 2.
int ChatRowsProxy::placeFor(int source, int skip) const
{
    int lo = 0;
    int hi = int(m_rows.size()) - (skip >= 0 ? 1 : 0);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        // From the skipped row on, the real position is one further: with skip 1, mid 1 reads row
        // 2.
        const int at = skip >= 0 && mid >= skip ? mid + 1 : mid;
        if (before(m_rows[size_t(at)], source))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Rewrites the way back for rows `from` to `to`, both included. It touches listed rows only, so
// whoever unlists a row must set its entry to -1.
void ChatRowsProxy::reindex(int from, int to)
{
    for (int i = std::max(from, 0); i <= to && i < int(m_rows.size()); ++i)
        m_rowOfSource[size_t(m_rows[size_t(i)])] = i;
}

// The source row must not be listed yet. Both arrays are updated before endInsertRows(), because
// views read the model as soon as that signal arrives.
void ChatRowsProxy::insertRow(int source)
{
    const int at = placeFor(source, -1);
    beginInsertRows({}, at, at);
    m_rows.insert(m_rows.begin() + at, source);
    reindex(at, int(m_rows.size()) - 1);
    endInsertRows();
    emit countChanged();
}

void ChatRowsProxy::removeRow(int row)
{
    beginRemoveRows({}, row, row);
    // Cleared before the erase, while m_rows still tells which source row this was.
    m_rowOfSource[size_t(m_rows[size_t(row)])] = -1;
    m_rows.erase(m_rows.begin() + row);
    reindex(row, int(m_rows.size()) - 1);
    endRemoveRows();
    emit countChanged();
}

void ChatRowsProxy::place(int row)
{
    const int to = placeFor(m_rows[size_t(row)], row);
    if (to == row)
        return;
    // Qt wants the row to insert before, counted before the move, while `to` is the final place:
    // moving row 2 to 5 passes 6, moving row 5 to 2 passes 2.
    beginMoveRows({}, row, row, {}, to > row ? to + 1 : to);
    // Only the rows between the two places move, once.
    if (to < row)
        std::rotate(m_rows.begin() + to, m_rows.begin() + row, m_rows.begin() + row + 1);
    else
        std::rotate(m_rows.begin() + row, m_rows.begin() + row + 1, m_rows.begin() + to + 1);
    reindex(std::min(row, to), std::max(row, to));
    endMoveRows();
}

void ChatRowsProxy::sourceAboutToReset()
{
    if (m_resetOpen)
        return;
    // Kept because the rows are cleared below, and rebuild() needs the old count to tell whether
    // it changed.
    m_countBeforeReset = count();
    beginResetModel();
    m_resetOpen = true;
    m_rows.clear();
    m_rowOfSource.clear();
}

void ChatRowsProxy::rebuild(bool reset)
{
    const int before = m_resetOpen ? m_countBeforeReset : count();
    const int sources = m_source ? m_source->count() : 0;
    std::vector<int> wanted;
    wanted.reserve(size_t(sources));
    for (int r = 0; r < sources; ++r)
        if (accepts(m_source->chatAt(r)))
            wanted.push_back(r);
    // Stable, so chats that tie stay in source order, the same rule before() applies to single
    // rows.
    if (m_before)
        std::stable_sort(wanted.begin(), wanted.end(),
            [this](int a, int b) { return m_before(m_source->chatAt(a), m_source->chatAt(b)); });
    // A reset opened by sourceAboutToReset() is closed here whatever the caller asked for, also
    // when the source is replaced or destroyed in between. Beginning it a second time would
    // unbalance the model's signals.
    if (reset || m_resetOpen) {
        if (!m_resetOpen)
            beginResetModel();
        m_resetOpen = false;
        m_rows = std::move(wanted);
        m_rowOfSource.assign(size_t(sources), -1);
        reindex(0, int(m_rows.size()) - 1);
        endResetModel();
    } else {
        std::vector<char> keep(size_t(sources), 0);
        for (const int r : wanted)
            keep[size_t(r)] = 1;
        for (int row = int(m_rows.size()) - 1; row >= 0; --row)
            if (!keep[size_t(m_rows[size_t(row)])])
                removeRow(row);
        // Walk the wanted order: a row in place stays, one further down moves up, a new one is inserted.
        for (int i = 0; i < int(wanted.size()); ++i) {
            const int source = wanted[size_t(i)];
            // Rows before i are final, so this is i, a later row, or -1 for a chat not listed yet.
            // Example: rows {1, 2, 3} with {3, 4, 1} wanted first lose 2, then 3 moves to the
            // front, 4 is inserted at row 1, and 1 is already in place.
            const int at = m_rowOfSource[size_t(source)];
            if (at == i)
                continue;
            if (at > i) {
                beginMoveRows({}, at, at, {}, i);
                std::rotate(m_rows.begin() + i, m_rows.begin() + at, m_rows.begin() + at + 1);
                reindex(i, at);
                endMoveRows();
                continue;
            }
            beginInsertRows({}, i, i);
            m_rows.insert(m_rows.begin() + i, source);
            reindex(i, int(m_rows.size()) - 1);
            endInsertRows();
        }
    }
    if (count() != before)
        emit countChanged();
}

void ChatRowsProxy::sourceDataChanged(
    const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // In Qt an empty role list means that any role may have changed, so it counts as a key change.
    const bool key
        = roles.isEmpty() || std::any_of(roles.begin(), roles.end(), [this](int r) { return m_keyRoles.contains(r); });
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        int at = m_rowOfSource[size_t(r)];
        if (key) {
            const bool in = accepts(m_source->chatAt(r));
            if (at >= 0 && !in) {
                removeRow(at);
                continue;
            }
            if (at < 0 && in) {
                insertRow(r);
                continue;
            }
            if (at < 0)
                continue;
            place(at);
            // Read again, since place() may have moved the row and dataChanged must name its new
            // position.
            at = m_rowOfSource[size_t(r)];
        } else if (at < 0) {
            continue;
        }
        emit dataChanged(index(at), index(at), roles);
    }
}

void ChatRowsProxy::sourceAboutToRemove(const QModelIndex &, int first, int last)
{
    for (int r = last; r >= first; --r)
        if (const int at = m_rowOfSource[size_t(r)]; at >= 0)
            removeRow(at);
}

// The removed rows left already; the source rows after them move up.
void ChatRowsProxy::sourceRemoved(const QModelIndex &, int first, int last)
{
    const int gone = last - first + 1;
    // The entries erased here are already -1, so no row still points at them. Removing source rows
    // 2 to 3 turns source row 5 into 3; the rows here show the same chats as before and need no
    // signal.
    m_rowOfSource.erase(m_rowOfSource.begin() + first, m_rowOfSource.begin() + last + 1);
    for (int &r : m_rows)
        if (r > last)
            r -= gone;
}

void ChatRowsProxy::sourceInserted(const QModelIndex &, int first, int last)
{
    const int added = last - first + 1;
    // Old rows are renumbered before a new one is placed, because insertRow() compares chats by
    // their current source numbers. Two rows inserted at 1 turn source row 3 into 5.
    m_rowOfSource.insert(m_rowOfSource.begin() + first, size_t(added), -1);
    for (int &r : m_rows)
        if (r >= first)
            r += added;
    for (int r = first; r <= last; ++r)
        if (accepts(m_source->chatAt(r)))
            insertRow(r);
}

void ChatRowsProxy::sourceMoved(const QModelIndex &, int first, int last, const QModelIndex &, int row)
{
    // The source rows between the old and the new place shift past the moved block; nothing else changes.
    const int moved = last - first + 1;
    // `row` is the source row the block goes in front of, counted before the move. Only rows from
    // lo to hi change their number: moving row 1 in front of row 4 makes it 3, while 2 and 3
    // become 1 and 2.
    const int lo = std::min(first, row);
    const int hi = row > last ? row - 1 : last;
    const auto after = [&](int r) {
        if (r < lo || r > hi)
            return r;
        if (r >= first && r <= last)
            return row > last ? r + (row - last - 1) : r - (first - row);
        return row > last ? r - moved : r + moved;
    };
    for (int &r : m_rows)
        r = after(r);
    // The same rotation the source made, in place.
    const auto rows = m_rowOfSource.begin();
    if (row < first)
        std::rotate(rows + row, rows + first, rows + last + 1);
    else
        std::rotate(rows + first, rows + last + 1, rows + row);
    // place() needs the other rows to be in order already, which several moved rows cannot
    // promise, so a block is compared as a whole.
    if (moved != 1) {
        rebuild(false);
        return;
    }
    // Only the moved row left its place in the source order, which breaks ties here.
    if (const int at = m_rowOfSource[size_t(after(first))]; at >= 0)
        place(at);
}

} // namespace state
