#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace state {

// One section of the emoji tab: its icon glyph, its label and its glyphs.
struct EmojiBlock
{
    QString icon;
    QString label;
    QStringList glyphs;
    bool operator==(const EmojiBlock &) const = default;
};

// The bundled emoji set in its eight categories (built from CLDR at build time), the blocks of the emoji tab
// and its search by keyword.
class EmojiCatalog
{
public:
    static inline const QString kAssetPath = QStringLiteral(":/assets/emoji/categories.json");

    // The eight categories' glyph lists in their fixed order; read once.
    static const std::vector<QStringList> &categories();
    // The translated label of the category at an index.
    static QString categoryLabel(int index);
    // "Часто используемые" (icon "🕘") from the recent emoji when there are any, then the eight categories
    // (icon: the first glyph, "❓" for an empty one).
    static std::vector<EmojiBlock> blocks(const QStringList &recent);
    // The glyphs whose keywords (names included) contain the query, in catalogue order; empty for a blank query.
    static QStringList search(const QString &query);
};

} // namespace state
