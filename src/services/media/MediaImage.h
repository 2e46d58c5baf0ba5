#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace services {

// The image source of a server image: the address as stored plus an optional size variant (160 or 512 px).
// Two are the same image when their cache keys are equal (MediaCache::cacheKey), whatever their signatures.
// A disc is the picture's centre square cut to a circle, as round avatars show it.
struct MediaImage
{
    QString url;
    std::optional<int> size;
    double scale = 1.0;
    bool disc = false;
};

// The address of a size variant: "photo.JPG" with 160 gives "photo_160.jpg". Only 160 and 512, only JPEG and
// PNG names, and never a name that already ends in "_<digits>"; anything else is returned unchanged.
QString mediaVariantUrl(const QString &address, int size);

// The full-size address of a variant address ("/media/a_160.jpg?q" gives "/media/a.jpg?q"), or nothing.
std::optional<QString> originalMediaUrl(const QString &address);

// The key of a media address: the file name after "/media/", plus "@" and the "v" query value when there is
// one; empty when the address names no media file. Signatures ("e", "s") are not part of it.
QString mediaCacheKeyOf(const QString &address);

// Decodes image bytes, scaled down to fit `requested` (either side 0 keeps the aspect ratio) when given.
// A null image when the bytes do not decode. Meant for worker threads.
QImage decodeMediaImage(const QByteArray &bytes, QSize requested = {});

// The centre square of a picture cut to an anti-aliased circle on a clear ground, at the square's own size:
// what a round avatar draws without an offscreen pass of its own. A null image stays null.
QImage mediaDisc(const QImage &image);

} // namespace services
