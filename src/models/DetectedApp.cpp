/*
 * Stores a detected application and its sharing choice as record JSON and reads it back. copyWith
 * changes only the choice.
 */
#include "models/DetectedApp.h"

#include "models/JsonReader.h"

namespace model {

Json DetectedApp::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonText(id);
    json["name"] = jsonText(name);
    json["art"] = jsonText(art);
    json["enabled"] = enabled;
    return json;
}

std::optional<DetectedApp> DetectedApp::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "DetectedApp");
    DetectedApp app;
    app.id = in.text("id");
    app.name = in.text("name");
    app.art = in.text("art");
    // A record without the key counts as enabled, like the struct's default; a value that is not a
    // boolean fails the whole record.
    app.enabled = in.flag("enabled", true);
    if (!in.finish(error))
        return std::nullopt;
    return app;
}

DetectedApp DetectedApp::copyWith(bool enabledValue) const
{
    DetectedApp copy = *this;
    copy.enabled = enabledValue;
    return copy;
}

} // namespace model
