/*
 * Turns stickers and packs into JSON and back in two forms: a pair of lists in the account
 * preferences, and one object holding both for the account settings. The local lists hold whatever
 * they are given, and loading gives up on a whole list when one object in it can't be read. The
 * cloud form is filtered by the same item test in both directions, so built-in entries and bulky
 * inline content neither leave nor arrive. Nothing is kept between calls.
 */
#include "state/stickers/StickerStore.h"

#include "models/MediaUrl.h"
#include "state/AccountPrefs.h"
#include "state/stores/StoredJson.h"

namespace state {

namespace {

const QString kBuiltInPack = QStringLiteral("talvik");
const QString kBuiltInPrefix = QStringLiteral("tlk_");

template <typename T, typename Read>
std::optional<std::vector<T>> loadList(const AccountPrefs &prefs, const QString &key, Read read)
{
    const std::optional<model::Json> json = readStoredJson(prefs, key);
    if (!json || !json->is_array())
        return std::nullopt;
    std::vector<T> out;
    for (const auto &element : *json) {
        // Elements that are not objects are skipped, while an object the reader refuses voids the
        // list: [3, {good}] gives one item, [{good}, {bad}] gives none.
        if (!element.is_object())
            continue;
        std::optional<T> item = read(element);
        if (!item)
            return std::nullopt;
        out.push_back(std::move(*item));
    }
    return out;
}

} // namespace

std::optional<model::StickerPack> StickerStore::readPack(const model::Json &object)
{
    const auto id = object.find("id");
    if (id == object.end() || !id->is_string())
        return std::nullopt;
    model::StickerPack pack;
    pack.id = model::textOf(*id);
    // An absent or null name keeps the default, as with the cover below; only a wrong type rejects
    // the pack.
    if (const auto name = object.find("name"); name != object.end() && !name->is_null()) {
        if (!name->is_string())
            return std::nullopt;
        pack.name = model::textOf(*name);
    }
    if (const auto cover = object.find("coverStickerId"); cover != object.end() && !cover->is_null()) {
        if (!cover->is_string())
            return std::nullopt;
        pack.coverStickerId = model::textOf(*cover);
    }
    return pack;
}

std::optional<std::vector<model::CustomSticker>> StickerStore::loadStickers(const AccountPrefs &prefs)
{
    return loadList<model::CustomSticker>(
        prefs, kStickersKey, [](const model::Json &j) { return model::CustomSticker::fromJson(j); });
}

std::optional<std::vector<model::StickerPack>> StickerStore::loadPacks(const AccountPrefs &prefs)
{
    return loadList<model::StickerPack>(prefs, kPacksKey, &StickerStore::readPack);
}

void StickerStore::saveStickers(AccountPrefs &prefs, const std::vector<model::CustomSticker> &stickers)
{
    model::Json list = model::Json::array();
    for (const auto &s : stickers)
        list.push_back(s.toJson());
    writeStoredJson(prefs, kStickersKey, list);
}

void StickerStore::savePacks(AccountPrefs &prefs, const std::vector<model::StickerPack> &packs)
{
    model::Json list = model::Json::array();
    for (const auto &p : packs)
        list.push_back(p.toJson());
    writeStoredJson(prefs, kPacksKey, list);
}

bool StickerStore::isCloudItem(const model::CustomSticker &sticker)
{
    // Tested first, so a built-in sticker stays out even when its data is a hosted address.
    if (sticker.id.startsWith(kBuiltInPrefix))
        return false;
    if (model::isHostedMediaUrl(sticker.data) || sticker.format == QLatin1String("emoji"))
        return true;
    // The size is in UTF-16 units and the limit is inclusive: 49152 passes, 49153 stays local.
    // Inline images and Lottie reach the cloud only once their data is a hosted address.
    return sticker.format == QLatin1String("svg") && !sticker.data.isEmpty() && sticker.data.size() <= kInlineLimit;
}

model::Json StickerStore::encodeCloud(
    const std::vector<model::CustomSticker> &stickers, const std::vector<model::StickerPack> &packs)
{
    model::Json out = model::Json::object();
    out["v"] = 1;
    model::Json packList = model::Json::array();
    for (const auto &p : packs) {
        if (p.id != kBuiltInPack)
            packList.push_back(p.toJson());
    }
    model::Json items = model::Json::array();
    for (const auto &s : stickers) {
        if (isCloudItem(s))
            items.push_back(s.toJson());
    }
    out["packs"] = std::move(packList);
    out["items"] = std::move(items);
    return out;
}

std::optional<std::pair<std::vector<model::CustomSticker>, std::vector<model::StickerPack>>> StickerStore::decodeCloud(
    const model::Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    std::vector<model::CustomSticker> stickers;
    std::vector<model::StickerPack> packs;
    // A missing or non-array list counts as empty, so {} decodes to two empty lists rather than to
    // none, and the caller then merges an empty catalogue.
    if (const auto list = value.find("packs"); list != value.end() && list->is_array()) {
        for (const auto &element : *list) {
            if (!element.is_object())
                continue;
            const auto id = element.find("id");
            // A missing or non-text id voids the whole value, whereas an empty or built-in id
            // costs just that entry.
            if (id == element.end() || !id->is_string())
                return std::nullopt;
            const auto pack = readPack(element);
            // A pack with a mistyped name or cover is dropped alone here, though it would void the
            // list in loadPacks.
            if (pack && !pack->id.isEmpty() && pack->id != kBuiltInPack)
                packs.push_back(*pack);
        }
    }
    if (const auto list = value.find("items"); list != value.end() && list->is_array()) {
        for (const auto &element : *list) {
            if (!element.is_object())
                continue;
            const auto id = element.find("id");
            if (id == element.end() || !id->is_string())
                return std::nullopt;
            const auto sticker = model::CustomSticker::fromJson(element);
            // Repeats the test of encodeCloud, so an oversized inline SVG is dropped on arrival as
            // well.
            if (sticker && !sticker->id.isEmpty() && !sticker->id.startsWith(kBuiltInPrefix) && isCloudItem(*sticker))
                stickers.push_back(*sticker);
        }
    }
    return std::make_pair(std::move(stickers), std::move(packs));
}

} // namespace state
