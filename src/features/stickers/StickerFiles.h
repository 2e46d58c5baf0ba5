#pragma once

#include "models/MediaFile.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace stickers {

// A picked or dropped local file with its bytes read (at most 16 MiB); none for folders, remote addresses,
// unreadable and larger files.
std::optional<model::MediaFile> readStickerFile(const QUrl &url);
// The readable files of the list, in order.
QList<model::MediaFile> readStickerFiles(const QList<QUrl> &urls);
// A file as a sticker for drawing before anything is converted: a raster picture as base64 of its bytes
// ("image"), ".json"/".tgs" as Lottie text, anything else as SVG text.
QVariantMap stickerPreview(const model::MediaFile &file);

} // namespace stickers
