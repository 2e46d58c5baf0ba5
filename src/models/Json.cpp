/*
 * Bridges Qt texts and the JSON library: jsonText and jsonTextList go through toUtf8, textOf comes
 * back through fromUtf8, and parsing is left to util.
 */
#include "models/Json.h"

#include "util/JsonText.h"

namespace model {

std::string toUtf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QString fromUtf8(std::string_view utf8)
{
    return util::textFromUtf8(utf8);
}

Json jsonText(const QString &text)
{
    return Json(toUtf8(text));
}

Json jsonTextList(const QStringList &texts)
{
    // Starting from array() makes an empty list come out as [] rather than null.
    Json list = Json::array();
    for (const QString &text : texts)
        list.push_back(jsonText(text));
    return list;
}

Json jsonRealList(const QList<double> &values)
{
    Json list = Json::array();
    for (double value : values)
        list.push_back(value);
    return list;
}

QString textOf(const Json &value)
{
    if (!value.is_string())
        return {};
    return fromUtf8(value.get_ref<const std::string &>());
}

std::string dumpCompact(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Json> parseJson(std::string_view utf8, QString *error)
{
    return util::parseJsonText<Json>(utf8, error);
}

} // namespace model
