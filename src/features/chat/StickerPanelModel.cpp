/*
 * Feeds the emoji and sticker panel from the app's sticker state and passes the user's choices
 * back to it. Emoji blocks and grid rows are cached here and rebuilt on the state's signals, while
 * the pack list and active pack are read afresh on each call. Picking an emoji or choosing a pack
 * only changes the state, so the panel follows when the state signals a change. Without an app the
 * grid and pack list are empty, the blocks are built with no recents, and those actions do
 * nothing.
 */
#include "features/chat/StickerPanelModel.h"

#include "state/AppState.h"
#include "state/EmojiCatalog.h"
#include "state/EmojiKeywords.h"
#include "state/StickerSends.h"
#include "state/StickerState.h"

#include <QVariantMap>

namespace chat {

QVariant StickerGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case StickerIdRole:
        return r.id;
    case FormatRole:
        return r.format;
    case DataRole:
        return r.data;
    default:
        return {};
    }
}

QHash<int, QByteArray> StickerGridModel::roleNames() const
{
    static const QHash<int, QByteArray> names{
        {StickerIdRole, "stickerId"}, {FormatRole, "format"}, {DataRole, "stickerData"}};
    return names;
}

// Turns the new list into the smallest prefix-based change, so views keep their delegates for the
// rows that stay. Going from ids a, b, c to a, b, d keeps two rows, removes c and inserts d. A
// sticker dropped from the front mismatches at row 0, so the whole list is replaced.
void StickerGridModel::setRows(std::vector<Row> rows)
{
    // The common prefix stays; a changed row in it says so; the tail is replaced.
    size_t same = 0;
    while (same < m_rows.size() && same < rows.size() && m_rows[same].id == rows[same].id) {
        // Same id but other format or data. The id role is left out of the signal because it is
        // equal by the loop's condition.
        if (!(m_rows[same] == rows[same])) {
            m_rows[same] = rows[same];
            emit dataChanged(index(int(same)), index(int(same)), {FormatRole, DataRole});
        }
        ++same;
    }
    if (same < m_rows.size()) {
        // The last index is inclusive: with 5 rows and 3 kept, rows 3 to 4 go. The vector may
        // change only between the begin and end calls.
        beginRemoveRows({}, int(same), int(m_rows.size()) - 1);
        m_rows.erase(m_rows.begin() + qsizetype(same), m_rows.end());
        endRemoveRows();
    }
    if (same < rows.size()) {
        // By now m_rows holds exactly `same` rows, so appending at the end matches the announced
        // range.
        beginInsertRows({}, int(same), int(rows.size()) - 1);
        m_rows.insert(m_rows.end(), rows.begin() + qsizetype(same), rows.end());
        endInsertRows();
    }
}

StickerPanelModel::StickerPanelModel(QObject *parent)
    : QObject(parent)
{
    // The keyword index loads on a worker; searching before it is there finds nothing yet.
    auto loading = state::EmojiKeywords::ensureLoaded();
    Q_UNUSED(loading); // frees itself when the index is read
}

void StickerPanelModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    // Drops the old app's connections, which would otherwise keep rebuilding this panel. On the
    // first call the handles are empty and disconnecting them has no effect.
    disconnect(m_stickersChanged);
    disconnect(m_recentChanged);
    disconnect(m_localeChanged);
    m_app = app;
    if (app) {
        m_stickersChanged = connect(app->stickers(), &state::StickerState::stickersChanged, this, [this] {
            rebuildStickers();
            emit packsChanged();
        });
        m_recentChanged = connect(
            app->stickers(), &state::StickerState::recentEmojiChanged, this, &StickerPanelModel::rebuildBlocks);
        m_localeChanged = connect(app, &state::AppState::localeRevChanged, this, &StickerPanelModel::rebuildBlocks);
    }
    // Runs for a null app too, which empties the grid. Both rebuilds come before the signals
    // below, so handlers read the new app's data.
    rebuildBlocks();
    rebuildStickers();
    emit appChanged();
    emit packsChanged();
}

void StickerPanelModel::setTab(const QString &tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

void StickerPanelModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    // Stored before the signal, so a handler reads results that belong to the new query.
    m_results = state::EmojiCatalog::search(query);
    emit queryChanged();
}

void StickerPanelModel::rebuildBlocks()
{
    // The recents and the locale revision together form the cache key, with an empty list and 0
    // standing in when there is no app. The check for empty blocks lets the first build through
    // even when the key equals its initial values.
    const QStringList recent = m_app ? m_app->stickers()->recentEmoji() : QStringList();
    const quint64 locale = m_app ? m_app->localeRev() : 0;
    // Built again only when the recents or the language changed.
    if (!m_blocks.isEmpty() && recent == m_blocksRecent && locale == m_blocksLocale)
        return;
    m_blocksRecent = recent;
    m_blocksLocale = locale;
    m_blocks.clear();
    for (const auto &b : state::EmojiCatalog::blocks(recent))
        m_blocks << QVariantMap{
            {QStringLiteral("icon"), b.icon}, {QStringLiteral("label"), b.label}, {QStringLiteral("glyphs"), b.glyphs}};
    emit emojiBlocksChanged();
}

QVariantList StickerPanelModel::packs() const
{
    QVariantList out;
    if (!m_app)
        return out;
    const state::StickerState *s = m_app->stickers();
    for (const auto &p : s->stickerPacks()) {
        // A pack without a cover still gets both cover keys, as empty strings, so the maps all
        // have the same shape.
        const auto cover = s->packCover(p);
        out << QVariantMap{{QStringLiteral("id"), p.id}, {QStringLiteral("name"), p.name},
            {QStringLiteral("coverFormat"), cover ? cover->format : QString()},
            {QStringLiteral("coverData"), cover ? cover->data : QString()}};
    }
    return out;
}

QString StickerPanelModel::activePackId() const
{
    return m_app ? m_app->stickers()->activePackId() : QString();
}

void StickerPanelModel::rebuildStickers()
{
    std::vector<StickerGridModel::Row> rows;
    if (m_app) {
        const state::StickerState *s = m_app->stickers();
        const QString pack = s->activePackId();
        // An empty or unknown active pack turns the filter off and the grid shows the custom
        // stickers of all packs. If the active id names a pack that packById no longer finds, the
        // grid is therefore not left blank.
        const bool packKnown = !pack.isEmpty() && s->packById(pack);
        for (const auto &st : s->customStickers()) {
            if (!packKnown || st.pack == pack)
                rows.push_back({st.id, st.format, st.data});
        }
    }
    // Also reached without an app, when the empty list removes the remaining rows.
    m_grid.setRows(std::move(rows));
}

void StickerPanelModel::pickEmoji(const QString &glyph)
{
    if (m_app)
        m_app->stickers()->pushRecentEmoji(glyph);
}

void StickerPanelModel::choosePack(const QString &packId)
{
    if (!m_app)
        return;
    // The grid is not rebuilt here; it follows only when the state emits stickersChanged.
    m_app->stickers()->setActivePack(packId);
}

void StickerPanelModel::sendSticker(const QString &stickerId)
{
    if (m_app)
        m_app->stickerSends()->sendCustomStickerById(stickerId);
}

void StickerPanelModel::close()
{
    // Whether the panel is open is held by the sticker state, and this object keeps no copy of it.
    if (m_app)
        m_app->stickers()->setStickerPanelOpen(false);
}

} // namespace chat
