/*
 * Tells encrypted texts from plain ones by their prefix and reads the JSON behind it. parse() does
 * the decoding, and the fan-out readers build on it, so a text that fails there is simply no
 * fan-out.
 */
#include "crypto/E2eeEnvelope.h"

#include "crypto/Primitives.h"

#include "util/JsonText.h"

namespace crypto {

using Json = nlohmann::ordered_json;

QString E2eeEnvelope::prefix()
{
    // Seven characters, the control character included; kPrefixLength must stay equal to this, as
    // parse() cuts off that many.
    return QStringLiteral("\u0001TLKE1:");
}

bool E2eeEnvelope::isEncrypted(const QString &text)
{
    return text.startsWith(prefix());
}

std::optional<Json> E2eeEnvelope::parse(const QString &text)
{
    if (!isEncrypted(text))
        return std::nullopt;
    const auto bytes = Primitives::fromBase64(text.mid(kPrefixLength));
    if (!bytes)
        return std::nullopt;
    // The JSON parser also rejects invalid UTF-8.
    std::optional<Json> json = util::parseJsonText<Json>(*bytes);
    if (!json || !json->is_object())
        return std::nullopt;
    return json;
}

bool E2eeEnvelope::isFanout(const QString &text)
{
    const auto env = parse(text);
    if (!env)
        return false;
    const auto v = env->find("v");
    // Compared as a double, so 2 and 2.0 both count, while the string "2" does not.
    return v != env->end() && v->is_number() && v->get<double>() == 2.0;
}

std::optional<QString> E2eeEnvelope::fanoutFromUser(const QString &text)
{
    if (!isFanout(text))
        return std::nullopt;
    // isFanout() has already parsed this same text, so env holds a value here.
    const auto env = parse(text);
    const auto from = env->find("from");
    if (from == env->end() || !from->is_object())
        return std::nullopt;
    const auto u = from->find("u");
    // An empty user id counts as no sender.
    if (u == from->end() || !u->is_string() || u->get_ref<const std::string &>().empty())
        return std::nullopt;
    return util::textFromUtf8(u->get_ref<const std::string &>());
}

std::optional<QString> E2eeEnvelope::textOrEmpty(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QString();
    if (!it->is_string())
        return std::nullopt;
    return util::textFromUtf8(it->get_ref<const std::string &>());
}

} // namespace crypto
