#include "features/conversation/BubbleShape.h"

#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRectangleNode>
#include <QSGRendererInterface>

#include <cmath>
#include <memory>
#include <utility>

namespace conversation {

namespace {

// Either end of a bubble as drawn: the widest corner (20) and the tail's base (9 in from the side), with room
// to spare; between the ends a bubble is one plain band, so a narrow middle column stretches to any width.
constexpr double kCap = 22;
constexpr double kMiddle = 2;

struct PictureKey
{
    QQuickWindow *window = nullptr;
    QRgb color = 0;
    bool outgoing = false;
    bool tail = false;
    bool first = false;
    qint64 height = 0; // in 1/64 px
    qint64 width = 0; // the bubble's own width in 1/64 px when it is too narrow for the shared ends, else 0
    int dpr = 100;
    bool operator==(const PictureKey &) const = default;
};

size_t qHash(const PictureKey &k, size_t seed = 0)
{
    return qHashMulti(seed, quintptr(k.window), k.color, k.outgoing, k.tail, k.first, k.height, k.width, k.dpr);
}

// The pictures in use, shared by every bubble that shows one; a picture goes with the last node holding it.
// Nodes are made and dropped on the render threads, one per window.
class Pictures
{
public:
    std::shared_ptr<QSGTexture> get(const PictureKey &key, const QImage &(*make)(const PictureKey &, QImage &))
    {
        QMutexLocker lock(&m_lock);
        if (std::shared_ptr<QSGTexture> kept = m_kept.value(key).lock())
            return kept;
        if (m_kept.size() > 256)
            m_kept.removeIf([](const auto &entry) { return entry.value().expired(); });
        QImage image;
        std::shared_ptr<QSGTexture> texture(
            key.window->createTextureFromImage(make(key, image), QQuickWindow::TextureHasAlphaChannel));
        m_kept.insert(key, texture);
        return texture;
    }

private:
    QMutex m_lock;
    QHash<PictureKey, std::weak_ptr<QSGTexture>> m_kept;
};

Pictures &pictures()
{
    static Pictures all;
    return all;
}

const QImage &paintPicture(const PictureKey &key, QImage &image)
{
    const double dpr = key.dpr / 100.0;
    const double m = BubbleShape::margin();
    const double boxW = key.width > 0 ? double(key.width) / 64 : 2 * kCap + kMiddle;
    const double h = double(key.height) / 64;
    image
        = QImage(int(std::ceil((boxW + 2 * m) * dpr)), int(std::ceil(h * dpr)), QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(dpr);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(m, 0);
    painter.fillPath(buildBubblePath(QSizeF(boxW, h), bubbleRadii(key.outgoing, key.first), key.outgoing, key.tail),
        QColor::fromRgba(key.color));
    return image;
}

// The left end, the stretched middle and the right end of one bubble. Qt Quick's software renderer scales a
// stretched picture pixel by pixel through its filter on every frame that repaints the bubble, so there the
// plain middle band is filled as a rectangle of the bubble's colour instead, which draws the same pixels.
class BubbleNode : public QSGNode
{
public:
    explicit BubbleNode(QQuickWindow *window)
    {
        for (QSGImageNode *&part : parts) {
            part = window->createImageNode();
            part->setFiltering(QSGTexture::Linear);
            appendChildNode(part);
        }
        if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
            band = window->createRectangleNode();
            insertChildNodeAfter(band, parts[0]);
        }
    }
    PictureKey key;
    std::shared_ptr<QSGTexture> picture;
    QSGImageNode *parts[3] = {};
    QSGRectangleNode *band = nullptr; // the middle on the software renderer
};

// A length in item units rounded to whole device pixels.
double snapped(double length, double dpr)
{
    return std::round(length * dpr) / dpr;
}

} // namespace

QPainterPath buildBubblePath(QSizeF size, const Radii &radii, bool outgoing, bool tail)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath rect;
    rect.moveTo(radii.topLeft, 0);
    rect.lineTo(w - radii.topRight, 0);
    rect.arcTo(QRectF(w - 2 * radii.topRight, 0, 2 * radii.topRight, 2 * radii.topRight), 90, -90);
    rect.lineTo(w, h - radii.bottomRight);
    rect.arcTo(
        QRectF(w - 2 * radii.bottomRight, h - 2 * radii.bottomRight, 2 * radii.bottomRight, 2 * radii.bottomRight), 0,
        -90);
    rect.lineTo(radii.bottomLeft, h);
    rect.arcTo(QRectF(0, h - 2 * radii.bottomLeft, 2 * radii.bottomLeft, 2 * radii.bottomLeft), 270, -90);
    rect.lineTo(0, radii.topLeft);
    rect.arcTo(QRectF(0, 0, 2 * radii.topLeft, 2 * radii.topLeft), 180, -90);
    rect.closeSubpath();
    if (!tail)
        return rect;
    QPainterPath t;
    if (outgoing) {
        t.moveTo(w - 2, h - 16);
        t.quadTo(w + 1, h - 5, w + 7, h - 1);
        t.quadTo(w + 1, h, w - 9, h);
    } else {
        t.moveTo(9, h);
        t.quadTo(-1, h, -7, h - 1);
        t.quadTo(-1, h - 5, 2, h - 16);
    }
    t.closeSubpath();
    // Both outlines run clockwise, so under the non-zero rule the overlap stays filled.
    rect.setFillRule(Qt::WindingFill);
    rect.addPath(t);
    return rect;
}

