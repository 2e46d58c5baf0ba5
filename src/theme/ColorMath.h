#pragma once

#include <QColor>
#include <QPointF>

namespace theme {

// Linear blend of every component, alpha included.
QColor lerpColor(const QColor &a, const QColor &b, double t);

inline double lerpNumber(double a, double b, double t)
{
    return a + (b - a) * t;
}

inline QPointF lerpPoint(const QPointF &a, const QPointF &b, double t)
{
    return a == b ? a : QPointF(lerpNumber(a.x(), b.x(), t), lerpNumber(a.y(), b.y(), t));
}

// The colour with its alpha replaced by the fraction a.
QColor withAlpha(const QColor &c, double a);

} // namespace theme
