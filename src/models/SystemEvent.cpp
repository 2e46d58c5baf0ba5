/*
 * Converts a service message's event to JSON and back, leaving out empty details.
 */
#include "models/SystemEvent.h"

#include "models/JsonReader.h"

namespace model {

Json SystemEvent::toJson() const
{
    Json json = Json::object();
    json["kind"] = jsonText(kind);
    // kind is written even when empty; actor and detail are not.
    if (!actor.isEmpty())
        json["actor"] = jsonText(actor);
    if (!detail.isEmpty())
        json["detail"] = jsonText(detail);
    return json;
}

std::optional<SystemEvent> SystemEvent::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "SystemEvent");
    SystemEvent event;
    // No key is read as required, kind included.
    event.kind = in.text("kind");
    event.actor = in.text("actor");
    event.detail = in.text("detail");
    if (!in.finish(error))
        return std::nullopt;
    return event;
}

} // namespace model
