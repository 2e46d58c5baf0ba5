#include "features/profile/PhotoCrop.h"

#include "features/profile/PhotoCropHost.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QUrl>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

namespace profile {

QByteArray pickedFileBytes(const QString &file)
{
    const QUrl url(file);
    QFile in(url.isLocalFile() ? url.toLocalFile() : file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

QString imageExtFor(const QByteArray &bytes)
{
    if (bytes.size() >= 4 && bytes.startsWith("GIF"))
        return QStringLiteral("gif");
    if (bytes.size() >= 3 && bytes.startsWith("\xFF\xD8\xFF"))
        return QStringLiteral("jpg");
    return QStringLiteral("png");
}

QByteArray encodeRgbaAsJpg(const RgbaJob &job)
{
    if (job.width <= 0 || job.height <= 0 || job.pixels.size() != qsizetype(job.width) * job.height * 4)
        return {};
    // A buffer of its own: the image must not point into bytes someone else may change.
    const QByteArray pixels(job.pixels.constData(), job.pixels.size());
    const QImage image(reinterpret_cast<const uchar *>(pixels.constData()), job.width, job.height, job.width * 4,
        QImage::Format_RGBA8888);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG", 88))
        return {};
    return out;
}

QCoro::Task<std::optional<QByteArray>> showPhotoCrop(QQmlEngine *engine, QByteArray bytes, bool avatar, double aspect)
{
    // The future, not the card: the answer comes also when the card goes with its window.
    QFuture<std::optional<QByteArray>> result
        = PhotoCropHost::of(engine)->open(std::move(bytes), avatar, aspect)->result();
    std::optional<QByteArray> bytesOut = co_await result;
    co_return bytesOut;
}

} // namespace profile
