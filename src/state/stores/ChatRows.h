#pragma once

#include "models/Chat.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace state {

// A list of chat rows keyed by chat id: the one chat list model and the proxies that order and filter it.
class ChatRows : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    int count() const { return rowCount(); }
    virtual const model::Chat &chatAt(int row) const = 0;
    // The row of a chat, -1 when it is not listed.
    virtual int rowOf(const QString &id) const = 0;
    const model::Chat *find(const QString &id) const
    {
        const int row = rowOf(id);
        return row < 0 ? nullptr : &chatAt(row);
    }
    // The records in row order, copied.
    std::vector<model::Chat> rows() const
    {
        std::vector<model::Chat> out;
        out.reserve(size_t(count()));
        for (int i = 0; i < count(); ++i)
            out.push_back(chatAt(i));
        return out;
    }

signals:
    void countChanged();
};

} // namespace state
