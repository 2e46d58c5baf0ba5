#pragma once

#include "features/news/NewsListModel.h"

#include <QObject>
#include <QtQmlIntegration>
#include <qcorotask.h>

#include <functional>

namespace news {

// The news of one view (the sign-in frame's panel or the news screen): the loaded list, the loading flag,
// the panel's open flag and the article on show. Made by the view and gone with it, so a load that ends
// after the view closed is dropped.
class NewsFeed : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(news::NewsListModel *items READ items CONSTANT)
    // A list has been stored (it may be empty).
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // A finished load gave no items.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(bool hasNews READ hasNews NOTIFY changed)
    // The panel's open flag (sign-in frame); true at creation.
    Q_PROPERTY(bool panelOpen READ panelOpen NOTIFY changed)
    // The open article's row, -1 for none, and its texts.
    Q_PROPERTY(int article READ article NOTIFY changed)
    Q_PROPERTY(QString articleTitle READ articleTitle NOTIFY changed)
    Q_PROPERTY(QString articleDate READ articleDate NOTIFY changed)
    Q_PROPERTY(QString articleBody READ articleBody NOTIFY changed)
    // The screen's form: a load clears the list first (the loading text shows); the panel keeps it.
    Q_PROPERTY(bool clearOnLoad READ clearOnLoad WRITE setClearOnLoad NOTIFY changed)

public:
    using Source = std::function<QCoro::Task<NewsList>()>;

    explicit NewsFeed(QObject *parent = nullptr);

    NewsListModel *items() const { return m_items; }
    bool loaded() const { return m_loaded; }
    bool loading() const { return m_loading; }
    bool empty() const { return m_loaded && m_items->rowCount() == 0; }
    bool hasNews() const { return m_loaded && m_items->rowCount() > 0; }
    bool panelOpen() const { return m_panelOpen; }
    int article() const { return m_article; }
    QString articleTitle() const;
    QString articleDate() const;
    QString articleBody() const;
    bool clearOnLoad() const { return m_clearOnLoad; }
    void setClearOnLoad(bool on);

    // Where the news come from (tests); NewsService::fetchNews by default.
    void setSource(Source source) { m_source = std::move(source); }

    Q_INVOKABLE void load();
    QCoro::Task<void> loadTask();
    Q_INVOKABLE void togglePanel();
    Q_INVOKABLE void openArticle(int row);
    Q_INVOKABLE void closeArticle();
    // The back action of the news screen: closes the article and answers true, or answers false when none
    // was open (the screen then closes).
    Q_INVOKABLE bool back();

signals:
    void changed();

private:
    NewsListModel *m_items;
    Source m_source;
    bool m_loaded = false;
    bool m_loading = false;
    bool m_panelOpen = true;
    bool m_clearOnLoad = false;
    int m_article = -1;
    quint64 m_loadSeq = 0;
};

} // namespace news
