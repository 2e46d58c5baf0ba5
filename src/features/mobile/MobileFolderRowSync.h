#pragma once

#include <QAbstractListModel>
#include <QList>

#include <vector>

namespace mobile {

// Brings a list model's rows to a freshly built list with inserts, moves, removes and role-exact dataChanged,
// never a reset. `Row` has `QString key() const` (unique within a list) and
// `static QList<int> changedRoles(const Row &, const Row &)`; the model makes this function its friend.
template <typename Model, typename Row>
void syncRows(Model &model, std::vector<Row> &rows, const std::vector<Row> &next)
{
    for (int i = 0; i < int(next.size()); ++i) {
        const Row &want = next[size_t(i)];
        int at = -1;
        for (int j = i; j < int(rows.size()); ++j) {
            if (rows[size_t(j)].key() == want.key()) {
                at = j;
                break;
            }
        }
        if (at < 0) {
            model.beginInsertRows({}, i, i);
            rows.insert(rows.begin() + i, want);
            model.endInsertRows();
            continue;
        }
        if (at != i) {
            model.beginMoveRows({}, at, at, {}, i); // always upwards here: `at` > `i`
            Row moved = std::move(rows[size_t(at)]);
            rows.erase(rows.begin() + at);
            rows.insert(rows.begin() + i, std::move(moved));
            model.endMoveRows();
        }
        const QList<int> roles = Row::changedRoles(rows[size_t(i)], want);
        if (!roles.isEmpty()) {
            rows[size_t(i)] = want;
            emit model.dataChanged(model.index(i), model.index(i), roles);
        }
    }
    if (rows.size() > next.size()) {
        model.beginRemoveRows({}, int(next.size()), int(rows.size()) - 1);
        rows.erase(rows.begin() + qsizetype(next.size()), rows.end());
        model.endRemoveRows();
    }
}

} // namespace mobile
