/*
 * Paints an opaque base colour with one radial glow, as a vertex-coloured mesh or, where
 * drawsPictures says so, as a picture. A setter given a new value stores it, marks m_dirty and
 * asks for a repaint; updatePaintNode then rebuilds what it draws and clears the flag, so frames
 * without a change reuse the node as it is. holdWindow lends the base colour to the window and
 * remembers the former one to give back. While m_held is set, the mesh leaves out its outer ring
 * and the window's own clearing shows the base.
 */
#include "widgets/GlowBackdrop.h"

#include "widgets/OpaqueColorMaterial.h"
#include "widgets/PictureNode.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace widgets {

GlowBackdrop::GlowBackdrop(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setClip(true); // the ring around the glow reaches past the item's corners
}

GlowBackdrop::~GlowBackdrop()
{
    // The colour goes back here because, once this destructor is done, the base class can no
    // longer reach this class's itemChange or its members.
    holdWindow(nullptr);
}

void GlowBackdrop::setFillsWindow(bool fills)
{
    if (fills == m_fillsWindow)
        return;
    m_fillsWindow = fills;
    // holdWindow reads m_fillsWindow, so the flag is stored first; when it has turned false, the
    // window passed here counts as none and the held one is let go.
    holdWindow(window());
    setChanged();
}

void GlowBackdrop::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    // The window is null when the item leaves its scene, which makes holdWindow restore the
    // colour; a move between windows restores the first and borrows the second.
    if (change == ItemSceneChange)
        holdWindow(data.window);
}

void GlowBackdrop::holdWindow(QQuickWindow *window)
{
    if (!m_fillsWindow)
        window = nullptr;
    // The old window gets its colour back before m_heldBefore is overwritten below. m_held is a
    // QPointer, so a window destroyed in the meantime reads as null and is skipped.
    if (m_held && m_held != window)
        m_held->setColor(m_heldBefore);
    // A repeated call for the window already held must not save again, or the item's own colour
    // would become the one to give back.
    if (window && m_held != window)
        m_heldBefore = window->color();
    if (window != m_held) {
        m_held = window;
        m_dirty = true; // the ring comes or goes
        update();
    }
    if (window)
        window->setColor(m_color);
}

void GlowBackdrop::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    if (m_held)
        m_held->setColor(color);
    setChanged();
}

void GlowBackdrop::setGlowColor(const QColor &color)
{
    if (color == m_glowColor)
        return;
    m_glowColor = color;
    setChanged();
}

void GlowBackdrop::setGlowCenter(const QPointF &center)
{
    if (center == m_glowCenter)
        return;
    m_glowCenter = center;
    setChanged();
}

void GlowBackdrop::setGlowRadius(double radius)
{
    if (radius == m_glowRadius)
        return;
    m_glowRadius = radius;
    setChanged();
}

void GlowBackdrop::setChanged()
{
    m_dirty = true;
    update();
    emit changed();
}

void GlowBackdrop::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone keeps the mesh, whose vertices are in item coordinates; a new size changes the
    // corner distances and the picture.
    if (newGeometry.size() != oldGeometry.size()) {
        m_dirty = true;
        update();
    }
}

