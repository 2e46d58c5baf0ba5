/*
 * Lays the sticker page out as a flat list of typed rows and serves it as a Qt list model. build
 * is a pure step from state and search text to rows; setRows then merges its result into the rows
 * already shown, matching them by key. The keys must therefore be unique within a page and stay
 * the same from one build to the next.
 */
#include "features/stickers/StickerRowsModel.h"

#include "l10n/L10n.h"
#include "state/stickers/StickerState.h"

#include <QVariantMap>

namespace stickers {

namespace {

// Takes the slice starting at from, cut off at the end of the list: with 10 stickers, from 8 and
// count 4, it returns the stickers at 8 and 9.
QVariantList stickerItems(const std::vector<model::CustomSticker> &stickers, size_t from, size_t count)
{
    QVariantList out;
    for (size_t i = from; i < std::min(stickers.size(), from + count); ++i) {
        const model::CustomSticker &s = stickers[i];
        out << QVariantMap{
            {QStringLiteral("id"), s.id}, {QStringLiteral("format"), s.format}, {QStringLiteral("data"), s.data}};
    }
    return out;
}

// A caption, the stickers in rows of four, then the gap after the group.
void addGroup(std::vector<StickerRowsModel::Row> &rows, const QString &key, const QString &caption,
    const std::vector<model::CustomSticker> &stickers)
{
    using Kind = StickerRowsModel::Kind;
    rows.push_back({Kind::Caption, QStringLiteral("caption:") + key, caption, {}});
    const size_t per = StickerRowsModel::kStickersPerRow;
    // Steps by whole rows, and i / per is the row number: 10 stickers start rows at 0, 4 and 8,
    // with keys ending in 0, 1 and 2. The last row may be shorter.
    for (size_t i = 0; i < stickers.size(); i += per)
        rows.push_back({Kind::Stickers, QStringLiteral("stickers:%1:%2").arg(key).arg(i / per), {},
            stickerItems(stickers, i, per)});
    rows.push_back({Kind::Gap, QStringLiteral("gap:") + key, {}, {}});
}

} // namespace

const QStringList &StickerRowsModel::quickStickers()
{
    static const QStringList glyphs{QStringLiteral("🍒"), QStringLiteral("🍓"), QStringLiteral("🍑"), QStringLiteral("🍎"),
        QStringLiteral("😺"), QStringLiteral("😻"), QStringLiteral("😹"), QStringLiteral("🙀"), QStringLiteral("😼"),
        QStringLiteral("😸"), QStringLiteral("🐱"), QStringLiteral("🐰"), QStringLiteral("🦊"), QStringLiteral("🐻"),
        QStringLiteral("🐼"), QStringLiteral("🔥"), QStringLiteral("💥"), QStringLiteral("✨"), QStringLiteral("💛"),
        QStringLiteral("🥳")};
    return glyphs;
}

std::vector<StickerRowsModel::Row> StickerRowsModel::build(const state::StickerState &stickers, const QString &query)
{
    const QString q = query.trimmed();
    const QString lower = q.toLower();
    const bool searching = !q.isEmpty();

    std::vector<std::pair<model::StickerPack, std::vector<model::CustomSticker>>> packs;
    for (const auto &pack : stickers.stickerPacks()) {
        // Both sides are lowercased, so a pack matches whatever the case of its name. The match is
        // on the pack's name alone, and a matching pack shows all its stickers.
        if (searching && !pack.name.toLower().contains(lower))
            continue;
        auto inPack = stickers.stickersInPack(pack.id);
        // A pack without stickers gets no caption.
        if (!inPack.empty())
            packs.emplace_back(pack, std::move(inPack));
    }
    // Loose stickers have no pack name to match, so a search leaves them out.
    const std::vector<model::CustomSticker> orphans
        = searching ? std::vector<model::CustomSticker>() : stickers.orphanStickers();
    QStringList quick;
    for (const QString &glyph : quickStickers()) {
        // Quick stickers match only by the glyph itself: typing the fire emoji finds it, a word
        // does not.
        if (!searching || glyph.contains(q))
            quick << glyph;
    }

    std::vector<Row> rows;
    // Here the single row stands for the whole page, without the header and its pills.
    if (searching && packs.empty() && quick.isEmpty()) {
        rows.push_back({Kind::NoResults, QStringLiteral("noResults"), {}, {}});
        return rows;
    }
    QVariantList pills{QStringLiteral("create")};
    if (stickers.hasOwnPacks())
        pills << QStringLiteral("manage");
    rows.push_back({Kind::Header, QStringLiteral("header"), {}, pills});
    // The empty card is for a user without custom stickers who is not searching. During a search
    // that matches only quick stickers, neither packs nor the card appear.
    if (!stickers.customStickers().empty() || searching) {
        // The "pack:" prefix keeps a pack's keys apart from those of the loose group, even if its
        // id were "orphans".
        for (const auto &[pack, inPack] : packs)
            addGroup(rows, QStringLiteral("pack:") + pack.id, pack.name.toUpper(), inPack);
        if (!orphans.empty())
            addGroup(rows, QStringLiteral("orphans"), l10n::tr(QStringLiteral("БЕЗ НАБОРА")), orphans);
    } else {
        rows.push_back({Kind::EmptyCustom, QStringLiteral("emptyCustom"), {}, {}});
    }
    if (!quick.isEmpty()) {
        rows.push_back(
            {Kind::Caption, QStringLiteral("caption:quick"), l10n::tr(QStringLiteral("БЫСТРЫЕ СТИКЕРЫ")), {}});
        // All twenty glyphs make four rows of five; mid() simply returns fewer when a search
        // leaves a remainder.
        for (qsizetype i = 0; i < quick.size(); i += kQuickPerRow) {
            QVariantList glyphs;
            for (const QString &g : quick.mid(i, kQuickPerRow))
                glyphs << g;
            rows.push_back({Kind::Quick, QStringLiteral("quick:%1").arg(i / kQuickPerRow), {}, glyphs});
        }
    }
    return rows;
}

QVariant StickerRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case KindRole:
        return int(r.kind);
    case TextRole:
        return r.text;
    case ItemsRole:
        return r.items;
    default:
        return {};
    }
}

QHash<int, QByteArray> StickerRowsModel::roleNames() const
{
    static const QHash<int, QByteArray> names{{KindRole, "kind"}, {TextRole, "text"}, {ItemsRole, "items"}};
    return names;
}

void StickerRowsModel::setRows(std::vector<Row> rows)
{
    // The roles listed are the ones data() answers, so a row that changed under the same key can
    // have them all refreshed.
    spliceByKey(m_rows, std::move(rows), {KindRole, TextRole, ItemsRole});
}

} // namespace stickers
