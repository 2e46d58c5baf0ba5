#include "GlowBackdrop.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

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

void GlowBackdrop::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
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
    if (newGeometry.size() != oldGeometry.size()) {
        m_dirty = true;
        update();
    }
}

QColor GlowBackdrop::colorAt(const QColor &base, const QColor &glow, QPointF center, double radius, QPointF at)
{
    const QPointF d = at - center;
    const double t = radius > 0 ? std::min(1.0, std::hypot(d.x(), d.y()) / radius) : 1.0;
    // The gradient runs between premultiplied colours, as Qt's gradient tables do, then lies over the base.
    const double alpha = glow.alphaF() * (1 - t);
    const auto mix = [&](double g, double b) { return g * alpha + b * (1 - alpha); };
    return QColor::fromRgbF(float(mix(glow.redF(), base.redF())), float(mix(glow.greenF(), base.greenF())),
        float(mix(glow.blueF(), base.blueF())));
}

QSGNode *GlowBackdrop::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0) {
        delete old;
        return nullptr;
    }
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (!node) {
        node = new QSGGeometryNode;
        auto *material = new QSGVertexColorMaterial;
        // Every vertex is opaque: drawn in the opaque pass, without blending, it hides what lies below.
        material->setFlag(QSGMaterial::Blending, false);
        node->setMaterial(material);
        node->setFlag(QSGNode::OwnsMaterial);
        m_dirty = true;
    }
    if (!m_dirty)
        return node;
    m_dirty = false;

    // A fan from the centre to the rim (the colour is linear in the distance, so a thin fan triangle shades
    // it exactly but for its chord), then a ring of the base colour from the rim out past the farthest corner.
    const QColor base = m_color.toRgb();
    const QColor inner = colorAt(base, m_glowColor.toRgb(), m_glowCenter, m_glowRadius, m_glowCenter);
    const QPointF c = m_glowCenter;
    double far = 0;
    for (const QPointF corner : {QPointF(0, 0), QPointF(w, 0), QPointF(0, h), QPointF(w, h)})
        far = std::max(far, std::hypot(corner.x() - c.x(), corner.y() - c.y()));
    const double rim = std::max(0.0, m_glowRadius);
    const double outer = std::max(far, rim) + 1;
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 1 + 2 * kSegments,
        9 * kSegments, QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    QSGGeometry::ColoredPoint2D *vertex = geometry->vertexDataAsColoredPoint2D();
    const auto put = [&vertex](QPointF at, const QColor &colour) {
        (vertex++)->set(float(at.x()), float(at.y()), uchar(colour.red()), uchar(colour.green()), uchar(colour.blue()),
            255);
    };
    put(c, inner);
    for (int i = 0; i < kSegments; ++i) {
        const double angle = 2 * std::numbers::pi * i / kSegments;
        const QPointF direction(std::cos(angle), std::sin(angle));
        put(c + rim * direction, base);
        put(c + outer * direction, base);
    }
    quint16 *index = geometry->indexDataAsUShort();
    for (int i = 0; i < kSegments; ++i) {
        const quint16 rimAt = quint16(1 + 2 * i);
        const quint16 rimNext = quint16(1 + 2 * ((i + 1) % kSegments));
        for (quint16 v : {quint16(0), rimAt, rimNext, rimAt, quint16(rimAt + 1), rimNext, rimNext, quint16(rimAt + 1),
                 quint16(rimNext + 1)})
            *index++ = v;
    }
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

} // namespace widgets
