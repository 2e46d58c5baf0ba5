/*
 * Converts an attachment card to and from JSON, with the same five keys in both directions.
 */
#include "models/AttachData.h"

#include "models/JsonReader.h"

namespace model {

Json AttachData::toJson() const
{
    Json json = Json::object();
    json["kind"] = jsonText(kind);
    json["icon"] = jsonText(icon);
    json["title"] = jsonText(title);
    json["sub"] = jsonText(sub);
    json["tint"] = jsonText(tint);
    return json;
}

// Each key is required, which fits toJson writing even empty texts. Problems surface only at
// finish, so the partly filled card must not be used before it.
std::optional<AttachData> AttachData::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "AttachData");
    AttachData card;
    card.kind = in.requiredText("kind");
    card.icon = in.requiredText("icon");
    card.title = in.requiredText("title");
    card.sub = in.requiredText("sub");
    card.tint = in.requiredText("tint");
    if (!in.finish(error))
        return std::nullopt;
    return card;
}

} // namespace model
