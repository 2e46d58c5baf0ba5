/*
 * Paints a chat bubble as one filled path: a rectangle with four separate corner radii and, if
 * asked for, a tail at the lower corner on the sender's side. Each setter compares first and calls
 * changed() only for a new value, which schedules a repaint and tells listeners.
 */
#include "features/chat/BubbleShape.h"

#include <QPainter>

namespace chat {

// Radii are used as given, so two that share a side must fit within its length.
QPainterPath buildBubblePath(QSizeF size, const Radii &radii, bool outgoing, bool tail)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath rect;
    rect.moveTo(radii.topLeft, 0);
    rect.lineTo(w - radii.topRight, 0);
    // Qt measures angles counter-clockwise from three o'clock, so 90 with a sweep of -90 runs
    // clockwise from the top of the corner to its right side.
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
    // In a 200 by 60 box the outgoing tail leaves the edge at (198, 44), has its tip at (207, 59)
    // and returns to (191, 60), so it reaches 7 units outside the box.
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
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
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
    // The margin is taken off both sides, which leaves room for a tail on either and keeps the
    // body in place when the direction changes.
    const QSizeF box(width() - 2 * m, height());
    if (box.width() <= 0 || box.height() <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(m, 0);
    painter->fillPath(buildBubblePath(box, bubbleRadii(m_outgoing, m_first), m_outgoing, m_tail), m_color);
}

} // namespace chat
