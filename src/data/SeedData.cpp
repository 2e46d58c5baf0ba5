/*
 * Supplies the fixed attachment cards and the built-in sticker pack. Both attachment functions
 * read one shared table, so the full list and the lookup by kind cannot disagree.
 */
#include "data/SeedData.h"

namespace data {

namespace {

const QList<std::pair<QString, model::AttachData>> &cards()
{
    static const QList<std::pair<QString, model::AttachData>> kCards = [] {
        // Writes the kind twice, as the lookup key and inside the card, so that the two match; two
        // fields of the card stay empty.
        const auto card = [](const char *kind, const char *icon, const char *tint) {
            return std::pair<QString, model::AttachData>(QString::fromLatin1(kind),
                model::AttachData{
                    QString::fromLatin1(kind), QString::fromLatin1(icon), {}, {}, QString::fromLatin1(tint)});
        };
        return QList<std::pair<QString, model::AttachData>>{
            card("gallery",
                "M19 3H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2V5a2 2 0 0 0-2-2ZM8.5 8.5h.01M21 15l-5-5L5 21",
                "linear-gradient(135deg,#7C5CFF,#5B3BE8)"),
            card("file", "M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8ZM14 2v6h6",
                "linear-gradient(135deg,#FF8A5C,#FF5C7A)"),
            card("audio", "M9 18V5l12-2v13M9 18a3 3 0 1 1-6 0 3 3 0 0 1 6 0ZM21 16a3 3 0 1 1-6 0 3 3 0 0 1 6 0Z",
                "linear-gradient(135deg,#3DDC97,#1FA866)"),
        };
    }();
    return kCards;
}

} // namespace

QList<std::pair<QString, model::AttachData>> attachPayloads()
{
    return cards();
}

std::optional<model::AttachData> attachPayload(const QString &kind)
{
    for (const auto &[key, card] : cards()) {
        if (key == kind)
            return card;
    }
    return std::nullopt;
}

QList<model::StickerPack> seedStickerPacks()
{
    // The id equals DefaultStickers::kPackId, which each built-in sticker carries as its pack;
    // changing one alone would break that match.
    return {model::StickerPack{QStringLiteral("talvik"), QStringLiteral("Zelmor Chat"), std::nullopt}};
}

} // namespace data
