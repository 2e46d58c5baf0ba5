#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace crypto {

// Recognising and decoding the envelope of an encrypted text: U+0001 "TLKE1:" and the base64 of
// its JSON. Pure functions; nothing here throws.
class E2eeEnvelope
{
public:
    static constexpr int kPrefixLength = 7;
    static QString prefix();

    static bool isEncrypted(const QString &text);
    // The envelope object, or nothing for a text that is no envelope.
    static std::optional<nlohmann::ordered_json> parse(const QString &text);
    static bool isFanout(const QString &text);
    static std::optional<QString> fanoutFromUser(const QString &text);

    // A text member, or the empty text when absent or null; nothing for any other type.
    static std::optional<QString> textOrEmpty(const nlohmann::ordered_json &object, const char *key);
};

} // namespace crypto
