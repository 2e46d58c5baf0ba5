/*
 * Flattens emoji blocks into list rows, a caption followed by rows of up to kPerRow glyphs, and
 * serves them to a view by role. build() makes the rows with keys that do not depend on the
 * language; setRows() compares those keys with the current rows and reports just the differences,
 * so unchanged rows keep their place in the view.
 */
#include "features/chat/EmojiRowsModel.h"

#include "state/EmojiCatalog.h"

namespace chat {

std::vector<EmojiRowsModel::Row> EmojiRowsModel::build(const std::vector<state::EmojiBlock> &blocks)
{
    std::vector<Row> rows;
    for (const state::EmojiBlock &block : blocks) {
        // The icon names the block whatever the language; the recents' clock is no category's first glyph.
        const QString key = QStringLiteral("block:") + block.icon;
        rows.push_back({Kind::Caption, key, block.label.toUpper(), {}});
        // mid() cuts the last row short when the glyphs run out, and a block without glyphs gets
        // its caption alone.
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
    // The rows both lists begin and end with (by key) stay; what lies between is replaced.
    size_t head = 0;
    while (head < m_rows.size() && head < rows.size() && m_rows[head].key == rows[head].key)
        ++head;
    size_t tail = 0;
    // Counting only past head keeps the two kept stretches from overlapping. With keys a b c d now
    // and a x d next, head and tail are both 1, so b and c are removed and x is inserted at 1.
    while (tail < m_rows.size() - head && tail < rows.size() - head
        && m_rows[m_rows.size() - 1 - tail].key == rows[rows.size() - 1 - tail].key)
        ++tail;
    const auto refresh = [this](size_t at, const Row &next) {
        // The same key can carry new content, such as a caption in another language; that is a
        // data change, not a new row.
        if (!(m_rows[at] == next)) {
            m_rows[at] = next;
            emit dataChanged(index(int(at)), index(int(at)), {KindRole, TextRole, GlyphsRole});
        }
    };
    for (size_t i = 0; i < head; ++i)
        refresh(i, rows[i]);
    const size_t oldMiddle = m_rows.size() - head - tail;
    const size_t newMiddle = rows.size() - head - tail;
    if (oldMiddle > 0) {
        beginRemoveRows({}, int(head), int(head + oldMiddle) - 1);
        m_rows.erase(m_rows.begin() + qsizetype(head), m_rows.begin() + qsizetype(head + oldMiddle));
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, int(head), int(head + newMiddle) - 1);
        m_rows.insert(m_rows.begin() + qsizetype(head), rows.begin() + qsizetype(head),
            rows.begin() + qsizetype(head + newMiddle));
        endInsertRows();
    }
    // Runs after the removal and insertion, when the kept tail has the same positions in both
    // lists.
    for (size_t i = 0; i < tail; ++i)
        refresh(head + newMiddle + i, rows[head + newMiddle + i]);
}

} // namespace chat
