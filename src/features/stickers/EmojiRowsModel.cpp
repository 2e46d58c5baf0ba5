#include "features/stickers/EmojiRowsModel.h"

#include "state/stickers/EmojiCatalog.h"

#include <algorithm>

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

QPoint EmojiRowsModel::step(QPoint from, int dx, int dy) const
{
    const int count = int(m_rows.size());
    const auto glyphs = [&](int row) { return row >= 0 && row < count && !m_rows[size_t(row)].glyphs.isEmpty(); };
    // The nearest row of glyphs from `row` on in direction `dir` (row itself included), or -1.
    const auto nearest = [&](int row, int dir) {
        for (; row >= 0 && row < count; row += dir) {
            if (glyphs(row))
                return row;
        }
        return -1;
    };
    const auto length = [&](int row) { return int(m_rows[size_t(row)].glyphs.size()); };
    if (!glyphs(from.y())) {
        const int row = nearest(std::max(0, from.y()), 1);
        const int first = row >= 0 ? row : nearest(count - 1, -1);
        return first >= 0 ? QPoint(0, first) : QPoint(-1, -1);
    }
    int row = from.y();
    int column = std::clamp(from.x(), 0, length(row) - 1);
    if (dy != 0) {
        const int next = nearest(row + (dy > 0 ? 1 : -1), dy > 0 ? 1 : -1);
        if (next >= 0) {
            row = next;
            column = std::min(column, length(row) - 1);
        }
    } else if (dx != 0) {
        column += dx > 0 ? 1 : -1;
        if (column < 0 || column >= length(row)) {
            const int next = nearest(row + (dx > 0 ? 1 : -1), dx > 0 ? 1 : -1);
            if (next >= 0) {
                row = next;
                column = dx > 0 ? 0 : length(row) - 1;
            } else {
                column = std::clamp(column, 0, length(row) - 1);
            }
        }
    }
    return {column, row};
}

QString EmojiRowsModel::glyphAt(QPoint cell) const
{
    if (cell.y() < 0 || cell.y() >= int(m_rows.size()))
        return {};
    const QStringList &glyphs = m_rows[size_t(cell.y())].glyphs;
    return cell.x() >= 0 && cell.x() < glyphs.size() ? glyphs[cell.x()] : QString();
}

void EmojiRowsModel::setRows(std::vector<Row> rows)
{
    spliceByKey(m_rows, std::move(rows), {KindRole, TextRole, GlyphsRole});
}

} // namespace stickers
