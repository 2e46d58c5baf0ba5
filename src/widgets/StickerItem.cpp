/*
 * Turns a sticker's format and data into a picture or a glyph and paints it centred in the item's
 * square. New content, or a large growth in size, goes through reload(), which raises
 * m_generation, clears the old result and picks a route: glyphs are set at once, inline data goes
 * to decode() on a worker, and hosted data is fetched first. Results return through callbacks that
 * drop them when their generation is no longer current. An animation then advances by a timer, one
 * worker-rendered frame at a time.
 */
#include "widgets/StickerItem.h"

#include "services/media/MediaCache.h"
#include "services/stickers/StickerContent.h"
#include "services/stickers/StickerRaster.h"
#include "util/ImageMetadata.h"
#include "widgets/AvatarLook.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <rlottie.h>

#include <functional>

namespace widgets {

namespace {

enum Kind { KindSvg = 1, KindLottie = 2, KindRaster = 3 };

const QString kFallbackGlyph = QStringLiteral("🖼");

// Each call renders into an image of its own, so the picture being shown is not written to while a
// worker makes the next one.
QImage lottieFrame(const std::shared_ptr<rlottie::Animation> &animation, int frame, int px)
{
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // rlottie writes premultiplied BGRA words, which is QImage's ARGB32 premultiplied in memory.
    rlottie::Surface surface(
        reinterpret_cast<uint32_t *>(image.bits()), size_t(px), size_t(px), size_t(image.bytesPerLine()));
    animation->renderSync(size_t(frame), surface);
    return image;
}

// Hands empty bytes to `done` when there is no cache, the address is refused or the fetch fails,
// so the caller has one failure path. The parameters are values because the coroutine can outlive
// the variables of its caller.
QCoro::Task<> fetchHosted(
    QPointer<StickerItem> item, QString address, quint64 generation, std::function<void(QByteArray, quint64)> done)
{
    services::MediaCache *cache = AvatarLook::instance()->cache();
    if (!cache) {
        done({}, generation);
        co_return;
    }
    const QString base = cache->host().endpoint().baseUrl;
    if (!services::isAllowedHostedAddress(address, base)) {
        done({}, generation);
        co_return;
    }
    const auto fetched = co_await cache->bytes(cache->host().absoluteUploadUrl(address));
    // The item can be destroyed while the fetch is suspended; the QPointer is null then.
    if (!item)
        co_return;
    done(fetched.ok() && fetched.value ? *fetched.value : QByteArray(), generation);
}

} // namespace

// What a worker hands back. `ok` starts false, so an early return counts as a failure; `lottie` is
// set for animations only, with their first frame in `image`.
struct StickerItem::Decoded
{
    QImage image;
    std::shared_ptr<rlottie::Animation> lottie;
    bool ok = false;
};

StickerItem::StickerItem(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    // Integer division gives 33 ms, about 30 frames a second whatever rate the animation itself
    // names.
    m_timer.setInterval(1000 / 30);
    connect(&m_timer, &QTimer::timeout, this, &StickerItem::tick);
}

StickerItem::~StickerItem() = default;

void StickerItem::setFormat(const QString &format)
{
    if (format == m_format)
        return;
    m_format = format;
    emit contentChanged();
    reload();
}

void StickerItem::setStickerData(const QString &data)
{
    if (data == m_data)
        return;
    m_data = data;
    emit contentChanged();
    reload();
}

void StickerItem::setAnimate(bool animate)
{
    if (animate == m_animate)
        return;
    m_animate = animate;
    emit animateChanged();
    updateTimer();
}

void StickerItem::setShown(const QString &shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit shownChanged();
}

// The shorter side in device pixels, rounded up: 40 x 48 at a ratio of 1.5 gives 60. The clamp
// turns an item without a size into 1 and keeps a square buffer within 1024 x 1024, 4 MiB.
int StickerItem::pixelSize() const
{
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return std::clamp(int(std::ceil(std::min(width(), height()) * dpr)), 1, 1024);
}

void StickerItem::reload()
{
    // A view sets the format, the data and the size one by one while it builds the item: decode once, at the
    // end, for the final size.
    if (!isComponentComplete()) {
        m_reloadPending = true;
        return;
    }
    m_reloadPending = false;
    // Makes each decode, fetch and frame still under way stale: they carry the number they started
    // with.
    ++m_generation;
    // Zero keeps geometryChange() from reloading for a glyph, or while a hosted file is still
    // being fetched; decode() reads the size when the bytes are there.
    m_decodedPx = 0;
    m_lottie.reset();
    m_image = QImage();
    m_glyph.clear();
    m_timer.stop();
    using services::StickerDraw;
    const StickerDraw kind = services::stickerDrawKind(m_format, m_data);
    switch (kind) {
    case StickerDraw::Glyph:
        m_glyph = m_data.left(services::kEmojiStatusMaxChars);
        setShown(QStringLiteral("glyph"));
        update();
        return;
    case StickerDraw::Fallback:
        m_glyph = kFallbackGlyph;
        setShown(QStringLiteral("fallback"));
        update();
        return;
    case StickerDraw::Svg:
        decode(m_data.toUtf8(), KindSvg);
        return;
    case StickerDraw::Lottie:
        decode(m_data.toUtf8(), KindLottie);
        return;
    case StickerDraw::Image:
        if (const auto bytes = services::inlineImageBytes(m_data))
            decode(*bytes, KindRaster);
        else
            applyDecoded({}, m_generation);
        return;
    case StickerDraw::SvgHosted:
    case StickerDraw::LottieHosted:
    case StickerDraw::ImageHosted: {
        const int hostedKind = kind == StickerDraw::SvgHosted ? KindSvg
            : kind == StickerDraw::LottieHosted               ? KindLottie
                                                              : KindRaster;
        // Set before the fetch starts, since the fetch can fail at once and set "fallback", which
        // must stay.
        setShown(QStringLiteral("loading"));
        QPointer self(this);
        // The fetch frees itself when it ends; a later reload drops its result by generation.
        auto running
            = fetchHosted(self, m_data, m_generation, [self, hostedKind](QByteArray bytes, quint64 generation) {
                  if (!self || generation != self->m_generation)
                      return;
                  if (bytes.isEmpty())
                      self->applyDecoded({}, generation);
                  else
                      self->decode(bytes, hostedKind);
              });
        Q_UNUSED(running);
        return;
    }
    }
}

// Runs the decoding on a worker that gets only values: the bytes, the kind and the pixel size. The
// size is read here because the item and its window belong to the GUI thread.
void StickerItem::decode(QByteArray bytes, int kind)
{
    setShown(QStringLiteral("loading"));
    const int px = pixelSize();
    m_decodedPx = px;
    const quint64 generation = m_generation;
    // As a child of the item the watcher goes with it, so no result is delivered to a destroyed
    // item.
    auto *watcher = new QFutureWatcher<Decoded>(this);
    connect(watcher, &QFutureWatcher<Decoded>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        applyDecoded(watcher->result(), generation);
    });
    watcher->setFuture(QtConcurrent::run([bytes = std::move(bytes), kind, px]() -> Decoded {
        Decoded out;
        if (kind == KindSvg) {
            // Only the sanitised bytes reach the renderer, not the ones passed in.
            const auto clean = services::sanitizeSvg(bytes);
            if (!clean.ok())
                return out;
            QSvgRenderer renderer(*clean.bytes);
            if (!renderer.isValid())
                return out;
            QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            QSizeF size = renderer.defaultSize();
            if (size.isEmpty())
                size = QSizeF(px, px);
            // Fits the drawing and centres it: 200 x 100 in a square of 60 becomes 60 x 30, placed
            // 15 down.
            size.scale(px, px, Qt::KeepAspectRatio);
            renderer.render(
                &painter, QRectF((px - size.width()) / 2, (px - size.height()) / 2, size.width(), size.height()));
            painter.end();
            out.image = image;
        } else if (kind == KindLottie) {
            const auto checked = services::checkLottie(bytes);
            if (!checked.ok())
                return out;
            // The last argument turns off rlottie's model cache, so each decode parses its own
            // bytes.
            std::shared_ptr<rlottie::Animation> animation(
                rlottie::Animation::loadFromData(checked.bytes->toStdString(), std::string(), std::string(), false));
            if (!animation)
                return out;
            out.image = lottieFrame(animation, 0, px);
            out.lottie = animation;
        } else {
            QBuffer buffer;
            buffer.setData(util::completePngChunks(bytes));
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            // Checked from the reported size before the pixels are read, at four bytes each; the
            // 64-bit product cannot overflow as an int would for large sides.
            if (!size.isValid() || qint64(size.width()) * size.height() * 4 > services::kRasterDecodeLimitBytes)
                return out;
            QSize scaled = size;
            scaled.scale(px, px, Qt::KeepAspectRatio);
            // Only shrinks: for a square of 60, 512 x 256 is read as 60 x 30, while 20 x 20 keeps
            // its pixels and paint() enlarges it.
            if (scaled.width() < size.width())
                reader.setScaledSize(scaled);
            reader.read(&out.image);
        }
        out.ok = !out.image.isNull();
        return out;
    }));
}

