#pragma once

#include "models/CustomEmoji.h"
#include "models/Json.h"

#include <optional>
#include <vector>

namespace state {

class AccountPrefs;

// The user's custom emoji in the account's preferences and their cloud form in the account's settings.
class EmojiStore
{
public:
    static inline const QString kKey = QStringLiteral("talvik_custom_emoji_v1");

    static std::optional<std::vector<model::CustomEmoji>> load(const AccountPrefs &prefs);
    static void save(AccountPrefs &prefs, const std::vector<model::CustomEmoji> &emoji);
    static bool isCloudItem(const model::CustomEmoji &emoji);
    static model::Json encodeCloud(const std::vector<model::CustomEmoji> &emoji);
    // None for a value that is not a list, or with an element whose "id" is not a text.
    static std::optional<std::vector<model::CustomEmoji>> decodeCloud(const model::Json &value);
};

} // namespace state
