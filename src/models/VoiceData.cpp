/*
 * Converts a voice note to JSON and back, keeping absent fields absent.
 */
#include "models/VoiceData.h"

#include "models/JsonReader.h"

namespace model {

Json VoiceData::toJson() const
{
    Json json = Json::object();
    json["dur"] = jsonText(dur);
    // The tests ask whether a value is set, so an empty path or wave is still written.
    if (path)
        json["path"] = jsonText(*path);
    if (url)
        json["url"] = jsonText(*url);
    if (wave)
        json["wave"] = jsonRealList(*wave);
    return json;
}

std::optional<VoiceData> VoiceData::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "VoiceData");
    VoiceData voice;
    // The fallback matches the struct's own initial dur; keep the two equal.
    voice.dur = in.text("dur", QStringLiteral("0:00"));
    voice.path = in.optionalText("path");
    voice.url = in.optionalText("url");
    voice.wave = in.optionalRealList("wave");
    if (!in.finish(error))
        return std::nullopt;
    return voice;
}

} // namespace model
