#pragma once

#include <QColor>
#include <QPointF>
#include <QtQmlIntegration>

namespace theme {

// One soft radial glow of a wallpaper; centre in alignment coordinates (-1..1, 0 the middle).
struct WallLayer
{
    Q_GADGET
    QML_VALUE_TYPE(wallLayer)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QPointF center MEMBER center)
    Q_PROPERTY(double radius MEMBER radius)

public:
    QColor color = QColor::fromRgba(0);
    QPointF center;
    double radius = 1.0;

    static WallLayer lerp(const WallLayer &a, const WallLayer &b, double t);
    bool operator==(const WallLayer &other) const = default;
};

} // namespace theme
