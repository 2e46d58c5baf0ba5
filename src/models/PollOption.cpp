/*
 * Converts one poll answer to JSON and back under the same keys. The id and text are written even
 * when empty, while zero votes, an unset me and an empty voter list are left out.
 */
#include "models/PollOption.h"

#include "models/JsonReader.h"

namespace model {

Json PollOption::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonText(id);
    json["text"] = jsonText(text);
    if (votes != 0)
        json["votes"] = votes;
    if (me)
        json["me"] = true;
    if (!voterNames.isEmpty())
        json["voter_names"] = jsonTextList(voterNames);
    return json;
}

std::optional<PollOption> PollOption::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "PollOption");
    PollOption option;
    option.id = in.text("id");
    option.text = in.text("text");
    option.votes = in.number("votes");
    option.me = in.flag("me");
    option.voterNames = in.textList("voter_names");
    // A failed read yields no option, not a partial one.
    if (!in.finish(error))
        return std::nullopt;
    return option;
}

} // namespace model
