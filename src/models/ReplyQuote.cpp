/*
 * Converts a reply quote to JSON and back, with name and text required and the message id
 * optional.
 */
#include "models/ReplyQuote.h"

#include "models/JsonReader.h"

namespace model {

Json ReplyQuote::toJson() const
{
    Json json = Json::object();
    json["name"] = jsonText(name);
    json["text"] = jsonText(text);
    // An empty msgId gets no key, which reads back as empty.
    if (!msgId.isEmpty())
        json["msg_id"] = jsonText(msgId);
    return json;
}

std::optional<ReplyQuote> ReplyQuote::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "ReplyQuote");
    ReplyQuote quote;
    quote.name = in.requiredText("name");
    quote.text = in.requiredText("text");
    quote.msgId = in.text("msg_id");
    // Single reads are not checked; finish() decides for all.
    if (!in.finish(error))
        return std::nullopt;
    return quote;
}

} // namespace model
