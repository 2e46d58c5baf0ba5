/*
 * Rewrites media addresses between full-size and variant forms, derives cache keys from them, and
 * turns image bytes into scaled or round pictures. The address functions work on plain text around
 * "/media/" and keep no state, so they also accept bare paths. decodeMediaImage asks the reader
 * for a reduced size first and corrects the result afterwards if it is still too large.
 */
#include "services/media/MediaImage.h"
#include "util/ImageMetadata.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>

namespace services {

namespace {
const QLatin1String kMedia("/media/");
}

QString mediaVariantUrl(const QString &address, int size)
{
    if (size != 160 && size != 512)
        return address;
    const qsizetype at = address.indexOf(kMedia);
    if (at < 0)
        return address;
    const qsizetype start = at + kMedia.size();
    const qsizetype q = address.indexOf(QLatin1Char('?'), start);
    const QString name = address.mid(start, q < 0 ? -1 : q - start);
    const QString query = q < 0 ? QString() : address.mid(q);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name without a dot, or with nothing before it, has no place for the suffix.
    if (dot <= 0)
        return address;
    const QString base = name.left(dot);
    const QString ext = name.mid(dot + 1).toLower();
    // Keeps a sized name from being sized twice, as in "a_160_512.jpg".
    static const QRegularExpression sized(QStringLiteral("_\\d+$"));
    if ((ext != QLatin1String("jpg") && ext != QLatin1String("jpeg") && ext != QLatin1String("png"))
        || sized.match(base).hasMatch())
        return address;
    return address.left(start) + base + QLatin1Char('_') + QString::number(size) + QLatin1Char('.') + ext + query;
}

std::optional<QString> originalMediaUrl(const QString &address)
{
    // The name part is greedy, so just the last number comes off: "/media/a_1_160.jpg" gives
    // "/media/a_1.jpg".
    static const QRegularExpression variant(QStringLiteral("^(.*/media/[^/?]+)_\\d+(\\.[A-Za-z0-9]+)(\\?.*)?$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto match = variant.match(address);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1) + match.captured(2) + match.captured(3);
}

QString mediaCacheKeyOf(const QString &address)
{
    const qsizetype at = address.indexOf(kMedia);
    if (at < 0)
        return {};
    const qsizetype start = at + kMedia.size();
    const qsizetype q = address.indexOf(QLatin1Char('?'), start);
    const QString name = address.mid(start, q < 0 ? -1 : q - start);
    // A further slash means this is not a plain file name, so there is no key.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    if (q < 0)
        return name;
    const QStringList parts = address.mid(q + 1).split(QLatin1Char('&'));
    for (const QString &part : parts) {
        // The first "v" wins and its text is taken undecoded: "/media/a.jpg?e=9&v=3" gives
        // "a.jpg@3".
        if (part.startsWith(QLatin1String("v=")))
            return name + QLatin1Char('@') + part.mid(2);
    }
    return name;
}

QImage decodeMediaImage(const QByteArray &bytes, QSize requested)
{
    QBuffer buffer;
    buffer.setData(util::completePngChunks(bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Read from the header before decoding, so the reader can be told to scale while it decodes.
    // For a 4000x3000 picture, a request of 160x0 gives a height of 3000 * 160 / 4000 = 120. The
    // products are 64-bit because large sides could overflow an int.
    const QSize full = reader.size();
    // A header may claim a side of 0: nothing to scale, and no division by it.
    if (!full.isEmpty() && (requested.width() > 0 || requested.height() > 0)) {
        QSize target = full;
        if (requested.width() > 0 && requested.height() > 0)
            target = full.scaled(requested, Qt::KeepAspectRatio);
        else if (requested.width() > 0)
            target = QSize(requested.width(), qMax(1, int(qint64(full.height()) * requested.width() / full.width())));
        else
            target = QSize(qMax(1, int(qint64(full.width()) * requested.height() / full.height())), requested.height());
        target = target.expandedTo(QSize(1, 1)); // a sliver of a picture still keeps one pixel
        if (target.width() < full.width()) // never scaled up
            reader.setScaledSize(target);
    }
    QImage image = reader.read();
    // A header's size may differ from what the frames decode to, and a reader may ignore the scaled size:
    // the box still holds.
    if (!image.isNull() && requested.width() > 0 && requested.height() > 0
        && qMax(image.width(), image.height()) > qMax(requested.width(), requested.height()))
        image = image.scaled(requested, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage mediaDisc(const QImage &image)
{
    if (image.isNull())
        return image;
    // The shorter side sets the circle: 100x60 gives a side of 60 and a square starting at x = 20,
    // y = 0.
    const int side = std::min(image.width(), image.height());
    const QRect square((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    QImage disc(side, side, QImage::Format_ARGB32_Premultiplied);
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    // Painting with the picture as a brush, rather than clipping to a circle, lets antialiasing
    // smooth the edge.
    painter.setBrush(QBrush(image.copy(square)));
    painter.drawEllipse(QRectF(0, 0, side, side));
    return disc;
}

} // namespace services
