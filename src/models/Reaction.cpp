/*
 * Converts a reaction to a JSON object and back.
 */
#include "models/Reaction.h"

#include "models/JsonReader.h"

namespace model {

Json Reaction::toJson() const
{
    Json json = Json::object();
    json["e"] = jsonText(e);
    json["n"] = n;
    json["me"] = me;
    return json;
}

std::optional<Reaction> Reaction::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "Reaction");
    Reaction reaction;
    reaction.e = in.requiredText("e");
    reaction.n = in.requiredInteger("n");
    reaction.me = in.flag("me");
    if (!in.finish(error))
        return std::nullopt;
    // who is still empty here, so a reaction with names in it does not equal its own copy read
    // back from JSON.
    return reaction;
}

} // namespace model
