#pragma once

#include <QList>
#include <QString>

namespace news {

// One news article. `date` is an ISO date ("2026-09-26") or empty; `body` is Markdown.
struct NewsItem
{
    QString title;
    QString date;
    QString id;
    QString summary;
    QString body;
    bool operator==(const NewsItem &) const = default;
};

using NewsList = QList<NewsItem>;

} // namespace news
