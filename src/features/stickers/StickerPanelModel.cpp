/*
 * Feeds the emoji and sticker pages of the panel and hands picks on to the app's state. Emoji
 * blocks are rebuilt when the recents or the locale revision change, sticker rows when the
 * stickers or the query change, and emoji results when the query changes or the keyword index
 * arrives. The row models are members that live as long as the panel, so only their contents are
 * replaced.
 */
#include "features/stickers/StickerPanelModel.h"

#include "state/AppState.h"
#include "state/Detach.h"
#include "state/stickers/EmojiCatalog.h"
#include "state/stickers/EmojiKeywords.h"
#include "state/stickers/StickerSends.h"
#include "state/stickers/StickerState.h"

#include <QVariantMap>

namespace stickers {

StickerPanelModel::StickerPanelModel(QObject *parent)
    : QObject(parent)
{ }

void StickerPanelModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    disconnect(m_stickersChanged);
    disconnect(m_recentChanged);
    disconnect(m_localeChanged);
    m_app = app;
    if (app) {
        m_stickersChanged
            = connect(app->stickers(), &state::StickerState::stickersChanged, this, [this] { rebuildStickers(); });
        m_recentChanged = connect(
            app->stickers(), &state::StickerState::recentEmojiChanged, this, &StickerPanelModel::rebuildBlocks);
        m_localeChanged = connect(app, &state::AppState::localeRevChanged, this, &StickerPanelModel::rebuildBlocks);
    }
    // Both rebuilds also run for a null app, which leaves emoji blocks without recents and no
    // sticker rows. They come before appChanged, so its handlers see the new content.
    rebuildBlocks();
    rebuildStickers();
    emit appChanged();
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
    // The keyword index is read on a worker at the first search, not before: a panel that is never searched
    // (the window makes one ahead) never holds it. Until it is in, the names alone match.
    if (!query.isEmpty() && !state::EmojiKeywords::loaded() && !state::EmojiKeywords::loading())
        state::detach(searchOnceLoaded(), QStringLiteral("StickerPanelModel"));
    // Results and sticker rows are both updated before queryChanged, so a handler never sees the
    // new text beside the old matches.
    m_results = state::EmojiCatalog::search(query);
    rebuildStickers();
    emit queryChanged();
}

QCoro::Task<> StickerPanelModel::searchOnceLoaded()
{
    // The panel may be destroyed while the index loads; the guarded pointer is checked before any
    // member is touched after the wait.
    QPointer self(this);
    co_await state::EmojiKeywords::ensureLoaded();
    if (!self || m_query.isEmpty())
        co_return;
    // Uses the query as it stands now: with "ca" typed first and "cat" meanwhile, "cat" is
    // searched. The sticker rows are left alone, because they match pack names and glyphs, not
    // keywords.
    m_results = state::EmojiCatalog::search(m_query);
    emit queryChanged();
}

void StickerPanelModel::rebuildBlocks()
{
    const QStringList recent = m_app ? m_app->stickers()->recentEmoji() : QStringList();
    const quint64 locale = m_app ? m_app->localeRev() : 0;
    // Built again only when the recents or the language changed.
    if (!m_blocks.isEmpty() && recent == m_blocksRecent && locale == m_blocksLocale)
        return;
    m_blocksRecent = recent;
    m_blocksLocale = locale;
    m_blocks.clear();
    // One catalogue result fills both the block list and the row model, so the two agree. The row
    // model is filled before the signal goes out.
    const std::vector<state::EmojiBlock> blocks = state::EmojiCatalog::blocks(recent);
    for (const auto &b : blocks)
        m_blocks << QVariantMap{
            {QStringLiteral("icon"), b.icon}, {QStringLiteral("label"), b.label}, {QStringLiteral("glyphs"), b.glyphs}};
    m_emojiRows.setRows(EmojiRowsModel::build(blocks));
    emit emojiBlocksChanged();
}

void StickerPanelModel::rebuildStickers()
{
    m_rows.setRows(m_app ? StickerRowsModel::build(*m_app->stickers(), m_query) : std::vector<StickerRowsModel::Row>());
}

void StickerPanelModel::pickEmoji(const QString &glyph)
{
    if (m_app)
        m_app->stickers()->pushRecentEmoji(glyph);
}

void StickerPanelModel::sendSticker(const QString &stickerId)
{
    if (m_app)
        m_app->stickerSends()->sendCustomStickerById(stickerId);
}

void StickerPanelModel::sendQuick(const QString &glyph)
{
    if (m_app)
        m_app->stickerSends()->sendSticker(glyph);
}

void StickerPanelModel::openCreate()
{
    if (m_app)
        m_app->stickers()->openStickerCreate(); // closes the panel
}

void StickerPanelModel::openManager()
{
    if (m_app)
        m_app->stickers()->openStickerManager(); // closes the panel
}

void StickerPanelModel::close()
{
    if (m_app)
        m_app->stickers()->setStickerPanelOpen(false);
}

} // namespace stickers