// The one end of every decode, good or failed. On failure m_image is still null from reload(), so
// paint() gets to the glyph.
void StickerItem::applyDecoded(const Decoded &decoded, quint64 generation)
{
    if (generation != m_generation)
        return;
    if (!decoded.ok) {
        m_glyph = kFallbackGlyph;
        setShown(QStringLiteral("fallback"));
    } else {
        m_image = decoded.image;
        m_lottie = decoded.lottie;
        m_frame = 0;
        setShown(QStringLiteral("picture"));
    }
    updateTimer();
    update();
}

// Has to run after a change to anything it tests. A running timer is left alone, since starting it
// again would restart its interval.
void StickerItem::updateTimer()
{
    const bool play = m_lottie && m_animate && isVisible() && window() && window()->isVisible();
    if (play && !m_timer.isActive())
        m_timer.start();
    else if (!play)
        m_timer.stop();
}

void StickerItem::tick()
{
    // One frame at a time, rendered on a worker; a slow frame makes the next tick wait.
    if (!m_lottie || m_rendering)
        return;
    m_rendering = true;
    const int total = int(m_lottie->totalFrame());
    // Wraps at the end: of 60 frames, 59 is followed by 0. A count of zero stays on frame 0
    // instead of dividing by it.
    m_frame = total > 0 ? (m_frame + 1) % total : 0;
    const quint64 generation = m_generation;
    // The worker's own reference keeps the animation alive if reload() resets m_lottie meanwhile.
    auto animation = m_lottie;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // Cleared before the generation check: a stale frame must release it too, or the next
        // animation would never advance.
        m_rendering = false;
        if (generation != m_generation)
            return;
        m_image = watcher->result();
        update();
    });
    watcher->setFuture(QtConcurrent::run(
        [animation, frame = m_frame, px = pixelSize()] { return lottieFrame(animation, frame, px); }));
}

