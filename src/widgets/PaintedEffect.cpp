#include "widgets/PaintedEffect.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGTextureProvider>

// The software renderer's textures keep their pixels in a pixmap that only its private classes show.
#include <private/qsgsoftwarelayer_p.h>
#include <private/qsgsoftwarepixmaptexture_p.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace widgets {

namespace {

// Qt exports no type information for its software renderer's classes, which the sanitizer's dynamic type check
// would need: the two functions that reach into them go unchecked (the class name was compared first).
#define TALVIK_PRIVATE_QT_TYPES __attribute__((no_sanitize("vptr")))

// The pixels of a software renderer's texture (a layer's or a picture's); null for any other.
TALVIK_PRIVATE_QT_TYPES QImage softwarePixels(QSGTexture *texture)
{
    if (!texture)
        return {};
    const char *kind = texture->metaObject()->className();
    if (std::strcmp(kind, "QSGSoftwareLayer") == 0)
        return static_cast<QSGSoftwareLayer *>(texture)->pixmap().toImage();
    if (std::strcmp(kind, "QSGSoftwarePixmapTexture") == 0)
        return static_cast<QSGSoftwarePixmapTexture *>(texture)->pixmap().toImage();
    return {};
}

// A layer makes its pixmap without an alpha channel, where a translucent item drawn over its clear comes out
// over black: given one, it keeps it (the pixmap is made anew only when the layer's size changes). True when
// the layer must be drawn again.
TALVIK_PRIVATE_QT_TYPES bool keepAlpha(QSGTexture *texture)
{
    if (!texture || std::strcmp(texture->metaObject()->className(), "QSGSoftwareLayer") != 0)
        return false;
    auto *layer = static_cast<QSGSoftwareLayer *>(texture);
    auto &pixmap = const_cast<QPixmap &>(layer->pixmap());
    if (pixmap.isNull() || pixmap.hasAlphaChannel())
        return false;
    pixmap.fill(Qt::transparent);
    layer->markDirtyTexture();
    return true;
}

// One box pass along rows (or columns, `vertical`) of premultiplied pixels, edges clamped.
void boxPass(QImage &image, int radius, bool vertical)
{
    const int w = image.width(), h = image.height();
    const int lines = vertical ? w : h, length = vertical ? h : w;
    const qsizetype stride = image.bytesPerLine() / 4;
    auto *bits = reinterpret_cast<QRgb *>(image.bits());
    const qsizetype step = vertical ? stride : 1;
    std::vector<QRgb> line(static_cast<size_t>(length));
    const int span = 2 * radius + 1;
    for (int l = 0; l < lines; ++l) {
        QRgb *first = vertical ? bits + l : bits + l * stride;
        for (int i = 0; i < length; ++i)
            line[size_t(i)] = first[i * step];
        const auto at = [&](int i) { return line[size_t(std::clamp(i, 0, length - 1))]; };
        int sum[4] = {};
        for (int i = -radius; i <= radius; ++i) {
            const QRgb p = at(i);
            sum[0] += qAlpha(p), sum[1] += qRed(p), sum[2] += qGreen(p), sum[3] += qBlue(p);
        }
        for (int i = 0; i < length; ++i) {
            first[i * step] = qRgba(sum[1] / span, sum[2] / span, sum[3] / span, sum[0] / span);
            const QRgb out = at(i - radius), in = at(i + radius + 1);
            sum[0] += qAlpha(in) - qAlpha(out), sum[1] += qRed(in) - qRed(out);
            sum[2] += qGreen(in) - qGreen(out), sum[3] += qBlue(in) - qBlue(out);
        }
    }
}

struct Look
{
    QRectF from; // in the source's pixels
    double radius = 0;
    double fadeFrom = 0;
    double fadeTo = 1;
    double blur = 0;
    bool mirrorX = false;
    bool mirrorY = false;

    bool operator==(const Look &) const = default;
};

// Paints the source's pixels through the software renderer's painter. They are read in preprocess, after every
// item has synchronised, so a layer drawn this frame is shown this frame.
class EffectNode : public QSGRenderNode
{
public:
    explicit EffectNode(QQuickWindow *window)
        : m_window(window)
    {
        setFlag(UsePreprocess);
    }

    void set(QSGTextureProvider *provider, QSizeF size, const Look &look)
    {
        m_provider = provider;
        m_size = size;
        m_look = look;
        markDirty(DirtyMaterial);
    }

    void preprocess() override
    {
        QSGTexture *texture = m_provider ? m_provider->texture() : nullptr;
        if (auto *dynamic = qobject_cast<QSGDynamicTexture *>(texture)) {
            dynamic->updateTexture();
            if (keepAlpha(texture))
                dynamic->updateTexture();
        }
        QImage pixels = softwarePixels(texture);
        if (pixels.cacheKey() == m_pixelsKey && m_look == m_made)
            return;
        m_pixelsKey = pixels.cacheKey();
        m_made = m_look;
        m_from = m_look.from.isValid() && !pixels.isNull()
            ? QRectF(m_look.from.x() * pixels.width(), m_look.from.y() * pixels.height(),
                m_look.from.width() * pixels.width(), m_look.from.height() * pixels.height())
            : QRectF();
        if (pixels.isNull() || m_from.isEmpty()) {
            m_picture = {};
            return;
        }
        if (m_look.blur > 0) {
            pixels = PaintedEffect::blurred(pixels, m_look.blur);
        }
        if (m_look.fadeFrom > 0 || m_look.fadeTo < 1) {
            // The ramp runs over the item, which shows `from` of the pixels.
            pixels = pixels.copy(m_from.toAlignedRect());
            m_from.moveTopLeft({m_from.x() - std::floor(m_from.x()), m_from.y() - std::floor(m_from.y())});
            pixels = PaintedEffect::faded(pixels, m_look.fadeFrom, m_look.fadeTo);
        }
        m_picture = pixels;
    }

