/*
 * Paints the cover over a hidden spoiler: a faint veil with twinkling dots on top. paintSpoiler
 * takes the dots from spoilerParticles, which derives their number from the box area. No state is
 * kept between calls; for a given box and colour, only the twinkle phase and the reveal change the
 * picture from frame to frame.
 */
#include "features/conversation/SpoilerPaint.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace conversation {

int spoilerParticleCount(double w, double h)
{
    // A 100 by 20 box gives 2000 / 26 = 76.9, so 77; 10 by 10 would give 4 and is raised to 6.
    return int(std::lround(std::clamp(w * h / 26.0, 6.0, 520.0)));
}

double spoilerVeilOpacity(double reveal)
{
    return std::clamp(0.16 * (1 - reveal), 0.0, 1.0);
}

QList<SpoilerParticle> spoilerParticles(double w, double h, double twinkle, double reveal)
{
    QList<SpoilerParticle> out;
    if (w <= 0 || h <= 0 || reveal >= 1)
        return out;
    const int n = spoilerParticleCount(w, h);
    out.reserve(n);
    // A fixed seed on every paint keeps every particle in its place from frame to frame.
    std::mt19937 gen(1337);
    const auto uniform = [&gen] { return double(gen()) / 4294967296.0; };
    for (int i = 0; i < n; ++i) {
        const double x = uniform();
        const double y = uniform();
        const double p = uniform();
        // One whole sine turn per cycle, so the jump of twinkle from 1 back to 0 does not show; p
        // shifts each dot's phase.
        const double wave = std::sin(2 * std::numbers::pi * (twinkle + p)) * 0.5 + 0.5;
        const double m = std::clamp((wave * 0.75 + 0.25) * (1 - reveal), 0.0, 1.0) * 0.9;
        // Skipped only after its three numbers are drawn, so the dots after it keep their places.
        if (m <= 0.01)
            continue;
        out.append({QPointF(x * w + (x - 0.5) * 6 * reveal, y * h + (y - 0.5) * 6 * reveal), 0.8 + 0.5 * p, m});
    }
    return out;
}

void paintSpoiler(QPainter &painter, const QRectF &box, const QColor &colour, double twinkle, double reveal)
{
    if (box.width() <= 0 || box.height() <= 0 || reveal >= 1)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = colour;
    const double veil = spoilerVeilOpacity(reveal);
    if (veil > 0) {
        fill.setAlphaF(float(veil));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 4, 4);
    }
    for (const SpoilerParticle &p : spoilerParticles(box.width(), box.height(), twinkle, reveal)) {
        fill.setAlphaF(float(p.opacity));
        painter.setBrush(fill);
        painter.drawEllipse(box.topLeft() + p.centre, p.radius, p.radius);
    }
    painter.restore();
}

} // namespace conversation
