/*
 * Brings picture bytes to a form stickers can use, and HEIC to JPEG. The leading bytes pick the
 * route: GIF and PNG pass through undecoded, HEIC goes to libheif and everything else to Qt's
 * image readers, and the decoded pixels are then encoded again in memory. A failure travels up as
 * a null image, then as an empty byte array, and leaves the public functions as no value. Both
 * decoders apply the same pixel limit.
 */
#include "services/stickers/StickerRaster.h"
#include "util/ImageMetadata.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include "services/stickers/HeifLib.h"

#include <memory>

namespace services {

namespace {

// One HEIC picture's primary image as RGBA, or a null image.
QImage decodeHeic(const QByteArray &bytes)
{
    const HeifLib *heif = HeifLib::get();
    if (!heif)
        return {};
    // Each libheif object is tied to the library's own release function. They are declared as
    // context, handle, image, so they are released in the reverse order on every return.
    std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(
        heif->heif_context_alloc(), heif->heif_context_free);
    if (!ctx)
        return {};
    // The context keeps pointing into `bytes` instead of copying, so the array must outlive `ctx`;
    // the caller's reference covers the whole function.
    if (heif->heif_context_read_from_memory_without_copy(ctx.get(), bytes.constData(), size_t(bytes.size()), nullptr)
            .code
        != heif_error_Ok)
        return {};
    heif_image_handle *rawHandle = nullptr;
    if (heif->heif_context_get_primary_image_handle(ctx.get(), &rawHandle).code != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)> handle(
        rawHandle, heif->heif_image_handle_release);
    // 64-bit so that the product below cannot overflow, and tested before decoding so that no
    // oversized pixel buffer is asked for. 4096 x 4096 x 4 is exactly the limit of 67108864 and
    // passes; 4097 x 4096 is refused.
    const qint64 w = heif->heif_image_handle_get_width(handle.get());
    const qint64 h = heif->heif_image_handle_get_height(handle.get());
    if (w <= 0 || h <= 0 || w * h * 4 > kRasterDecodeLimitBytes)
        return {};
    heif_image *rawImage = nullptr;
    if (heif->heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
            .code
        != heif_error_Ok)
        return {};
    std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif->heif_image_release);
    int stride = 0;
    const uint8_t *pixels = heif->heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels)
        return {};
    // This QImage only borrows the plane, which is freed with `image` on return; copy() gives the
    // result its own pixels. The stride is passed because rows may be padded beyond w * 4 bytes.
    return QImage(pixels, int(w), int(h), stride, QImage::Format_RGBA8888).copy();
}

QImage decodeLimited(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(util::completePngChunks(bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Taken from the header before any pixels are decoded. A format that cannot tell its size in
    // advance gives an invalid one and is let through to the check after reading.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > kRasterDecodeLimitBytes)
        return {};
    QImage image;
    if (!reader.read(&image))
        return {};
    if (qint64(image.width()) * image.height() * 4 > kRasterDecodeLimitBytes)
        return {};
    return image;
}

// Quality -1 leaves the choice to Qt's default for the format. A failed save gives an empty array,
// which callers test for.
QByteArray encode(const QImage &image, const char *format, int quality = -1)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return {};
    return out;
}

} // namespace

bool isGifBytes(const QByteArray &bytes)
{
    return bytes.size() >= 3 && bytes.startsWith("GIF");
}

bool isPngBytes(const QByteArray &bytes)
{
    return bytes.size() >= 4 && bytes.startsWith("\x89PNG");
}

bool isHeicBytes(const QByteArray &bytes)
{
    // Twelve bytes cover the box size, "ftyp" and the major brand. The compatible brands after
    // them are not examined, so a file listing a HEIC brand only there goes to decodeLimited.
    if (bytes.size() < 12 || bytes.mid(4, 4) != "ftyp")
        return false;
    const QByteArray brand = bytes.mid(8, 4);
    return brand == "heic" || brand == "heix" || brand == "heif" || brand == "mif1" || brand == "msf1";
}

bool looksLikeHeic(const QByteArray *bytes, const QString &name)
{
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".heic")) || lower.endsWith(QLatin1String(".heif")))
        return true;
    return bytes && isHeicBytes(*bytes);
}

QString rasterExt(const QByteArray &b)
{
    // The cast matters where char is signed: 0xFF would otherwise compare as -1. Each size test
    // below stands before the reads it protects.
    const auto at = [&](int i) { return uchar(b[i]); };
    if (b.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8)
        return QStringLiteral("jpg");
    if (b.size() >= 4 && at(0) == 0x89 && at(1) == 0x50)
        return QStringLiteral("png");
    if (b.size() >= 6 && at(0) == 0x47 && at(1) == 0x49)
        return QStringLiteral("gif");
    if (b.size() >= 12 && at(0) == 0x52 && at(8) == 0x57)
        return QStringLiteral("webp");
    return QStringLiteral("png");
}

std::optional<NormalizedRaster> normalizeStickerRaster(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    // Decoding would read a single frame and so lose a GIF's animation.
    if (isGifBytes(bytes))
        return NormalizedRaster{bytes, QStringLiteral("gif")};
    if (isPngBytes(bytes))
        return NormalizedRaster{bytes, QStringLiteral("png")};
    QImage image = isHeicBytes(bytes) ? decodeHeic(bytes) : decodeLimited(bytes);
    if (image.isNull())
        return std::nullopt;
    QByteArray png = encode(image, "PNG");
    if (png.isEmpty())
        return std::nullopt;
    return NormalizedRaster{std::move(png), QStringLiteral("png")};
}

QFuture<std::optional<NormalizedRaster>> normalizeStickerRasterAsync(QByteArray bytes)
{
    // The array moves into the closure, so the worker holds its own reference and the caller's
    // need not stay alive.
    return QtConcurrent::run([bytes = std::move(bytes)] { return normalizeStickerRaster(bytes); });
}

std::optional<QByteArray> heicToJpeg(const QByteArray &bytes)
{
    if (!isHeicBytes(bytes))
        return std::nullopt;
    const QImage image = decodeHeic(bytes);
    if (image.isNull())
        return std::nullopt;
    // JPEG has no alpha channel, so the RGBA pixels are brought to three bytes each first.
    QByteArray jpeg = encode(image.convertToFormat(QImage::Format_RGB888), "JPEG", 85);
    if (jpeg.isEmpty())
        return std::nullopt;
    return jpeg;
}

} // namespace services
