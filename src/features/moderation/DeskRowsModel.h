#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQmlIntegration>

namespace moderation {

// The rows of the staff desk's current tab: cases (queue, appeals) or journal entries. A reload with the
// same rows in the same order changes only the rows whose texts changed, so the list keeps its place.
class DeskRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the moderation session")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    struct Row
    {
        QString id;
        bool journal = false;
        // A case: category and kind codes, the snapshot, the merged count and the claim line.
        // A journal entry: the actor, the action's label, its text line and the time.
        QString first;
        QString second;
        QString third;
        QString fourth;
        QString holder; // a case claimed by another moderator: who, after the claim line's key
        int count = 0;

        bool operator==(const Row &) const = default;
    };
    enum Role {
        IdRole = Qt::UserRole + 1,
        JournalRole,
        FirstRole,
        SecondRole,
        ThirdRole,
        FourthRole,
        CountRole,
        HolderRole
    };

    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Row> rows);
    const QList<Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};

} // namespace moderation