void StickerItem::paint(QPainter *painter)
{
    const QRectF box = boundingRect();
    const qreal side = std::min(box.width(), box.height());
    const QRectF square((box.width() - side) / 2, (box.height() - side) / 2, side, side);
    if (!m_image.isNull()) {
        // Scaled again because the decoded size can differ from the square, after a small resize
        // or for a small raster.
        QSizeF size = m_image.size();
        size.scale(square.size(), Qt::KeepAspectRatio);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QRectF(square.center().x() - size.width() / 2, square.center().y() - size.height() / 2,
                               size.width(), size.height()),
            m_image);
        return;
    }
    if (m_glyph.isEmpty())
        return;
    QFont font = painter->font();
    // A side of 40 gives the fallback 24 pixels and other glyphs 32; the minimum of 1 is there
    // because a font rejects a pixel size of 0.
    font.setPixelSize(std::max(1, int(side * (m_glyph == kFallbackGlyph ? 0.6 : 0.8))));
    painter->setFont(font);
    painter->drawText(square, Qt::AlignCenter, m_glyph);
}

void StickerItem::componentComplete()
{
    // The base call comes first: until it has run, isComponentComplete() is false and reload()
    // would only postpone itself again.
    ShownPaintedItem::componentComplete();
    if (m_reloadPending)
        reload();
}

// Only growth decodes again: a picture made for 40 pixels serves up to 60, and 61 reloads it. A
// smaller square keeps the picture and scales it down.
void StickerItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    ShownPaintedItem::geometryChange(newGeometry, oldGeometry);
    // A picture is decoded for its size: a much larger square decodes again, also while the first decode (often
    // made before the item had its size) is still running.
    if (m_decodedPx > 0 && pixelSize() > m_decodedPx * 1.5)
        reload();
}

void StickerItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    // The base class starts the postponed first paint from this call.
    ShownPaintedItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTimer();
}

} // namespace widgets