    void render(const RenderState *state) override
    {
        if (m_picture.isNull() || m_size.isEmpty())
            return;
        auto *painter = static_cast<QPainter *>(
            m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
        if (!painter)
            return;
        painter->save();
        if (const QRegion *clip = state->clipRegion(); clip && !clip->isEmpty())
            painter->setClipRegion(*clip, Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(QPointF(0, 0), m_size);
        if (m_look.mirrorX || m_look.mirrorY) {
            painter->translate(m_look.mirrorX ? m_size.width() : 0, m_look.mirrorY ? m_size.height() : 0);
            painter->scale(m_look.mirrorX ? -1 : 1, m_look.mirrorY ? -1 : 1);
        }
        const double radius = std::min({m_look.radius, m_size.width() / 2, m_size.height() / 2});
        if (radius <= 0) {
            painter->drawImage(box, m_picture, m_from);
        } else {
            QBrush brush(m_picture);
            QTransform place;
            place.scale(m_size.width() / m_from.width(), m_size.height() / m_from.height());
            place.translate(-m_from.x(), -m_from.y());
            brush.setTransform(place);
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(brush);
            painter->drawRoundedRect(box, radius, radius);
        }
        painter->restore();
    }

    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return QRectF(QPointF(0, 0), m_size); }

private:
    QQuickWindow *m_window;
    QPointer<QSGTextureProvider> m_provider;
    QSizeF m_size;
    Look m_look;
    Look m_made;
    qint64 m_pixelsKey = 0;
    QImage m_picture;
    QRectF m_from;
};

} // namespace

PaintedEffect::PaintedEffect(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    connect(this, &PaintedEffect::changed, this, &QQuickItem::update);
}

QVariant PaintedEffect::source() const
{
    return QVariant::fromValue(m_source.data());
}

void PaintedEffect::setSource(const QVariant &source)
{
    auto *item = qobject_cast<QQuickItem *>(source.value<QObject *>());
    if (item == m_source)
        return;
    m_source = item;
    emit changed();
}

void PaintedEffect::setRadius(double radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    emit changed();
}

void PaintedEffect::setCrop(const QVector4D &crop)
{
    if (crop == m_crop)
        return;
    m_crop = crop;
    emit changed();
}

void PaintedEffect::setFadeFrom(double at)
{
    if (at == m_fadeFrom)
        return;
    m_fadeFrom = at;
    emit changed();
}

void PaintedEffect::setFadeTo(double at)
{
    if (at == m_fadeTo)
        return;
    m_fadeTo = at;
    emit changed();
}

void PaintedEffect::setBlur(double sigma)
{
    if (sigma == m_blur)
        return;
    m_blur = sigma;
    emit changed();
}

QImage PaintedEffect::blurred(const QImage &image, double sigma)
{
    if (image.isNull() || !(sigma > 0))
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three boxes of width w stand for a Gaussian of sigma^2 = (w^2 - 1) / 4.
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(out, radius, false);
        boxPass(out, radius, true);
    }
    return out;
}

QImage PaintedEffect::faded(const QImage &image, double from, double to)
{
    if (image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int h = out.height();
    for (int y = 0; y < h; ++y) {
        const double t = (y + 0.5) / h;
        double k = 1;
        if (t < from)
            k = t / from;
        else if (t > to)
            k = to < 1 ? (1 - t) / (1 - to) : 1;
        if (k >= 1)
            continue;
        const int scale = int(std::lround(std::clamp(k, 0.0, 1.0) * 256));
        auto *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(qRed(p) * scale >> 8, qGreen(p) * scale >> 8, qBlue(p) * scale >> 8, qAlpha(p) * scale >> 8);
        }
    }
    return out;
}

QSGNode *PaintedEffect::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    QQuickWindow *w = window();
    const bool software = w && w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    QQuickItem *source = m_source;
    if (!software || !source || !source->isTextureProvider() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    QSGTextureProvider *provider = source->textureProvider();
    if (provider != m_provider) {
        if (m_provider)
            disconnect(m_provider, nullptr, this, nullptr);
        m_provider = provider;
        // A layer drawn anew, or a picture that arrived, is painted again.
        connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
    }
    // A layer's texture is mirrored as its source asks (upside down by default, as a graphics API reads it).
    const int mirroring = source->property("textureMirroring").toInt();
    Look look;
    look.from = QRectF(m_crop.x(), m_crop.y(), m_crop.z(), m_crop.w());
    look.radius = m_radius;
    look.fadeFrom = m_fadeFrom;
    look.fadeTo = m_fadeTo;
    look.blur = m_blur;
    // Mirrored pixels are cropped and faded mirrored, then painted flipped back.
    look.mirrorX = mirroring & 1;
    look.mirrorY = mirroring & 2;
    if (look.mirrorX)
        look.from.moveLeft(1 - look.from.right());
    if (look.mirrorY) {
        look.from.moveTop(1 - look.from.bottom());
        look.fadeFrom = 1 - m_fadeTo;
        look.fadeTo = 1 - m_fadeFrom;
    }
    auto *node = static_cast<EffectNode *>(old);
    if (!node)
        node = new EffectNode(w);
    node->set(provider, size(), look);
    return node;
}

} // namespace widgets
