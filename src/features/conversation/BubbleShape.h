#pragma once

#include "features/conversation/MessageRules.h"

#include <QColor>
#include <QPainterPath>
#include <QQuickItem>
#include <QSizeF>
#include <QtQmlIntegration>

namespace conversation {

// How far the tail reaches past the bubble's side.
inline constexpr double kTailReach = 7;

// The bubble's rounded rectangle with, on the last message of a run, the tail at the bottom corner of the
// sender's side; origin at the bubble's top-left, the tail outside the rectangle.
QPainterPath buildBubblePath(QSizeF size, const Radii &radii, bool outgoing, bool tail);

// Paints the bubble behind its content. The item is `margin` wider on both sides than the bubble, so the tail
// lies inside its picture while the bubble keeps its own box. Bubbles of one look and height share one narrow
// picture (both ends and a middle column stretched between them), so a row adds no texture of its own.
class BubbleShape : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(bool outgoing READ outgoing WRITE setOutgoing NOTIFY shapeChanged)
    Q_PROPERTY(bool tail READ tail WRITE setTail NOTIFY shapeChanged)
    Q_PROPERTY(bool firstOfGroup READ firstOfGroup WRITE setFirstOfGroup NOTIFY shapeChanged)
    Q_PROPERTY(double margin READ margin CONSTANT)
public:
    explicit BubbleShape(QQuickItem *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    bool outgoing() const { return m_outgoing; }
    void setOutgoing(bool on);
    bool tail() const { return m_tail; }
    void setTail(bool on);
    bool firstOfGroup() const { return m_first; }
    void setFirstOfGroup(bool on);
    static double margin() { return 8; }

    // The whole bubble at the item's size.
    void paint(QPainter *painter);

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

signals:
    void shapeChanged();

private:
    void changed();

    QColor m_color;
    bool m_outgoing = false;
    bool m_tail = false;
    bool m_first = true;
};

} // namespace conversation
