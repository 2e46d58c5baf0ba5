/*
 * Serves in-memory pictures to QML under image addresses derived from their content. sourceFor()
 * registers the bytes in a process-wide list and returns an address with their key; requestImage()
 * later looks the key up, decodes the bytes and scales them down. The list is shared by the
 * providers of all engines and guarded by one mutex, because registering and decoding happen on
 * different threads. localPhotoSource() chooses between this route and a plain file address.
 */
#include "features/conversation/LocalPictures.h"
#include "features/conversation/MediaTileRules.h"
#include "util/ImageMetadata.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QUrl>

#include <deque>
#include <utility>

namespace conversation {

namespace {

struct Registry
{
    QMutex mutex;
    std::deque<std::pair<QString, QByteArray>> entries; // oldest first
};

Registry &registry()
{
    static Registry r;
    return r;
}

// The key names the content: the same bytes registered twice share one entry.
QString keyOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

LocalPictures::LocalPictures()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading)
{ }

QString LocalPictures::sourceFor(QQmlEngine *engine, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {};
    // The engine takes ownership of the provider, so it is created once per engine and not deleted
    // here.
    if (engine && !engine->imageProvider(QString::fromLatin1(kName)))
        engine->addImageProvider(QString::fromLatin1(kName), new LocalPictures);
    Registry &r = registry();
    {
        // The same shared bytes again (a recent file shown once more) need no new hash.
        QMutexLocker lock(&r.mutex);
        for (const auto &entry : r.entries) {
            // An equal data pointer and size mean the same shared buffer. The entry's own
            // reference keeps that buffer alive, so its memory is not reused for other bytes
            // meanwhile.
            if (entry.second.constData() == bytes.constData() && entry.second.size() == bytes.size())
                return QStringLiteral("image://") + QString::fromLatin1(kName) + u'/' + entry.first;
        }
    }
    // Hashing runs without the lock so that large pictures do not hold up the loader thread.
    // Another thread may register the same bytes meanwhile, hence the second search under the
    // lock.
    const QString key = keyOf(bytes);
    QMutexLocker lock(&r.mutex);
    bool known = false;
    for (const auto &entry : r.entries)
        known = known || entry.first == key;
    if (!known) {
        r.entries.emplace_back(key, bytes);
        // With 48 kept, a 49th distinct picture pushes out the first, whose address then finds no
        // bytes. Registering a known picture again does not move it to the back.
        while (int(r.entries.size()) > kKept)
            r.entries.pop_front();
    }
    return QStringLiteral("image://") + QString::fromLatin1(kName) + u'/' + key;
}

QImage LocalPictures::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // "<key>/disc": the centre square cut to a circle, for round places that draw it as it comes.
    const bool disc = id.endsWith(QLatin1String("/disc"));
    const QString key = disc ? id.chopped(5) : id;
    QByteArray bytes;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        // Copying the array only adds a reference, so decoding can go on outside the lock even if
        // the entry is dropped.
        for (const auto &entry : r.entries) {
            if (entry.first == key)
                bytes = entry.second;
        }
    }
    bytes = util::completePngChunks(bytes);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Pictures are only scaled down. With both sides requested, the result covers the box:
    // 4000x2000 for 200x200 is read at 400x200. With only a width requested, the height follows:
    // 4000x3000 for 400 is read at 400x300.
    if (!full.isEmpty() && requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0
        && (full.width() > requestedSize.width() || full.height() > requestedSize.height()))
        reader.setScaledSize(full.scaled(requestedSize, Qt::KeepAspectRatioByExpanding));
    else if (!full.isEmpty() && requestedSize.width() > 0 && requestedSize.height() <= 0
        && full.width() > requestedSize.width())
        reader.setScaledSize(QSize(requestedSize.width(), full.height() * requestedSize.width() / full.width()));
    QImage image = reader.read();
    if (disc && !image.isNull()) {
        const int side = std::min(image.width(), image.height());
        QImage round(side, side, QImage::Format_ARGB32_Premultiplied);
        round.fill(Qt::transparent);
        QPainter painter(&round);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, side, side));
        painter.setClipPath(circle);
        // Negative offsets centre the square: a 300x200 picture has a side of 200 and is drawn 50
        // pixels to the left.
        painter.drawImage(QPoint(-(image.width() - side) / 2, -(image.height() - side) / 2), image);
        painter.end();
        image = round;
    }
    if (size)
        *size = image.size();
    return image;
}

QString localPhotoSource(const model::MediaFile &file, QQmlEngine *engine)
{
    // Bytes in memory decide alone when present: if they exceed the limit the result is empty, and
    // the path is not tried.
    if (file.bytes && !file.bytes->isEmpty())
        return photoPreviewKeepsBytes(file.bytes->size()) ? LocalPictures::sourceFor(engine, *file.bytes) : QString();
    // A path containing a scheme is an address, not a local file, and gives no source here.
    if (file.path && !file.path->isEmpty() && !file.path->contains(QLatin1String("://"))) {
        const QFileInfo info(*file.path);
        if (info.isFile() && photoPreviewKeepsBytes(info.size()))
            return QUrl::fromLocalFile(*file.path).toString();
    }
    return {};
}

} // namespace conversation
