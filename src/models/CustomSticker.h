#pragma once

#include "models/Json.h"

#include <QString>

#include <optional>

namespace model {

// A sticker the user made or saved, or a built-in animated one. Travels in a message's sticker text as
// "cst:" followed by its compact JSON.
struct CustomSticker
{
    QString id;
    QString format = QStringLiteral("svg"); // "svg", "lottie" or "image"
    QString data; // the content itself, or the address of hosted content
    QString pack; // the holding pack's id; empty when in none
    QString emoji;

    struct Changes
    {
        std::optional<QString> data = std::nullopt;
        std::optional<QString> pack = std::nullopt;
    };

    Json toJson() const;
    static std::optional<CustomSticker> fromJson(const Json &json, QString *error = nullptr);
    CustomSticker copyWith(const Changes &changes) const;

    QString toWire() const;
    static bool isWire(const std::optional<QString> &text);
    // Nothing on any failure: no prefix, bad JSON, not an object, missing "id", a mistyped key.
    static std::optional<CustomSticker> fromWire(const std::optional<QString> &text);

    bool dataIsUrl() const;

    bool operator==(const CustomSticker &) const = default;
};

} // namespace model
