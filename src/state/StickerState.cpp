/*
 * Holds the sticker, pack and recent emoji lists in memory and merges them with what the account's
 * preferences contain. Packs start from the seed data, and restore then reads each area
 * separately. An absent or empty stored list leaves the one in memory as it is, so clearSession
 * belongs between two accounts. Of these methods, only pushRecentEmoji writes back to the
 * preferences.
 */
#include "state/StickerState.h"

#include "data/DefaultStickers.h"
#include "data/SeedData.h"
#include "state/EmojiStore.h"
#include "state/RecentEmojiStore.h"
#include "state/StateContext.h"
#include "state/StickerStore.h"

#include <QSet>

namespace state {

namespace {

std::vector<model::StickerPack> seedPacks()
{
    const QList<model::StickerPack> seed = data::seedStickerPacks();
    return {seed.begin(), seed.end()};
}

} // namespace

StickerState::StickerState(StateContext &ctx, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_packs(seedPacks())
{ }

void StickerState::restore()
{
    restoreStickers();
    restoreCustomEmoji();
    restoreRecentEmoji();
}

void StickerState::restoreStickers()
{
    const AccountPrefs &prefs = m_ctx.accountPrefs();
    if (auto stored = StickerStore::loadStickers(prefs); stored && !stored->empty())
        m_stickers = std::move(*stored);
    if (auto stored = StickerStore::loadPacks(prefs); stored && !stored->empty())
        m_packs = std::move(*stored);
    // The built-in stickers every client ships come first, once.
    QSet<QString> present;
    for (const auto &s : m_stickers)
        present.insert(s.id);
    // Gathered first and inserted as one block, because inserting one by one at the front would
    // reverse their order. A built-in sticker already stored keeps its place: stored x, b with
    // built-in a, b gives a, x, b.
    std::vector<model::CustomSticker> builtIn;
    for (const auto &s : data::DefaultStickers::instance().ensureLoaded()) {
        if (!present.contains(s.id))
            builtIn.push_back(s);
    }
    m_stickers.insert(m_stickers.begin(), builtIn.begin(), builtIn.end());
    const QString packId = QString::fromLatin1(data::DefaultStickers::kPackId);
    const bool hasPack
        = std::any_of(m_packs.begin(), m_packs.end(), [&](const model::StickerPack &p) { return p.id == packId; });
    // Stored packs replaced the seed ones above and may lack the built-in pack. Only that pack is
    // put back, not the other seed packs.
    if (!hasPack) {
        for (const auto &p : seedPacks()) {
            if (p.id == packId)
                m_packs.insert(m_packs.begin(), p);
        }
    }
    // Set before the signal, since stickersRestored is also announced through stickersChanged.
    m_restored = true;
    emit stickersChanged();
}

void StickerState::restoreCustomEmoji()
{
    auto stored = EmojiStore::load(m_ctx.accountPrefs());
    if (!stored || stored->empty())
        return;
    m_emojiKnown = true;
    m_emoji = std::move(*stored);
    emit customEmojiChanged();
}

void StickerState::restoreRecentEmoji()
{
    // What was used before the account was known stays first; the stored list follows.
    QStringList merged = m_recent;
    for (const QString &e : RecentEmojiStore::load(m_ctx.accountPrefs())) {
        // With 20 emoji in memory, only the first 4 new ones from the stored list still fit under
        // the limit of 24.
        if (merged.size() >= kMaxRecentEmoji)
            break;
        if (!e.isEmpty() && !merged.contains(e))
            merged << e;
    }
    if (merged == m_recent)
        return;
    m_recent = merged;
    emit recentEmojiChanged();
}

void StickerState::pushRecentEmoji(const QString &emoji)
{
    if (emoji.isEmpty())
        return;
    QStringList next = m_recent;
    // Removing the old entry before prepending moves a repeated emoji to the front: a, b, c with c
    // pushed becomes c, a, b.
    next.removeAll(emoji);
    next.prepend(emoji);
    while (next.size() > kMaxRecentEmoji)
        next.removeLast();
    if (next != m_recent) {
        m_recent = next;
        emit recentEmojiChanged();
    }
    // Saved even when the order did not change, because restoreRecentEmoji may have merged entries
    // in memory without writing them.
    RecentEmojiStore::save(m_ctx.accountPrefs(), m_recent);
}

void StickerState::clearSession()
{
    // Clears memory only; the stored preferences stay for the next restore. All fields are reset
    // before the first signal, so no slot sees a half-cleared state.
    m_stickers.clear();
    m_packs = seedPacks();
    m_emoji.clear();
    m_emojiKnown = false;
    m_recent.clear();
    m_restored = false;
    emit stickersChanged();
    emit customEmojiChanged();
    emit recentEmojiChanged();
}

} // namespace state
