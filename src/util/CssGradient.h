#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

namespace util {

// A linear gradient in alignment coordinates: x and y from -1 to 1 across the painted box, 0 0 its middle.
struct CssGradient
{
    QPointF begin{-1.0, 0.0};
    QPointF end{1.0, 0.0};
    QList<QColor> colors;
    QList<double> stops; // empty: evenly spaced

    // The explicit stops, or evenly spaced ones (0 for a single colour).
    QList<double> effectiveStops() const;

    // The colour at position t, interpolated between the neighbouring stops.
    QColor sample(double t) const;

    bool operator==(const CssGradient &other) const = default;
};

} // namespace util
