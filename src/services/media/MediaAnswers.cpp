/*
 * Turns JSON answer bodies into typed values: each reader parses the body, gives nothing unless
 * the root is an object, then takes its fields through the local helpers.
 */
#include "services/media/MediaAnswers.h"

#include "util/JsonText.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace services {

using Json = nlohmann::ordered_json;

namespace {

QString textOf(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Compact, one-line JSON: 5 gives "5", null gives "null". The replace handler puts U+FFFD for
    // invalid UTF-8 inside nested strings, where the default one would throw.
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<QString> slotText(const Json &slot, const char *key)
{
    const auto it = slot.find(key);
    // A null or a number counts as missing, but an empty string passes.
    if (it == slot.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

std::optional<UploadSlot> readUploadSlot(const QByteArray &body)
{
    const auto json = util::parseJsonText<Json>(body);
    if (!json || !json->is_object())
        return std::nullopt;
    const auto url = slotText(*json, "uploadUrl");
    const auto path = slotText(*json, "path");
    const auto type = slotText(*json, "contentType");
    if (!url || !path || !type)
        return std::nullopt;
    UploadSlot slot{*url, *path, *type, std::nullopt};
    const auto max = json->find("maxBytes");
    // The fraction is dropped towards zero, so 10.7 becomes 10; a quoted "10" leaves the limit
    // unset and the slot still valid.
    if (max != json->end() && max->is_number())
        slot.maxBytes = std::trunc(max->get<double>());
    return slot;
}

std::optional<QStringList> readSignedPaths(const QByteArray &body)
{
    const auto json = util::parseJsonText<Json>(body);
    if (!json || !json->is_object())
        return std::nullopt;
    const auto signedPaths = json->find("paths");
    if (signedPaths == json->end() || !signedPaths->is_array())
        return std::nullopt;
    QStringList out;
    // No entry is skipped, so positions match the array's; an empty array gives an empty list.
    for (const Json &item : *signedPaths)
        out.push_back(textOf(item));
    return out;
}

} // namespace services
