/*
 * Draws an open arc of fixed length whose start follows the progress; a setter given a new value
 * counts a request, schedules a repaint and then signals.
 */
#include "SpinArc.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace widgets {

SpinArc::SpinArc(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    setAntialiasing(true);
}

void SpinArc::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    ++m_requests;
    update();
    emit progressChanged();
}

void SpinArc::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    ++m_requests;
    update();
    emit colorChanged();
}

double SpinArc::startAngle(double progress)
{
    constexpr double turn = 2 * std::numbers::pi;
    double a = std::fmod(progress * turn, turn);
    if (a < 0)
        a += turn;
    // A tiny negative progress folds to just under a full turn; taking that as 0 gives the same
    // arc as progress 0.
    if (turn - a < 1e-9)
        a = 0;
    return a;
}

void SpinArc::paint(QPainter *painter)
{
    const QRectF box = QRectF(0, 0, width(), height()).adjusted(2, 2, -2, -2);
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, kStroke);
    pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    // Qt measures angles counter-clockwise in 1/16 degree; the arc turns clockwise on screen.
    const double toSixteenths = 180.0 / std::numbers::pi * 16.0;
    // Negative angles turn clockwise: progress 0.25 starts at -90 degrees, passed as -1440, the
    // bottom of the box.
    painter->drawArc(
        box, int(std::lround(-startAngle(m_progress) * toSixteenths)), int(std::lround(-kSweep * toSixteenths)));
}

} // namespace widgets
