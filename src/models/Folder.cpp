/*
 * Reads and writes a chat folder as record JSON. toJson writes every field, and fromJson fills
 * gaps with defaults but refuses a folder without an id.
 */
#include "models/Folder.h"

#include "models/JsonReader.h"

namespace model {

Json Folder::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonText(id);
    json["name"] = jsonText(name);
    json["emoji"] = jsonText(emoji);
    json["color"] = jsonText(color);
    json["included"] = jsonTextList(included);
    json["excluded"] = jsonTextList(excluded);
    json["types"] = jsonTextList(types);
    json["builtIn"] = builtIn;
    return json;
}

std::optional<Folder> Folder::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "Folder");
    Folder folder;
    folder.id = in.requiredText("id");
    folder.name = in.text("name");
    // The fallback repeats the struct's default, because the assignment would otherwise replace it
    // with an empty text when the key is missing.
    folder.emoji = in.text("emoji", QStringLiteral("📁"));
    folder.color = in.text("color", QStringLiteral("#7C5CFF"));
    folder.included = in.textList("included");
    folder.excluded = in.textList("excluded");
    folder.types = in.textList("types");
    folder.builtIn = in.flag("builtIn");
    if (!in.finish(error))
        return std::nullopt;
    return folder;
}

} // namespace model