QColor GlowBackdrop::colorAt(const QColor &base, const QColor &glow, QPointF center, double radius, QPointF at)
{
    const QPointF d = at - center;
    // With a radius of 100, a point 25 away has t = 0.25 and takes 0.75 of the glow's alpha. From
    // the radius outwards, or with a radius of 0 or less, the result is the plain base.
    const double t = radius > 0 ? std::min(1.0, std::hypot(d.x(), d.y()) / radius) : 1.0;
    // The gradient runs between premultiplied colours, as Qt's gradient tables do, then lies over the base.
    const double alpha = glow.alphaF() * (1 - t);
    const auto mix = [&](double g, double b) { return g * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(float(mix(glow.redF(), base.redF())), float(mix(glow.greenF(), base.greenF())),
        float(mix(glow.blueF(), base.blueF())));
}

QSGGeometry *GlowBackdrop::mesh(
    QSizeF size, const QColor &base, const QColor &glow, QPointF center, double radius, bool ring)
{
    // A fan from the centre to the rim (the colour is linear in the distance, so a fan triangle shades it
    // closely, exactly along its sides), then a ring of the base colour from the rim out past the farthest corner.
    const QColor inner = colorAt(base, glow, center, radius, center);
    double far = 0;
    for (const QPointF corner :
        {QPointF(0, 0), QPointF(size.width(), 0), QPointF(0, size.height()), QPointF(size.width(), size.height())})
        far = std::max(far, std::hypot(corner.x() - center.x(), corner.y() - center.y()));
    const double rim = std::max(0.0, radius);
    const double outer = std::max(far, rim) + 1;
    const int perSegment = ring ? 2 : 1;
    // With 24 segments this makes 49 vertices and 216 indices with the ring, 25 and 72 without it.
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 1 + perSegment * kSegments,
        (ring ? 9 : 3) * kSegments, QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    QSGGeometry::ColoredPoint2D *vertex = geometry->vertexDataAsColoredPoint2D();
    const QColor rgbBase = base.toRgb();
    const auto put = [&vertex](QPointF at, const QColor &colour) {
        (vertex++)->set(
            float(at.x()), float(at.y()), uchar(colour.red()), uchar(colour.green()), uchar(colour.blue()), 255);
    };
    put(center, inner.toRgb());
    // Vertex 0 is the centre. With the ring each step adds a rim vertex and then its outer one, so
    // step i starts at 1 + 2i; the index loop relies on this order.
    for (int i = 0; i < kSegments; ++i) {
        const double angle = 2 * std::numbers::pi * i / kSegments;
        const QPointF direction(std::cos(angle), std::sin(angle));
        put(center + rim * direction, rgbBase);
        if (ring)
            put(center + outer * direction, rgbBase);
    }
    quint16 *index = geometry->indexDataAsUShort();
    for (int i = 0; i < kSegments; ++i) {
        const auto rimAt = quint16(1 + perSegment * i);
        // The modulo closes the circle: with the ring, step 23 joins vertex 47 to vertex 1.
        const auto rimNext = quint16(1 + perSegment * ((i + 1) % kSegments));
        if (!ring) {
            for (quint16 v : {quint16(0), rimAt, rimNext})
                *index++ = v;
            continue;
        }
        // One fan triangle, then two for the ring's piece: step 0 gives 0 1 3, then 1 2 3, then 3
        // 2 4.
        for (quint16 v : {quint16(0), rimAt, rimNext, rimAt, quint16(rimAt + 1), rimNext, rimNext, quint16(rimAt + 1),
                 quint16(rimNext + 1)})
            *index++ = v;
    }
    return geometry;
}

QSGNode *GlowBackdrop::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    // The software renderer draws no geometry of its own: there the glow is painted into a picture once.
    if (drawsPictures(*this)) {
        bool made = false;
        QSGImageNode *node = pictureNode(*this, old, &made);
        m_dirty = m_dirty || made;
        if (m_dirty) {
            m_dirty = false;
            QImage picture(size().toSize(), QImage::Format_RGB32);
            picture.fill(m_color);
            QPainter painter(&picture);
            QRadialGradient glow(m_glowCenter, m_glowRadius);
            glow.setColorAt(0, m_glowColor);
            QColor clear = m_glowColor;
            clear.setAlpha(0);
            glow.setColorAt(1, clear);
            painter.fillRect(picture.rect(), glow);
            painter.end();
            node->setTexture(window()->createTextureFromImage(picture));
            node->setRect(boundingRect());
        }
        return node;
    }
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        node = new QSGGeometryNode;
        // Every vertex is opaque: drawn without blending, it hides what lies below.
        node->setMaterial(new OpaqueColorMaterial);
        node->setFlag(QSGNode::OwnsMaterial);
        // A new node has no geometry yet, so the mesh is built even when no property changed, as
        // after the item had no area.
        m_dirty = true;
    }
    if (m_dirty) {
        m_dirty = false;
        node->setGeometry(mesh(size(), m_color, m_glowColor, m_glowCenter, m_glowRadius, !m_held));
        // With this flag the node frees its mesh, also when a later setGeometry replaces it.
        node->setFlag(QSGNode::OwnsGeometry);
        node->markDirty(QSGNode::DirtyGeometry);
    }
    return node;
}

} // namespace widgets
