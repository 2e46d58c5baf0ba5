#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace model {

// Record JSON keeps the key order it was written in and tells integers from reals.
using Json = nlohmann::ordered_json;

// Texts are UTF-16 in memory and UTF-8 in JSON; these are the only crossings. A leading U+FEFF is text.
std::string toUtf8(const QString &text);
QString fromUtf8(std::string_view utf8);

Json jsonText(const QString &text);
Json jsonTextList(const QStringList &texts);
Json jsonRealList(const QList<double> &values);

// The JSON text of a string value; an empty text for any other type.
QString textOf(const Json &value);

// Compact JSON text (no spaces). Invalid UTF-8 inside strings is replaced instead of throwing.
std::string dumpCompact(const Json &value);

// Parses JSON text without throwing, with the nesting limit of util::parseJsonText; on failure gives
// nothing and, when asked, the reason.
std::optional<Json> parseJson(std::string_view utf8, QString *error = nullptr);

} // namespace model
