/*
 * Paints two decorations of the settings pages, an animated star logo and a ring chart. Their
 * setters ignore an equal value; otherwise they store it, emit the change and ask for a repaint,
 * so painting works from stored members alone. The logo computes each frame from its phase, with
 * nothing carried over from the frame before. The chart moves a start angle along the shares and
 * gives what SettingsFormat says is left to the track colour.
 */
#include "features/settings/PluraLogo.h"

#include "features/settings/SettingsFormat.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace settings {

namespace {

struct Particle
{
    // dx and dy are the offset from the centre at the end of the flight, size a factor on 16
    // units, phase the head start within a cycle, speed a factor on t.
    double dx, dy, size, phase, speed;
};

constexpr Particle kParticles[] = {
    {-74, -6, 0.55, 0.0, 1.0},
    {-98, 20, 0.4, 0.5, 0.85},
    {-56, 32, 0.32, 0.25, 1.1},
    {-84, -24, 0.3, 0.75, 0.9},
    {74, -4, 0.55, 0.15, 1.0},
    {98, 18, 0.4, 0.65, 0.85},
    {58, 32, 0.32, 0.4, 1.1},
    {86, -22, 0.3, 0.9, 0.9},
};

QPainterPath star()
{
    // Four curves run from tip to tip inside a 72 by 72 box centred on (65, 56). drawStar relies
    // on both numbers, so they change together.
    QPainterPath p(QPointF(65, 20));
    p.cubicTo(QPointF(69, 43), QPointF(78, 52), QPointF(101, 56));
    p.cubicTo(QPointF(78, 60), QPointF(69, 69), QPointF(65, 92));
    p.cubicTo(QPointF(61, 69), QPointF(52, 60), QPointF(29, 56));
    p.cubicTo(QPointF(52, 52), QPointF(61, 43), QPointF(65, 20));
    p.closeSubpath();
    return p;
}

void drawStar(QPainter *painter, QPointF centre, const QBrush &brush, double size)
{
    static const QPainterPath path = star();
    painter->save();
    // Points go through these steps in reverse: the path's centre moves to the origin, is scaled,
    // then lands on `centre`. A size of 96 scales by 96 / 72, about 1.33.
    painter->translate(centre);
    painter->scale(size / 72.0, size / 72.0);
    painter->translate(-65, -56);
    painter->fillPath(path, brush);
    painter->restore();
}

// The standard ease-out curve: cubic Bézier with control points (0, 0) and (0.58, 1).
double easeOut(double p)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(p);
}

} // namespace

PluraLogo::PluraLogo(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    setAntialiasing(true);
}

void PluraLogo::setT(double t)
{
    if (t == m_t)
        return;
    m_t = t;
    emit tChanged();
    update();
}

void PluraLogo::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF c(width() / 2, 52);
    if (m_t >= 0) {
        // The small stars are painted first, so the big one covers them near the centre.
        for (const Particle &row : kParticles) {
            // Keeps the fraction only: the second row at t = 0.5 gives 0.85 * 0.5 + 0.5 = 0.925.
            const double p = std::fmod(row.speed * m_t + row.phase, 1.0);
            const double e = easeOut(p);
            // Fades in over the first 16% of the flight and out over the rest: p = 0.08 and p =
            // 0.58 both give 0.5.
            const double opacity = std::clamp(p < 0.16 ? p / 0.16 : 1 - (p - 0.16) / 0.84, 0.0, 1.0);
            QColor colour(0xB7, 0x9C, 0xFF);
            colour.setAlphaF(float(opacity));
            // The distance follows the eased value, the size the plain one: a 0.55 star grows from
            // 1.76 to 8.8.
            drawStar(painter, QPointF(c.x() + row.dx * e, 52 + row.dy * e), colour, row.size * (0.2 + 0.8 * p) * 16);
        }
    }
    // One full sine per cycle, so t = 0 and t = 1 meet at the same height; t = 0.25 is 3 units
    // lower.
    const double bob = m_t >= 0 ? 3 * std::sin(2 * std::numbers::pi * m_t) : 0;
    QLinearGradient gradient(c - QPointF(52, 52), c + QPointF(52, 52));
    gradient.setColorAt(0, QColor(0xCD, 0xBE, 0xFF));
    gradient.setColorAt(0.5, QColor(0x8B, 0x6B, 0xFF));
    gradient.setColorAt(1, QColor(0x5B, 0x3B, 0xE8));
    drawStar(painter, QPointF(c.x(), 52 + bob), gradient, 96);
}

DonutChart::DonutChart(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    setAntialiasing(true);
}

void DonutChart::setShares(const QList<double> &shares)
{
    if (shares == m_shares)
        return;
    m_shares = shares;
    emit changed();
    update();
}

void DonutChart::setColors(const QVariantList &colors)
{
    if (colors == m_colors)
        return;
    m_colors = colors;
    emit changed();
    update();
}

void DonutChart::setTrackColor(const QColor &color)
{
    if (color == m_track)
        return;
    m_track = color;
    emit changed();
    update();
}

void DonutChart::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const double w = std::min(width(), height());
    // The stroke is 45% of the radius. A pen is centred on its path, so the rectangle is inset by
    // half of it: w = 100 gives a stroke of 22.5 and an inset of 11.25.
    const double stroke = 0.45 * w / 2;
    const QRectF ring(stroke / 2, stroke / 2, w - stroke, w - stroke);
    // QPainter counts sixteenths of a degree, anticlockwise from three o'clock.
    double start = 90.0;
    for (qsizetype i = 0; i < m_shares.size(); ++i) {
        // Shares are percentages: 25 becomes 90 degrees. The sweep is negated when drawn because
        // clockwise is negative for QPainter.
        const double sweep = m_shares[i] / 100.0 * 360.0;
        painter->setPen(
            QPen(i < m_colors.size() ? m_colors[i].value<QColor>() : m_track, stroke, Qt::SolidLine, Qt::FlatCap));
        painter->drawArc(ring, int(start * 16), int(-sweep * 16));
        start -= sweep;
    }
    // The remainder comes in radians and is turned back into degrees below. Shares of 75 in all
    // leave pi / 2, a 90 degree arc; shares of 100 or more leave none.
    const double rest = SettingsFormat::donutRemainder(m_shares);
    if (rest > 0) {
        painter->setPen(QPen(m_track, stroke, Qt::SolidLine, Qt::FlatCap));
        painter->drawArc(ring, int(start * 16), int(-rest / (2 * std::numbers::pi) * 360.0 * 16));
    }
}

} // namespace settings
