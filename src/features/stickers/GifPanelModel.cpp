#include "features/stickers/GifPanelModel.h"

#include "state/AppState.h"
#include "state/Detach.h"
#include "state/composer/GifState.h"
#include "state/composer/MediaTopics.h"
#include "state/stickers/StickerState.h"

namespace stickers {

GifPanelModel::GifPanelModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

GifPanelModel::~GifPanelModel()
{
    m_debounce.cancel();
}

QVariant GifPanelModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const model::GifData &g = m_rows[size_t(index.row())];
    switch (role) {
    case IdRole:
        return g.id;
    case UrlRole:
        return g.url;
    case PreviewRole:
        return g.previewUrl.isEmpty() ? g.url : g.previewUrl;
    case TitleRole:
        return g.title;
    case GlyphRole:
        return g.e;
    case LabelRole:
        return g.label;
    case BgRole:
        return g.bg;
    case FavoriteRole:
        return m_app && m_app->media()->gifs()->isFavoriteGif(g.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> GifPanelModel::roleNames() const
{
    static const QHash<int, QByteArray> names{{IdRole, "gifId"}, {UrlRole, "url"}, {PreviewRole, "previewUrl"},
        {TitleRole, "title"}, {GlyphRole, "glyph"}, {LabelRole, "label"}, {BgRole, "bg"}, {FavoriteRole, "favorite"}};
    return names;
}

void GifPanelModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    disconnect(m_gifs);
    disconnect(m_favorites);
    m_debounce.cancel();
    m_app = app;
    if (app) {
        state::GifState *gifs = app->media()->gifs();
        m_gifs = connect(gifs, &state::GifState::gifsChanged, this, [this] { rebuild(); });
        m_favorites = connect(gifs, &state::GifState::favoritesChanged, this, [this] {
            if (m_page == QStringLiteral("favorites"))
                rebuild();
            else if (!m_rows.empty())
                emit dataChanged(index(0), index(int(m_rows.size()) - 1), {FavoriteRole});
        });
    }
    rebuild();
    emit appChanged();
}

void GifPanelModel::setPage(const QString &page)
{
    if (page == m_page)
        return;
    m_page = page;
    m_debounce.cancel();
    emit pageChanged();
    if (m_page == QStringLiteral("gifs"))
        searchNow();
    rebuild();
}

void GifPanelModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    m_debounce.cancel();
    if (m_page == QStringLiteral("favorites"))
        rebuild();
    else if (m_page == QStringLiteral("gifs") && m_app)
        m_debounce = m_app->clock().after(kDebounceMs, this, [this] { searchNow(); });
}

void GifPanelModel::searchNow()
{
    m_debounce.cancel();
    if (m_app)
        state::detach(m_app->media()->gifs()->searchGifs(m_query), QStringLiteral("GifPanel"));
}

QString GifPanelModel::placeholder() const
{
    if (!m_app)
        return {};
    const state::GifState *gifs = m_app->media()->gifs();
    if (m_page == QStringLiteral("favorites")) {
        if (gifs->favoriteGifs().empty())
            return QStringLiteral("emptyFavorites");
        return m_rows.empty() ? QStringLiteral("noResults") : QString();
    }
    if (m_page != QStringLiteral("gifs"))
        return {};
    if (gifs->gifsLoading() && m_rows.empty())
        return QStringLiteral("loading");
    return m_rows.empty() ? QStringLiteral("noKey") : QString();
}

void GifPanelModel::rebuild()
{
    std::vector<model::GifData> rows;
    if (m_app && m_page == QStringLiteral("gifs")) {
        rows = m_app->media()->gifs()->gifs();
    } else if (m_app && m_page == QStringLiteral("favorites")) {
        const QString q = m_query.trimmed();
        const QString lower = q.toLower();
        for (const auto &g : m_app->media()->gifs()->favoriteGifs()) {
            if (q.isEmpty() || g.title.toLower().contains(lower) || g.label.toLower().contains(lower)
                || g.e.contains(q))
                rows.push_back(g);
        }
    }
    // A next page only appends: insert the new tail; anything else replaces the rows.
    const bool appends = rows.size() >= m_rows.size() && std::equal(m_rows.begin(), m_rows.end(), rows.begin());
    if (appends && rows.size() > m_rows.size()) {
        beginInsertRows({}, int(m_rows.size()), int(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
    } else if (!appends) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    emit placeholderChanged();
}

void GifPanelModel::scrolled(double contentY, double contentHeight, double viewHeight)
{
    if (!m_app || m_page != QStringLiteral("gifs"))
        return;
    const double maxScroll = std::max(0.0, contentHeight - viewHeight);
    if (contentY >= maxScroll - kPageAheadPx)
        state::detach(m_app->media()->gifs()->loadMoreGifs(), QStringLiteral("GifPanel"));
}

void GifPanelModel::send(int row)
{
    if (!m_app || row < 0 || row >= int(m_rows.size()))
        return;
    state::detach(m_app->media()->gifs()->sendGif(m_rows[size_t(row)]), QStringLiteral("GifPanel"));
    m_app->stickers()->setStickerPanelOpen(false);
}

void GifPanelModel::toggleFavorite(int row)
{
    if (!m_app || row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].id.isEmpty())
        return;
    state::detach(m_app->media()->gifs()->toggleFavoriteGif(m_rows[size_t(row)]), QStringLiteral("GifPanel"));
}

} // namespace stickers
