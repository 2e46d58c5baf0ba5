/*
 * Holds the desk's rows and chooses between two ways of replacing them. If the ids and kinds match
 * position by position, changed rows are updated in place; otherwise the whole model is reset,
 * which costs the view its position.
 */
#include "features/moderation/DeskRowsModel.h"

namespace moderation {

void DeskRowsModel::setRows(QList<Row> rows)
{
    bool sameIds = rows.size() == m_rows.size();
    // The size check comes first and ends the loop early, so both lists are indexed within bounds.
    // A case and a journal entry with equal ids still count as different rows.
    for (qsizetype i = 0; sameIds && i < rows.size(); ++i)
        sameIds = rows[i].id == m_rows[i].id && rows[i].journal == m_rows[i].journal;
    if (!sameIds) {
        const bool countChanges = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        // Sent after the reset ends, when the count property already reads the new size.
        if (countChanges)
            emit countChanged();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        // No role list is passed, which tells views that any role may have changed.
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

int DeskRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DeskRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows[index.row()];
    switch (role) {
    case IdRole:
        return row.id;
    case JournalRole:
        return row.journal;
    case FirstRole:
        return row.first;
    case SecondRole:
        return row.second;
    case ThirdRole:
        return row.third;
    case FourthRole:
        return row.fourth;
    case CountRole:
        return row.count;
    case HolderRole:
        return row.holder;
    default:
        return {};
    }
}

QHash<int, QByteArray> DeskRowsModel::roleNames() const
{
    return {{IdRole, "rowId"}, {JournalRole, "journal"}, {FirstRole, "first"}, {SecondRole, "second"},
        {ThirdRole, "third"}, {FourthRole, "fourth"}, {CountRole, "count"}, {HolderRole, "holder"}};
}

} // namespace moderation
