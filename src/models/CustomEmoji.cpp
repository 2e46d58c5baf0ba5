/*
 * Converts a custom emoji to and from JSON and can present it as a sticker.
 */
#include "models/CustomEmoji.h"

#include "models/JsonReader.h"

namespace model {

Json CustomEmoji::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonText(id);
    json["format"] = jsonText(format);
    json["data"] = jsonText(data);
    if (!name.isEmpty())
        json["name"] = jsonText(name);
    return json;
}

std::optional<CustomEmoji> CustomEmoji::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "CustomEmoji");
    CustomEmoji emoji;
    // Only the id is required; a missing format is read as "image".
    emoji.id = in.requiredText("id");
    emoji.format = in.text("format", QStringLiteral("image"));
    emoji.data = in.text("data");
    emoji.name = in.text("name");
    if (!in.finish(error))
        return std::nullopt;
    return emoji;
}

// The name is not carried over, so the emoji cannot be fully rebuilt from the sticker.
CustomSticker CustomEmoji::asSticker() const
{
    CustomSticker sticker;
    sticker.id = id;
    sticker.format = format;
    sticker.data = data;
    return sticker;
}

} // namespace model
