#pragma once

#include "models/CustomSticker.h"
#include "models/Json.h"
#include "models/StickerPack.h"

#include <optional>
#include <utility>
#include <vector>

namespace state {

class AccountPrefs;

// The user's own stickers and packs in the account's preferences, and the compact form in which they travel
// inside the account's settings: only hosted content and small inline SVG may leave the device.
class StickerStore
{
public:
    static inline const QString kStickersKey = QStringLiteral("talvik_stickers_v1");
    static inline const QString kPacksKey = QStringLiteral("talvik_sticker_packs_v1");
    static constexpr int kInlineLimit = 49152;

    // None when missing, malformed or any element is mistyped; an empty stored list is an empty list.
    static std::optional<std::vector<model::CustomSticker>> loadStickers(const AccountPrefs &prefs);
    static std::optional<std::vector<model::StickerPack>> loadPacks(const AccountPrefs &prefs);
    static void saveStickers(AccountPrefs &prefs, const std::vector<model::CustomSticker> &stickers);
    static void savePacks(AccountPrefs &prefs, const std::vector<model::StickerPack> &packs);

    static bool isCloudItem(const model::CustomSticker &sticker);
    static model::Json encodeCloud(
        const std::vector<model::CustomSticker> &stickers, const std::vector<model::StickerPack> &packs);
    // None for a value that is not an object, or with an element whose "id" is not a text.
    static std::optional<std::pair<std::vector<model::CustomSticker>, std::vector<model::StickerPack>>> decodeCloud(
        const model::Json &value);

    // One pack object; none when "id" is not a text or "name"/"coverStickerId" has another type.
    static std::optional<model::StickerPack> readPack(const model::Json &object);
};

} // namespace state