BubbleShape::BubbleShape(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void BubbleShape::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *BubbleShape::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<BubbleNode *>(old);
    QQuickWindow *win = window();
    const double m = margin();
    const double dpr = win ? win->effectiveDevicePixelRatio() : 1.0;
    // A bubble's height follows its text's and is seldom whole: drawn to the fraction, the last pixel row was
    // a stretched picture's partial row under OpenGL and a filled rectangle's whole or no row under the software
    // renderer. Both draw the bubble to the device pixel its size rounds to.
    const double itemW = snapped(width(), dpr);
    const double boxW = itemW - 2 * m;
    const double h = snapped(height(), dpr);
    if (!win || boxW <= 0 || h <= 0 || m_color.alpha() == 0) {
        delete node;
        return nullptr;
    }
    const bool narrow = boxW < 2 * kCap + kMiddle;
    PictureKey key{win, m_color.rgba(), m_outgoing, m_tail, m_first, qint64(std::lround(h * 64)),
        narrow ? qint64(std::lround(boxW * 64)) : 0, int(std::lround(dpr * 100))};
    if (!node)
        node = new BubbleNode(win);
    if (!node->picture || !(node->key == key)) {
        // The parts still show the old picture: it may only go once they show the new one.
        const std::shared_ptr<QSGTexture> previous = std::exchange(node->picture, pictures().get(key, paintPicture));
        node->key = key;
        for (QSGImageNode *part : node->parts)
            part->setTexture(node->picture.get());
    }
    const double shownH = h;
    const double pxH = h * dpr;
    if (narrow) {
        node->parts[0]->setSourceRect(QRectF(0, 0, itemW * dpr, pxH));
        node->parts[0]->setRect(QRectF(0, 0, itemW, shownH));
        node->parts[1]->setRect(QRectF());
        node->parts[2]->setRect(QRectF());
        if (node->band)
            node->band->setRect(QRectF());
        return node;
    }
    const double end = m + kCap; // one end, margin included
    node->parts[0]->setSourceRect(QRectF(0, 0, end * dpr, pxH));
    node->parts[0]->setRect(QRectF(0, 0, end, shownH));
    // Inside the middle column only, so the filter never reaches into an end.
    node->parts[1]->setSourceRect(QRectF(end * dpr + 0.5, 0, kMiddle * dpr - 1, pxH));
    node->parts[1]->setRect(node->band ? QRectF() : QRectF(end, 0, itemW - 2 * end, shownH));
    if (node->band) {
        node->band->setColor(m_color);
        node->band->setRect(QRectF(end, 0, itemW - 2 * end, shownH));
    }
    node->parts[2]->setSourceRect(QRectF((end + kMiddle) * dpr, 0, end * dpr, pxH));
    node->parts[2]->setRect(QRectF(itemW - end, 0, end, shownH));
    return node;
}

void BubbleShape::changed()
{
    update();
    emit shapeChanged();
}

void BubbleShape::setColor(const QColor &color)
{
    if (color != m_color) {
        m_color = color;
        changed();
    }
}

void BubbleShape::setOutgoing(bool on)
{
    if (on != m_outgoing) {
        m_outgoing = on;
        changed();
    }
}

void BubbleShape::setTail(bool on)
{
    if (on != m_tail) {
        m_tail = on;
        changed();
    }
}

void BubbleShape::setFirstOfGroup(bool on)
{
    if (on != m_first) {
        m_first = on;
        changed();
    }
}

void BubbleShape::paint(QPainter *painter)
{
    const double m = margin();
    const double dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSizeF box(snapped(width(), dpr) - 2 * m, snapped(height(), dpr));
    if (box.width() <= 0 || box.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(m, 0);
    painter->fillPath(buildBubblePath(box, bubbleRadii(m_outgoing, m_first), m_outgoing, m_tail), m_color);
}

} // namespace conversation
