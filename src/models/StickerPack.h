#pragma once

#include "models/Json.h"

#include <QString>

#include <optional>

namespace model {

// A group of stickers. Written only: the sticker store reads its three keys itself.
struct StickerPack
{
    QString id;
    QString name;
    std::optional<QString> coverStickerId;

    Json toJson() const;

    bool operator==(const StickerPack &) const = default;
};

} // namespace model
