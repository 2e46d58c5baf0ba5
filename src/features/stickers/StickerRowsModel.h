#pragma once

#include "features/stickers/KeyedRowsModel.h"

#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace state {
class StickerState;
}

namespace stickers {

// The sticker page of the panel as one flat list of rows, so the view builds only the rows on screen however
// many stickers there are: the header with its pills, per pack a caption and rows of four stickers, the
// stickers without pack, the empty card, the quick stickers in rows of five, or "nothing found".
class StickerRowsModel : public KeyedRowsModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by StickerPanelModel")
public:
    static constexpr int kStickersPerRow = 4;
    static constexpr int kQuickPerRow = 5;
    enum Role { KindRole = Qt::UserRole + 1, TextRole, ItemsRole };
    enum class Kind { Header, Caption, Stickers, Gap, EmptyCustom, Quick, NoResults };
    Q_ENUM(Kind)
    struct Row
    {
        Kind kind = Kind::Header;
        QString key; // stays with the row while the page changes around it
        QString text; // the caption
        // Stickers: each {id, format, data}; quick stickers: the glyphs.
        QVariantList items;
        bool operator==(const Row &) const = default;
    };

    // The twenty glyphs sent as they are.
    static const QStringList &quickStickers();
    // The rows of the page for the search text (trimmed here). The header's items name its pills: "create",
    // and "manage" once the user has a pack of their own.
    static std::vector<Row> build(const state::StickerState &stickers, const QString &query);

    using KeyedRowsModel::KeyedRowsModel;
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const std::vector<Row> &rows() const { return m_rows; }
    // Row by row: rows with the same key stay (a changed one says so), the rest are removed or inserted.
    void setRows(std::vector<Row> rows);

private:
    std::vector<Row> m_rows;
};

} // namespace stickers
