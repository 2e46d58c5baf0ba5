/*
 * Turns a fixed table of names and emoji into sticker objects whose animation text comes from an
 * injected reader. ensureLoaded() walks the table once and fills a lookup by id plus a separate
 * order list, since a hash keeps no order; byId() sees only what that pass loaded. The static
 * helpers need just the table and the prefixes, so a message's reference can be turned into an id
 * and then an emoji before loading.
 */
#include "data/DefaultStickers.h"

#include "data/AssetStore.h"

namespace data {

namespace {

const QString kIdPrefix = QStringLiteral("tlk_");
const QString kReferencePrefix = QStringLiteral("tlk:");

// Emoji are passed as UTF-32 so that one escape is one code point; QString stores those above
// U+FFFF as two units.
DefaultStickers::Row row(const char *name, const char32_t *emoji)
{
    return DefaultStickers::Row{QString::fromLatin1(name), QString::fromUcs4(emoji)};
}

} // namespace

const QList<DefaultStickers::Row> &DefaultStickers::table()
{
    // Row order is the order ensureLoaded() returns. An emoji may span several code points:
    // in_clouds joins two with U+200D and ends with U+FE0F.
    static const QList<Row> kTable = {
        row("astonished", U"\U0001F632"),
        row("clap", U"\U0001F44F"),
        row("cowboy", U"\U0001F920"),
        row("kiss", U"\U0001F618"),
        row("holding_tears", U"\U0001F979"),
        row("in_clouds", U"\U0001F636\u200D\U0001F32B\uFE0F"),
        row("mask", U"\U0001F637"),
        row("eye_roll", U"\U0001F644"),
        row("joy", U"\U0001F602"),
        row("tongue", U"\U0001F61B"),
        row("no_mouth", U"\U0001F636"),
        row("frown", U"\U0001F626"),
        row("grin", U"\U0001F601"),
        row("lying", U"\U0001F925"),
        row("money", U"\U0001F911"),
        row("muscle", U"\U0001F4AA"),
        row("neutral", U"\U0001F610"),
        row("peeking", U"\U0001FAE3"),
        row("salute", U"\U0001FAE1"),
        row("shocked", U"\U0001F631"),
        row("shush", U"\U0001F92B"),
        row("sleepy", U"\U0001F62A"),
        row("slight_smile", U"\U0001F642"),
        row("hearts", U"\U0001F970"),
        row("smirk", U"\U0001F60F"),
        row("squint_tongue", U"\U0001F61D"),
        row("star_struck", U"\U0001F929"),
        row("sweat_smile", U"\U0001F605"),
        row("thinking", U"\U0001F914"),
        row("thumbs_down", U"\U0001F44E"),
        row("thumbs_up", U"\U0001F44D"),
        row("upside_down", U"\U0001F643"),
        row("wink", U"\U0001F609"),
        row("wink_tongue", U"\U0001F61C"),
        row("zany", U"\U0001F92A"),
        row("zipper", U"\U0001F910"),
    };
    return kTable;
}

DefaultStickers &DefaultStickers::instance()
{
    static DefaultStickers stickers(&AssetStore::text);
    return stickers;
}

DefaultStickers::DefaultStickers(AssetReader reader)
    : m_reader(std::move(reader))
{ }

QList<model::CustomSticker> DefaultStickers::ensureLoaded()
{
    if (!m_loaded) {
        for (const Row &entry : table()) {
            // An empty reader counts as a failed read, because calling an empty std::function
            // would throw.
            const std::optional<QString> text = m_reader ? m_reader(assetPath(entry.name)) : std::nullopt;
            if (!text)
                continue; // the sticker is simply missing; references to it still show its emoji
            const QString id = idFor(entry.name);
            model::CustomSticker sticker;
            sticker.id = id;
            sticker.format = QStringLiteral("lottie");
            sticker.data = *text;
            sticker.pack = QString::fromLatin1(kPackId);
            sticker.emoji = entry.emoji;
            // Guards the order list against a repeated name: the later row would replace the
            // sticker but keep its first place.
            if (!m_byId.contains(id))
                m_order.append(id);
            m_byId.insert(id, std::move(sticker));
        }
        m_loaded = true;
    }
    QList<model::CustomSticker> stickers;
    stickers.reserve(m_order.size());
    for (const QString &id : std::as_const(m_order))
        stickers.append(m_byId.value(id));
    return stickers;
}

std::optional<model::CustomSticker> DefaultStickers::byId(const QString &id) const
{
    if (const auto it = m_byId.constFind(id); it != m_byId.cend())
        return *it;
    return std::nullopt;
}

// For example, "tlk_joy" loses its four-character prefix and "joy" is searched in the table. An id
// with the prefix but an unknown name also gives an empty string.
QString DefaultStickers::emojiFor(const QString &id)
{
    if (!id.startsWith(kIdPrefix))
        return {};
    const QString name = id.mid(kIdPrefix.size());
    for (const Row &entry : table()) {
        if (entry.name == name)
            return entry.emoji;
    }
    return {};
}

QString DefaultStickers::idFor(const QString &name)
{
    return kIdPrefix + name;
}

QString DefaultStickers::assetPath(const QString &name)
{
    return QStringLiteral("assets/stickers/") + name + QStringLiteral(".json");
}

QString DefaultStickers::referenceFor(const QString &id)
{
    return kReferencePrefix + id;
}

// "tlk:tlk_salute" gives "tlk_salute". The id is not checked against the table here; byId() and
// emojiFor() settle whether it is known.
std::optional<QString> DefaultStickers::idFromReference(const std::optional<QString> &sticker)
{
    if (!sticker || !sticker->startsWith(kReferencePrefix))
        return std::nullopt;
    return sticker->mid(kReferencePrefix.size());
}

} // namespace data
