/*
 * Converts a call record to and from JSON, leaving out empty or zero details to keep the stored
 * form short.
 */
#include "models/CallLog.h"

#include "models/JsonReader.h"

namespace model {

Json CallLog::toJson() const
{
    Json json = Json::object();
    json["result"] = jsonText(result);
    if (!mode.isEmpty())
        json["mode"] = jsonText(mode);
    if (dur != 0)
        json["dur"] = dur;
    if (!callerId.isEmpty())
        json["caller_id"] = jsonText(callerId);
    return json;
}

std::optional<CallLog> CallLog::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "CallLog");
    CallLog call;
    call.result = in.text("result");
    // toJson drops an empty mode, so such a record comes back as "audio" rather than empty.
    call.mode = in.text("mode", QStringLiteral("audio"));
    call.dur = in.number("dur");
    call.callerId = in.text("caller_id");
    if (!in.finish(error))
        return std::nullopt;
    return call;
}

} // namespace model
