/*
 * Converts a forwarded message's origin to and from record JSON.
 */
#include "models/ForwardInfo.h"

#include "models/JsonReader.h"

namespace model {

Json ForwardInfo::toJson() const
{
    Json json = Json::object();
    json["fromName"] = jsonText(fromName);
    // Without an id the key is left out, and optionalText reads that back as no id; an empty id is
    // written and kept.
    if (fromId)
        json["fromId"] = jsonText(*fromId);
    return json;
}

std::optional<ForwardInfo> ForwardInfo::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "ForwardInfo");
    ForwardInfo info;
    info.fromName = in.text("fromName");
    info.fromId = in.optionalText("fromId");
    if (!in.finish(error))
        return std::nullopt;
    return info;
}

} // namespace model
