/*
 * Converts a sticker between its struct, its record JSON and the prefixed text a message carries.
 * toWire wraps what toJson gives, and fromWire undoes it through isWire, parseJson and fromJson,
 * so both forms share one set of keys.
 */
#include "models/CustomSticker.h"

#include "models/JsonReader.h"
#include "models/MediaUrl.h"

namespace model {

namespace {
const QString kWirePrefix = QStringLiteral("cst:");
}

Json CustomSticker::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonText(id);
    json["format"] = jsonText(format);
    json["data"] = jsonText(data);
    json["pack"] = jsonText(pack);
    // Left out when empty; fromJson reads a missing key as an empty text, so the value still
    // round-trips.
    if (!emoji.isEmpty())
        json["emoji"] = jsonText(emoji);
    return json;
}

std::optional<CustomSticker> CustomSticker::fromJson(const Json &json, QString *error)
{
    JsonReader in(json, "CustomSticker");
    CustomSticker sticker;
    sticker.id = in.requiredText("id");
    sticker.format = in.text("format", QStringLiteral("svg"));
    sticker.data = in.text("data");
    sticker.pack = in.text("pack");
    sticker.emoji = in.text("emoji");
    if (!in.finish(error))
        return std::nullopt;
    return sticker;
}

CustomSticker CustomSticker::copyWith(const Changes &changes) const
{
    CustomSticker copy = *this;
    // A change without a value keeps the old text, while one holding an empty text clears the
    // field.
    if (changes.data)
        copy.data = *changes.data;
    if (changes.pack)
        copy.pack = *changes.pack;
    return copy;
}

QString CustomSticker::toWire() const
{
    return kWirePrefix + fromUtf8(dumpCompact(toJson()));
}

bool CustomSticker::isWire(const std::optional<QString> &text)
{
    return text && text->startsWith(kWirePrefix);
}

std::optional<CustomSticker> CustomSticker::fromWire(const std::optional<QString> &text)
{
    if (!isWire(text))
        return std::nullopt;
    // Drops the prefix, so cst:{"id":"a"} is parsed as {"id":"a"}.
    const std::string body = toUtf8(text->mid(kWirePrefix.size()));
    const std::optional<Json> json = parseJson(body);
    if (!json || !json->is_object())
        return std::nullopt;
    return fromJson(*json);
}

bool CustomSticker::dataIsUrl() const
{
    return isHostedMediaUrl(data);
}

} // namespace model
