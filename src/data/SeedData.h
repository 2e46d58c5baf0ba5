#pragma once

#include "models/AttachData.h"
#include "models/StickerPack.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace data {

// The built-in attachment cards, keyed by kind, in the order "gallery", "file", "audio".
// Every call gives a new list over the same constant cards.
QList<std::pair<QString, model::AttachData>> attachPayloads();
// The card of one kind, or nothing for an unknown kind.
std::optional<model::AttachData> attachPayload(const QString &kind);

// A fresh list holding the built-in pack "talvik" of the animated stickers (never synced to the cloud).
QList<model::StickerPack> seedStickerPacks();

} // namespace data
