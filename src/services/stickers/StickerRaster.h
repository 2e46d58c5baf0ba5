#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <optional>

namespace services {

// A sticker picture brought to GIF (kept as it came) or PNG.
struct NormalizedRaster
{
    QByteArray bytes;
    QString ext; // "gif" or "png"
};

// Decoding refuses pictures needing more than this many bytes of pixels.
inline constexpr qint64 kRasterDecodeLimitBytes = 64 * 1024 * 1024;

bool isGifBytes(const QByteArray &bytes); // "GIF", at least 3 bytes
bool isPngBytes(const QByteArray &bytes); // 0x89 "PNG", at least 4 bytes
bool isHeicBytes(const QByteArray &bytes); // "ftyp" at 4 and a HEIC brand at 8
// By the lower-cased name's extension, then (when given) the bytes.
bool looksLikeHeic(const QByteArray *bytes, const QString &name);
// The extension a sticker's raster bytes are uploaded with.
QString rasterExt(const QByteArray &bytes);

// GIF and PNG unchanged; anything else decoded (HEIC through libheif) and written as PNG; none when the
// bytes are empty, not a picture, or the picture is past the decode limit. Runs where it is called.
std::optional<NormalizedRaster> normalizeStickerRaster(const QByteArray &bytes);
// The same on a worker thread.
QFuture<std::optional<NormalizedRaster>> normalizeStickerRasterAsync(QByteArray bytes);
// HEIC/HEIF bytes as JPEG (quality 85); none for other bytes or a failed conversion.
std::optional<QByteArray> heicToJpeg(const QByteArray &bytes);

} // namespace services
