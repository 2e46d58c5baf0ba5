/*
 * Serves the loaded articles to views as a flat, read-only list, with the display dates worked out
 * on each read rather than stored. Replacing the list is a full model reset, so views rebuild
 * their rows.
 */
#include "features/news/NewsListModel.h"

#include "features/news/NewsService.h"

namespace news {

int NewsListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant NewsListModel::data(const QModelIndex &index, int role) const
{
    // Rejects an index outside the current rows, which keeps the list access below within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NewsItem &item = m_items[index.row()];
    switch (role) {
    case Title:
        return item.title;
    case Date:
        return item.date;
    case NewsId:
        return item.id;
    case Summary:
        return item.summary;
    case Body:
        return item.body;
    case ShortDate:
        return NewsService::shortDate(item.date);
    case LongDate:
        return NewsService::longDate(item.date);
    }
    return {};
}

QHash<int, QByteArray> NewsListModel::roleNames() const
{
    static const QHash<int, QByteArray> names = {
        {Title, "title"},
        {Date, "date"},
        {NewsId, "newsId"},
        {Summary, "summary"},
        {Body, "body"},
        {ShortDate, "shortDate"},
        {LongDate, "longDate"},
    };
    return names;
}

void NewsListModel::setItems(const NewsList &items)
{
    // The swap must sit between the begin and end calls, or views would keep indexes into the old
    // list.
    beginResetModel();
    m_items = items;
    endResetModel();
}

} // namespace news
