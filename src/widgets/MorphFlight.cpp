/*
 * Animates a rectangle along a damped spring solved in closed form. The spring's settling time
 * sets the animation's duration, and a custom easing curve turns elapsed time into the spring
 * value. Each tick stores that value clamped, and the rectangle is interpolated from it on demand.
 */
#include "widgets/MorphFlight.h"

#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

double omega0()
{
    return std::sqrt(SpringCurve::kStiffness / SpringCurve::kMass);
}

double zeta()
{
    return SpringCurve::kDamping / (2.0 * std::sqrt(SpringCurve::kStiffness * SpringCurve::kMass));
}

// Needs damping below 2 * sqrt(stiffness * mass), here 24 against about 27.6; at or beyond that
// the root is zero or not a number and the formulas below break down.
double omegaD()
{
    return omega0() * std::sqrt(1.0 - zeta() * zeta());
}

double springEasing(qreal progress)
{
    // The easing gets the elapsed share of the duration, so it is scaled back to seconds.
    return SpringCurve::value(progress * SpringCurve::settleSeconds());
}

} // namespace

double SpringCurve::value(double t)
{
    const double decay = std::exp(-zeta() * omega0() * t);
    return 1.0 - decay * (std::cos(omegaD() * t) + zeta() * omega0() / omegaD() * std::sin(omegaD() * t));
}

double SpringCurve::velocity(double t)
{
    return std::exp(-zeta() * omega0() * t) * omega0() * omega0() / omegaD() * std::sin(omegaD() * t);
}

double SpringCurve::settleSeconds()
{
    static const double settle = [] {
        for (int ms = 1; ms < 10000; ++ms) {
            const double t = ms / 1000.0;
            // Both tests are needed: the value crosses 1 while still moving, and the velocity is
            // zero at the top of the overshoot.
            if (std::abs(value(t) - 1.0) < 1e-3 && std::abs(velocity(t)) < 1e-3)
                return t;
        }
        return 10.0;
    }();
    return settle;
}

MorphFlight::MorphFlight(QObject *parent)
    : QObject(parent)
{
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setDuration(int(std::ceil(SpringCurve::settleSeconds() * 1000)));
    QEasingCurve curve;
    curve.setCustomType(&springEasing);
    m_animation.setEasingCurve(curve);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = std::clamp(value.toDouble(), 0.0, 1.0);
        emit progressChanged();
    });
    connect(&m_animation, &QVariantAnimation::stateChanged, this, &MorphFlight::runningChanged);
    connect(&m_animation, &QVariantAnimation::finished, this, &MorphFlight::finished);
}

void MorphFlight::setFrom(const QRectF &rect)
{
    if (m_from == rect)
        return;
    m_from = rect;
    emit fromChanged();
}

void MorphFlight::setTo(const QRectF &rect)
{
    if (m_to == rect)
        return;
    m_to = rect;
    emit toChanged();
}

void MorphFlight::setReduceMotion(bool on)
{
    if (m_reduceMotion == on)
        return;
    m_reduceMotion = on;
    emit reduceMotionChanged();
}

QRectF MorphFlight::rect() const
{
    const double t = m_progress;
    return QRectF(m_from.x() + (m_to.x() - m_from.x()) * t, m_from.y() + (m_to.y() - m_from.y()) * t,
        m_from.width() + (m_to.width() - m_from.width()) * t, m_from.height() + (m_to.height() - m_from.height()) * t);
}

void MorphFlight::start()
{
    // Stopping early does not raise the animation's own finished signal, so a restart doesn't
    // report the interrupted flight as ended.
    m_animation.stop();
    if (m_reduceMotion || m_from == m_to) {
        emit finished(); // nothing to fly
        return;
    }
    // Puts rect back at the start rectangle before the first tick.
    m_progress = 0;
    emit progressChanged();
    m_animation.start();
}

void MorphFlight::stop()
{
    if (running()) {
        m_animation.stop();
        // Emitted by hand because the animation signals finished only on reaching its end.
        emit finished();
    }
}

} // namespace widgets
