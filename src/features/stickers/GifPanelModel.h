#pragma once

#include "models/GifData.h"
#include "util/Clock.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace state {
class AppState;
}
Q_MOC_INCLUDE("state/AppState.h")

namespace stickers {

// The GIF and favourite pages of the sticker panel: the rows of the GIF results (or of the favourites,
// filtered by the search text, never paged), the search held back until typing pauses for 300 ms, paging
// near the end of the grid, and what a tap does.
class GifPanelModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    // "gifs" or "favorites"; anything else shows nothing.
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // What the page shows instead of (or before) the grid: "", "loading" (blank), "noKey", "noResults",
    // "emptyFavorites".
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY placeholderChanged)
public:
    static constexpr int kDebounceMs = 300;
    static constexpr double kPageAheadPx = 240;
    enum Role {
        IdRole = Qt::UserRole + 1,
        UrlRole,
        PreviewRole,
        TitleRole,
        GlyphRole,
        LabelRole,
        BgRole,
        FavoriteRole
    };

    explicit GifPanelModel(QObject *parent = nullptr);
    ~GifPanelModel() override;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    const QString &page() const { return m_page; }
    // Opening the GIF page searches at once with the current text (trending when empty).
    void setPage(const QString &page);
    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    QString placeholder() const;

    // The grid's scroll position: within 240 px of its end the next page is asked for (GIF page only).
    Q_INVOKABLE void scrolled(double contentY, double contentHeight, double viewHeight);
    Q_INVOKABLE void send(int row);
    Q_INVOKABLE void toggleFavorite(int row);

signals:
    void appChanged();
    void pageChanged();
    void queryChanged();
    void placeholderChanged();

private:
    void searchNow();
    void rebuild();

    QPointer<state::AppState> m_app;
    QString m_page;
    QString m_query;
    std::vector<model::GifData> m_rows;
    util::TimerHandle m_debounce;
    QMetaObject::Connection m_gifs, m_favorites;
};

} // namespace stickers
