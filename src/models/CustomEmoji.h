#pragma once

#include "models/CustomSticker.h"
#include "models/Json.h"

#include <QString>

#include <optional>

namespace model {

// A small picture used like an emoji, and as an emoji status.
struct CustomEmoji
{
    QString id;
    QString format = QStringLiteral("image");
    QString data;
    QString name;

    Json toJson() const;
    static std::optional<CustomEmoji> fromJson(const Json &json, QString *error = nullptr);

    // Custom emoji are drawn and sent through the sticker path.
    CustomSticker asSticker() const;

    bool operator==(const CustomEmoji &) const = default;
};

} // namespace model
