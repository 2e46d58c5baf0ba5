#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace util {

// Deepest nesting of arrays and objects accepted in JSON text from outside (service, peers, files,
// preferences). The JSON library copies, compares and writes values recursively, so a deeper value
// could overflow the stack long after it was read; real records stay far below this.
inline constexpr int kJsonMaxDepth = 64;

// True when no array or object of the text nests deeper than maxDepth. Brackets inside strings do not
// count; the text need not be valid JSON (the parser judges that).
bool jsonDepthWithin(std::string_view utf8, int maxDepth = kJsonMaxDepth);

// The one reader of JSON text that comes from outside: nothing (and, when asked, the reason) for text
// that is not JSON or that nests deeper than kJsonMaxDepth. Never throws.
template <typename JsonType = nlohmann::ordered_json>
std::optional<JsonType> parseJsonText(std::string_view utf8, QString *error = nullptr)
{
    if (!jsonDepthWithin(utf8)) {
        if (error)
            *error = QStringLiteral("JSON nested deeper than %1 levels").arg(kJsonMaxDepth);
        return std::nullopt;
    }
    try {
        return JsonType::parse(utf8.begin(), utf8.end());
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

template <typename JsonType = nlohmann::ordered_json>
std::optional<JsonType> parseJsonText(const QByteArray &utf8, QString *error = nullptr)
{
    return parseJsonText<JsonType>(std::string_view(utf8.constData(), size_t(utf8.size())), error);
}

// UTF-8 to UTF-16 exactly as written: unlike QString::fromUtf8, a leading U+FEFF is kept (it is part of
// the text, not a byte-order mark). Invalid sequences become U+FFFD.
QString textFromUtf8(std::string_view utf8);

} // namespace util
