#include "WavyUnderline.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

#include <cmath>
#include <numbers>

namespace auth {

WavyUnderline::WavyUnderline(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void WavyUnderline::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    emit runningChanged();
    updateTicking();
}

double WavyUnderline::progressAt(qint64 ms)
{
    const qint64 at = ((ms % (2 * kHalfCycleMs)) + 2 * kHalfCycleMs) % (2 * kHalfCycleMs);
    return at <= kHalfCycleMs ? double(at) / kHalfCycleMs : double(2 * kHalfCycleMs - at) / kHalfCycleMs;
}

void WavyUnderline::step()
{
    m_movedMs += MotionBeat::kIntervalMs;
    setProgress(progressAt(m_movedMs));
}

void WavyUnderline::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickPaintedItem::itemChange(change, data);
    if (change == ItemSceneChange) {
        for (const QMetaObject::Connection &link : std::as_const(m_windowLinks))
            disconnect(link);
        m_windowLinks.clear();
        m_window = data.window;
        if (m_window) {
            m_windowLinks = {connect(m_window, &QWindow::visibilityChanged, this, &WavyUnderline::updateTicking),
                connect(m_window, &QWindow::activeChanged, this, &WavyUnderline::updateTicking)};
        }
    }
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateTicking();
}

void WavyUnderline::updateTicking()
{
    const bool shown = m_window && m_window->isActive() && m_window->visibility() != QWindow::Hidden
        && m_window->visibility() != QWindow::Minimized;
    const bool tick = m_running && isVisible() && shown;
    if (tick == m_ticking)
        return;
    m_ticking = tick;
    if (tick) {
        m_beat = MotionBeat::of(this);
        m_beat->join(this, [this] { step(); });
    } else if (m_beat) {
        m_beat->leave(this);
    }
    emit tickingChanged();
}

void WavyUnderline::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
    emit progressChanged();
}

void WavyUnderline::setTextWidth(double w)
{
    if (w == m_w)
        return;
    m_w = w;
    update();
    emit geometryInputChanged();
}

void WavyUnderline::setTextHeight(double h)
{
    if (h == m_h)
        return;
    m_h = h;
    update();
    emit geometryInputChanged();
}

double WavyUnderline::easeInOut(double t)
{
    // The cubic ease-in-out of the animation curves.
    t = std::clamp(t, 0.0, 1.0);
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

QList<QPointF> WavyUnderline::wave(double w, double h, double progress)
{
    QList<QPointF> points;
    if (w <= 0)
        return points;
    const double limit = (0.85 * easeInOut(progress) + 0.15) * w;
    for (double x = 0; x <= limit; x += 1)
        points.append({x, h + 4 + 3.5 * std::sin(1.8 * std::numbers::pi * x / w + std::numbers::pi * progress)});
    return points;
}

void WavyUnderline::paint(QPainter *painter)
{
    const QList<QPointF> points = wave(m_w, m_h, m_progress);
    if (points.size() < 2)
        return;
    QPainterPath path(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    QLinearGradient gradient(QPointF(0, m_h - 2), QPointF(m_w, m_h - 2));
    gradient.setColorAt(0, QColor(0x7C, 0x5C, 0xFF));
    gradient.setColorAt(1, QColor(0x9B, 0x7D, 0xFF));
    QPen pen(QBrush(gradient), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->drawPath(path);
}

} // namespace auth
