/*
 * Converts a round video note to and from JSON, with fallback texts for length and shape.
 */
#include "models/CircleVideo.h"

#include "models/JsonReader.h"

namespace model {

Json CircleVideo::toJson() const
{
    Json json = Json::object();
    json["dur"] = jsonText(dur);
    // Presence is tested, not content: an empty path is still written, so it stays distinct from
    // an unset one.
    if (path)
        json["path"] = jsonText(*path);
    if (url)
        json["url"] = jsonText(*url);
    json["shape"] = jsonText(shape);
    return json;
}

std::optional<CircleVideo> CircleVideo::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "CircleVideo");
    CircleVideo circle;
    circle.dur = in.text("dur", QStringLiteral("0:00"));
    circle.path = in.optionalText("path");
    circle.url = in.optionalText("url");
    circle.shape = in.text("shape", QStringLiteral("circle"));
    if (!in.finish(error))
        return std::nullopt;
    return circle;
}

} // namespace model
