/*
 * Converts custom emoji between objects and JSON lists, for local storage and for the cloud. The
 * local form keeps each emoji passed in, while the cloud form goes through isCloudItem() in both
 * directions. An absent result means the source is unusable as a whole, which callers can tell
 * from a valid but empty list.
 */
#include "state/stickers/EmojiStore.h"

#include "models/MediaUrl.h"
#include "state/AccountPrefs.h"
#include "state/stickers/StickerStore.h"
#include "state/stores/StoredJson.h"

namespace state {

std::optional<std::vector<model::CustomEmoji>> EmojiStore::load(const AccountPrefs &prefs)
{
    const std::optional<model::Json> json = readStoredJson(prefs, kKey);
    if (!json || !json->is_array())
        return std::nullopt;
    std::vector<model::CustomEmoji> out;
    for (const auto &element : *json) {
        if (!element.is_object())
            continue;
        auto emoji = model::CustomEmoji::fromJson(element);
        // An object that cannot be read voids the whole list, whereas an element of another type
        // is only skipped.
        if (!emoji)
            return std::nullopt;
        out.push_back(std::move(*emoji));
    }
    return out;
}

void EmojiStore::save(AccountPrefs &prefs, const std::vector<model::CustomEmoji> &emoji)
{
    model::Json list = model::Json::array();
    for (const auto &e : emoji)
        list.push_back(e.toJson());
    writeStoredJson(prefs, kKey, list);
}

bool EmojiStore::isCloudItem(const model::CustomEmoji &emoji)
{
    if (emoji.data.isEmpty())
        return false;
    if (model::isHostedMediaUrl(emoji.data) || emoji.format == QLatin1String("emoji"))
        return true;
    // Inline SVG passes up to and including the limit; other inline formats are kept out of the
    // cloud list.
    return emoji.format == QLatin1String("svg") && emoji.data.size() <= StickerStore::kInlineLimit;
}

model::Json EmojiStore::encodeCloud(const std::vector<model::CustomEmoji> &emoji)
{
    model::Json list = model::Json::array();
    for (const auto &e : emoji) {
        if (isCloudItem(e))
            list.push_back(e.toJson());
    }
    return list;
}

std::optional<std::vector<model::CustomEmoji>> EmojiStore::decodeCloud(const model::Json &value)
{
    if (!value.is_array())
        return std::nullopt;
    std::vector<model::CustomEmoji> out;
    for (const auto &element : value) {
        if (!element.is_object())
            continue;
        const auto id = element.find("id");
        if (id == element.end() || !id->is_string())
            return std::nullopt;
        // Past the id check a bad element costs only itself: one that fails to parse, has an empty
        // id or is no cloud item is left out.
        const auto emoji = model::CustomEmoji::fromJson(element);
        if (emoji && !emoji->id.isEmpty() && isCloudItem(*emoji))
            out.push_back(*emoji);
    }
    return out;
}

} // namespace state
