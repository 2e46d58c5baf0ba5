#pragma once

#include <QAbstractListModel>

#include <vector>

namespace stickers {

// A flat list of rows that a page rebuilds whole on every change; the splice keeps the rows that did not move,
// so the view rebuilds only what came or went.
class KeyedRowsModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

protected:
    // The rows both lists begin and end with (by key) stay, a changed one announces the given roles; what
    // lies between is removed and inserted.
    template <class Row> void spliceByKey(std::vector<Row> &rows, std::vector<Row> next, const QList<int> &roles)
    {
        size_t head = 0;
        while (head < rows.size() && head < next.size() && rows[head].key == next[head].key)
            ++head;
        size_t tail = 0;
        while (tail < rows.size() - head && tail < next.size() - head
            && rows[rows.size() - 1 - tail].key == next[next.size() - 1 - tail].key)
            ++tail;
        const auto refresh = [&](size_t at, Row &fresh) {
            if (!(rows[at] == fresh)) {
                rows[at] = std::move(fresh);
                emit dataChanged(index(int(at)), index(int(at)), roles);
            }
        };
        for (size_t i = 0; i < head; ++i)
            refresh(i, next[i]);
        const size_t oldMiddle = rows.size() - head - tail;
        const size_t newMiddle = next.size() - head - tail;
        if (oldMiddle > 0) {
            beginRemoveRows({}, int(head), int(head + oldMiddle) - 1);
            rows.erase(rows.begin() + qsizetype(head), rows.begin() + qsizetype(head + oldMiddle));
            endRemoveRows();
        }
        if (newMiddle > 0) {
            beginInsertRows({}, int(head), int(head + newMiddle) - 1);
            rows.insert(rows.begin() + qsizetype(head), std::make_move_iterator(next.begin() + qsizetype(head)),
                std::make_move_iterator(next.begin() + qsizetype(head + newMiddle)));
            endInsertRows();
        }
        for (size_t i = 0; i < tail; ++i)
            refresh(head + newMiddle + i, next[head + newMiddle + i]);
    }
};

} // namespace stickers
