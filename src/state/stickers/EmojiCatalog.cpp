/*
 * Builds the emoji tab's sections and the keyword search from one glyph table that is parsed on
 * first use and kept for the life of the process. Both blocks() and search() walk that table in
 * its stored order, and a category's position is also its key to a label. Search takes its words
 * from EmojiKeywords, so it finds nothing until that index has loaded.
 */
#include "state/stickers/EmojiCatalog.h"

#include "l10n/L10n.h"
#include "state/stickers/EmojiKeywords.h"
#include "util/JsonText.h"

#include <QFile>

namespace state {

const std::vector<QStringList> &EmojiCatalog::categories()
{
    static const std::vector<QStringList> loaded = [] {
        // Eight empty lists are set up first, so an asset that cannot be opened or is not an array
        // still leaves each index valid; the static then keeps that result without another try.
        std::vector<QStringList> out(8);
        QFile file(kAssetPath);
        if (!file.open(QIODevice::ReadOnly))
            return out;
        const QByteArray text = file.readAll();
        const auto json = util::parseJsonText(std::string_view(text.constData(), size_t(text.size())));
        if (!json || !json->is_array())
            return out;
        for (size_t i = 0; i < json->size() && i < out.size(); ++i) {
            const auto &glyphs = (*json)[i].value("glyphs", nlohmann::ordered_json::array());
            for (const auto &g : glyphs) {
                if (g.is_string())
                    out[i] << QString::fromStdString(g.get<std::string>());
            }
        }
        return out;
    }();
    return loaded;
}

QString EmojiCatalog::categoryLabel(int index)
{
    static const char *const labels[] = {"Смайлы и эмоции", "Животные и природа", "Еда и напитки", "Активность",
        "Путешествия и места", "Объекты", "Символы", "Флаги"};
    // The bound must stay equal to the number of labels and of categories.
    if (index < 0 || index >= 8)
        return {};
    return l10n::tr(QString::fromUtf8(labels[index]));
}

std::vector<EmojiBlock> EmojiCatalog::blocks(const QStringList &recent)
{
    std::vector<EmojiBlock> out;
    if (!recent.isEmpty())
        out.push_back({QStringLiteral("🕘"), l10n::tr(QStringLiteral("Часто используемые")), recent});
    const auto &cats = categories();
    for (int i = 0; i < int(cats.size()); ++i) {
        const QStringList &glyphs = cats[size_t(i)];
        out.push_back({glyphs.isEmpty() ? QStringLiteral("❓") : glyphs.front(), categoryLabel(i), glyphs});
    }
    return out;
}

QStringList EmojiCatalog::search(const QString &query)
{
    const QString q = query.trimmed().toLower();
    QStringList out;
    if (q.isEmpty())
        return out;
    for (const QStringList &glyphs : categories()) {
        for (const QString &g : glyphs) {
            // A case-sensitive substring test against the lower-cased query: " Cat " looks for
            // "cat" and also hits "catalog".
            if (EmojiKeywords::keywordsFor(g).contains(q))
                out << g;
        }
    }
    return out;
}

} // namespace state
