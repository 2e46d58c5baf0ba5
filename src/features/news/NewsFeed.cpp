/*
 * Loads news through a replaceable source coroutine, puts the result into the row model and
 * remembers which row is open as an article. The article's texts are looked up by that row number,
 * so it goes back to -1 before the rows are replaced.
 */
#include "features/news/NewsFeed.h"

#include "features/news/NewsService.h"
#include "state/Detach.h"

#include <QPointer>

namespace news {

NewsFeed::NewsFeed(QObject *parent)
    : QObject(parent)
    , m_items(new NewsListModel(this))
    , m_source(&NewsService::fetchNews)
{ }

QString NewsFeed::articleTitle() const
{
    return m_article >= 0 ? m_items->items()[m_article].title : QString();
}

QString NewsFeed::articleDate() const
{
    return m_article >= 0 ? NewsService::longDate(m_items->items()[m_article].date) : QString();
}

QString NewsFeed::articleBody() const
{
    return m_article >= 0 ? m_items->items()[m_article].body : QString();
}

void NewsFeed::setClearOnLoad(bool on)
{
    if (m_clearOnLoad == on)
        return;
    m_clearOnLoad = on;
    emit changed();
}

void NewsFeed::load()
{
    state::detach(loadTask(), QStringLiteral("News"));
}

QCoro::Task<void> NewsFeed::loadTask()
{
    // The object may be destroyed during the wait, so this guard is tested before any member is
    // read again.
    QPointer<NewsFeed> self(this);
    // If load 2 starts while load 1 waits, m_loadSeq is 2: load 1 drops its result and m_loading
    // stays true until load 2 ends.
    const quint64 seq = ++m_loadSeq;
    m_loading = true;
    if (m_clearOnLoad) {
        m_loaded = false;
        m_article = -1;
        m_items->setItems({});
    }
    emit changed();
    NewsList list = co_await m_source();
    // Gone with its view, or overtaken by a newer load.
    if (!self || seq != m_loadSeq)
        co_return;
    m_article = -1;
    m_items->setItems(list);
    m_loaded = true;
    m_loading = false;
    emit changed();
}

void NewsFeed::togglePanel()
{
    m_panelOpen = !m_panelOpen;
    emit changed();
}

void NewsFeed::openArticle(int row)
{
    // The bounds test keeps m_article a valid index for the text getters.
    if (row < 0 || row >= m_items->rowCount() || row == m_article)
        return;
    m_article = row;
    emit changed();
}

void NewsFeed::closeArticle()
{
    if (m_article < 0)
        return;
    m_article = -1;
    emit changed();
}

bool NewsFeed::back()
{
    if (m_article < 0)
        return false;
    closeArticle();
    return true;
}

} // namespace news
