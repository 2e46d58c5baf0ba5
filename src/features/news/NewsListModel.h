#pragma once

#include "features/news/NewsItem.h"

#include <QAbstractListModel>
#include <QtQmlIntegration>

namespace news {

// The news as rows, with both date forms ready for the cards.
class NewsListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by NewsFeed")
public:
    enum Role { Title = Qt::UserRole + 1, Date, NewsId, Summary, Body, ShortDate, LongDate };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The whole list is replaced on every load.
    void setItems(const NewsList &items);
    const NewsList &items() const { return m_items; }

private:
    NewsList m_items;
};

} // namespace news
