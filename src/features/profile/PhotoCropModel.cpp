/*
 * Decodes the picked bytes, keeps the zoom and shift of the crop, and closes once with encoded
 * bytes or nothing. The constructor starts decoding, and the size it yields makes the model ready.
 * Gestures, scrolling and the wheel all end in setScale(), which clamps both values. save() copies
 * the state into a job for a worker; its result, like a cancel, goes through finish(), which
 * settles the promise and emits closedWith.
 */
#include "features/profile/PhotoCropModel.h"

#include "features/profile/GifCrop.h"
#include "features/profile/PhotoCrop.h"
#include "util/ImageMetadata.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace profile {

namespace {

struct Decoded
{
    QImage image;
    int frames = 1;
};

// First frame and frame count; a null image when the bytes are not a picture the platform reads.
Decoded decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(util::completePngChunks(bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the stored orientation, so the width and height taken later are those of the upright
    // picture.
    reader.setAutoTransform(true);
    Decoded out;
    out.frames = std::max(1, reader.imageCount());
    out.image = reader.read();
    return out;
}

// Runs `work` on a worker and hands its result to `done` on the object's thread, unless the object is gone.
template <typename T, typename Work, typename Done> void runOffLoop(QObject *context, Work work, Done done)
{
    // As a child of the context the watcher dies with it, which drops the result. The work itself
    // may still run, so it must hold copies and never touch the context.
    auto *watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcher<T>::finished, context, [watcher, done] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace

PhotoCropModel::PhotoCropModel(QByteArray bytes, bool avatar, double aspect, QObject *parent)
    : QObject(parent)
    , m_result(std::make_shared<QPromise<std::optional<QByteArray>>>())
    , m_bytes(std::move(bytes))
    , m_avatar(avatar)
    , m_aspect(aspect > 0 && std::isfinite(aspect) ? aspect : 1.0)
{
    m_result->start();
    const QByteArray copy = m_bytes;
    runOffLoop<Decoded>(
        this, [copy] { return decode(copy); },
        [this](const Decoded &d) {
            if (m_closed)
                return;
            if (d.image.isNull() || d.image.width() <= 0 || d.image.height() <= 0) {
                m_failed = true;
            } else {
                m_image = d.image;
                m_width = d.image.width();
                m_height = d.image.height();
                m_frames = d.frames;
            }
            emit changed();
        });
}

// Ends the future for whoever awaits it, without emitting closedWith.
PhotoCropModel::~PhotoCropModel()
{
    if (!m_closed) {
        m_closed = true;
        m_result->addResult(std::nullopt);
        m_result->finish();
    }
}

double PhotoCropModel::coverScale() const
{
    if (m_width == 0 || m_height == 0)
        return 1.0;
    // The larger ratio covers the box on both axes: 1000 × 500 in a 280 × 280 box gives max(0.28,
    // 0.56) = 0.56, drawn as 560 × 280.
    return std::max(cropW() / m_width, cropH() / m_height);
}

QPointF PhotoCropModel::clampedOffset(QPointF offset) const
{
    if (!ready())
        return offset;
    const double k = drawScale();
    // Half the overhang: 560 drawn over a box of 280 allows a shift of 140 either way. The max
    // with 0 keeps the bounds of std::clamp in order when rounding leaves the drawn side a hair
    // short.
    const double limitX = std::max(0.0, (m_width * k - cropW()) / 2);
    const double limitY = std::max(0.0, (m_height * k - cropH()) / 2);
    return {std::clamp(offset.x(), -limitX, limitX), std::clamp(offset.y(), -limitY, limitY)};
}

void PhotoCropModel::setScale(double value)
{
    setScale(value, m_offset);
}

void PhotoCropModel::setScale(double value, QPointF offset)
{
    if (!std::isfinite(value))
        return;
    // The scale goes first, since clampedOffset() reads it through drawScale().
    m_scale = std::clamp(value, kMinScale, kMaxScale);
    m_offset = clampedOffset(offset);
    emit changed();
}

void PhotoCropModel::beginGesture(double x, double y)
{
    m_gestureScale = m_scale;
    m_gestureOffset = m_offset;
    m_gestureFocal = QPointF(x, y);
}

void PhotoCropModel::updateGesture(double gestureScale, double x, double y)
{
    // Both values count from the gesture's start, not from the last update: begun at 1.5, a pinch
    // of 2 gives 3.
    setScale(m_gestureScale * gestureScale, m_gestureOffset + (QPointF(x, y) - m_gestureFocal));
}

void PhotoCropModel::scroll(double dy)
{
    // One wheel notch arrives as dy = -50 and adds 0.1.
    setScale(m_scale - dy * 0.002);
}

void PhotoCropModel::wheel(int angleDeltaY)
{
    // One notch reads as 50 logical pixels of scrolling.
    scroll(-angleDeltaY / 120.0 * 50);
}

void PhotoCropModel::reset()
{
    m_scale = 1.0;
    m_offset = QPointF();
    emit changed();
}

bool PhotoCropModel::animated() const
{
    return m_frames > 1 && imageExtFor(m_bytes) == u"gif";
}

// Maps the box back to source pixels by undoing shift and scale. For 1000 × 500 at k = 0.56 and a
// shift of 140, x = 500 - 250 - 250 = 0 and the width is 500: dragging right shows the left part.
QRect PhotoCropModel::sourceCropRect() const
{
    const double k = drawScale();
    const auto round = [](double v) { return int(std::lround(v)); }; // half away from zero
    return QRect(round(m_width / 2.0 - m_offset.x() / k - cropW() / k / 2),
        round(m_height / 2.0 - m_offset.y() / k - cropH() / k / 2), round(cropW() / k), round(cropH() / k));
}

PhotoCropModel::RenderJob PhotoCropModel::renderJob() const
{
    return RenderJob{m_image, m_avatar, cropW(), cropH(), outW(), outH(), m_scale, m_offset};
}

QByteArray PhotoCropModel::render(const RenderJob &job)
{
    const QImage &src = job.image;
    if (src.isNull() || job.outW <= 0 || job.outH <= 0)
        return {};
    // The avatar's format has the four bytes per pixel that are copied out for the JPEG encoder
    // below; JPEG has no alpha, hence the black ground.
    QImage out(job.outW, job.outH, job.avatar ? QImage::Format_RGBA8888 : QImage::Format_ARGB32_Premultiplied);
    out.fill(job.avatar ? Qt::black : Qt::transparent);
    {
        // The painter must end before the pixels are read, hence the block.
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!job.avatar) {
            QPainterPath clip;
            clip.addRoundedRect(QRectF(0, 0, job.outW, job.outH), 28, 28);
            p.setClipPath(clip);
        }
        const double c = std::max(job.cropW / src.width(), job.cropH / src.height());
        const double r = job.outW / job.cropW;
        // The steps reach the image in reverse: its centre goes to the origin, it is scaled, then
        // moved to the output's centre plus the shift, which r turns from box units into output
        // pixels.
        p.translate(job.outW / 2.0 + r * job.offset.x(), job.outH / 2.0 + r * job.offset.y());
        p.scale(job.scale * c * r, job.scale * c * r);
        p.translate(-src.width() / 2.0, -src.height() / 2.0);
        p.drawImage(QPointF(0, 0), src);
    }
    if (job.avatar) {
        RgbaJob rgba;
        rgba.width = out.width();
        rgba.height = out.height();
        rgba.pixels.resize(qsizetype(rgba.width) * rgba.height * 4);
        for (int y = 0; y < rgba.height; ++y)
            std::memcpy(
                rgba.pixels.data() + qsizetype(y) * rgba.width * 4, out.constScanLine(y), size_t(rgba.width) * 4);
        return encodeRgbaAsJpg(rgba);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!out.save(&buffer, "PNG"))
        return {};
    return png;
}

void PhotoCropModel::save()
{
    if (m_busy || !ready() || m_failed || m_closed)
        return;
    // Never cleared, since the card closes whether the work succeeds or fails.
    m_busy = true;
    emit changed();
    const RenderJob job = renderJob();
    const bool gif = animated();
    const GifCropJob gifJob{m_bytes, sourceCropRect(), 512};
    auto work = [job, gif, gifJob] { return gif ? cropGifFrames(gifJob) : render(job); };
    runOffLoop<QByteArray>(this, std::move(work), [this](const QByteArray &bytes) {
        if (m_closed)
            return;
        if (bytes.isEmpty()) {
            emit failedToProcess();
            finish(std::nullopt);
            return;
        }
        finish(bytes);
    });
}

void PhotoCropModel::cancel()
{
    finish(std::nullopt);
}

void PhotoCropModel::finish(std::optional<QByteArray> result)
{
    if (m_closed)
        return;
    // Set before the signal, so a handler that calls cancel() finds the card closed already; the
    // same flag makes a late worker result drop out.
    m_closed = true;
    m_result->addResult(result);
    m_result->finish();
    emit closedWith(result.value_or(QByteArray()), result.has_value());
}

} // namespace profile
