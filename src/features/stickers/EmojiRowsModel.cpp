#include "features/stickers/EmojiRowsModel.h"

#include "state/stickers/EmojiCatalog.h"

namespace stickers {

std::vector<EmojiRowsModel::Row> EmojiRowsModel::build(const std::vector<state::EmojiBlock> &blocks)
{
    std::vector<Row> rows;
    for (const state::EmojiBlock &block : blocks) {
        // The icon names the block whatever the language; the recents' clock is no category's first glyph.
        const QString key = QStringLiteral("block:") + block.icon;
        rows.push_back({Kind::Caption, key, block.label.toUpper(), {}});
        for (qsizetype i = 0; i < block.glyphs.size(); i += kPerRow)
            rows.push_back({Kind::Glyphs, key + QLatin1Char(':') + QString::number(i / kPerRow), {},
                block.glyphs.mid(i, kPerRow)});
    }
    return rows;
}

QVariant EmojiRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case KindRole:
        return int(r.kind);
    case TextRole:
        return r.text;
    case GlyphsRole:
        return r.glyphs;
    default:
        return {};
    }
}

QHash<int, QByteArray> EmojiRowsModel::roleNames() const
{
    static const QHash<int, QByteArray> names{{KindRole, "kind"}, {TextRole, "text"}, {GlyphsRole, "glyphs"}};
    return names;
}

void EmojiRowsModel::setRows(std::vector<Row> rows)
{
    spliceByKey(m_rows, std::move(rows), {KindRole, TextRole, GlyphsRole});
}

} // namespace stickers
