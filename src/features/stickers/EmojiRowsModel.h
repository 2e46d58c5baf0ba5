#pragma once

#include "features/stickers/KeyedRowsModel.h"

#include <QPoint>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace state {
struct EmojiBlock;
}

namespace stickers {

// The emoji page of the panel as one flat list of rows: per block its caption, then its glyphs in rows of
// eight. The view builds only the rows near the screen instead of every glyph of a block.
class EmojiRowsModel : public KeyedRowsModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by StickerPanelModel")
public:
    static constexpr int kPerRow = 8;
    enum Role { KindRole = Qt::UserRole + 1, TextRole, GlyphsRole };
    enum class Kind { Caption, Glyphs };
    Q_ENUM(Kind)
    struct Row
    {
        Kind kind = Kind::Caption;
        QString key; // stays with the row while the recents grow above it
        QString text; // the caption, upper case
        QStringList glyphs;
        bool operator==(const Row &) const = default;
    };

    static std::vector<Row> build(const std::vector<state::EmojiBlock> &blocks);

    using KeyedRowsModel::KeyedRowsModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const std::vector<Row> &rows() const { return m_rows; }
    // Rows with the same key stay (a changed one says so), the rest are removed or inserted.
    void setRows(std::vector<Row> rows);

    // The keyboard's current glyph: the cell (column x, row y) an arrow leads to from the cell given. Left and
    // right go on in reading order across rows and blocks, up and down to the nearest row of glyphs, at the
    // same column or the row's last; at either end it stays. A cell that is none (a caption, a row gone, y < 0)
    // leads to the first glyph at or after its row. (-1, -1) when there is no glyph at all.
    Q_INVOKABLE QPoint step(QPoint from, int dx, int dy) const;
    Q_INVOKABLE QString glyphAt(QPoint cell) const;

private:
    std::vector<Row> m_rows;
};

} // namespace stickers
