#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace conversation {

struct SpoilerParticle
{
    QPointF centre;
    double radius = 0;
    double opacity = 0;
    bool operator==(const SpoilerParticle &) const = default;
};

inline constexpr int kSpoilerTwinkleMs = 2600;
inline constexpr int kSpoilerRevealMs = 420;
inline const QColor kSpoilerDefaultColour = QColor::fromRgba(0xFFEDEBFF);

// One particle per 26 square pixels, 6 to 520.
int spoilerParticleCount(double w, double h);
double spoilerVeilOpacity(double reveal);
// The particles of a w×h box at a twinkle phase (0..1) and an eased reveal (0..1); the same on every call.
QList<SpoilerParticle> spoilerParticles(double w, double h, double twinkle, double reveal);
// The veil and the particles over `box`; nothing once revealed.
void paintSpoiler(QPainter &painter, const QRectF &box, const QColor &colour, double twinkle, double reveal);

} // namespace conversation
