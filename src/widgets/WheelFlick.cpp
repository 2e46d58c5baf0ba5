#include "widgets/WheelFlick.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

// Notches closer than this go further each, up to kMaxBoost times a slow notch.
constexpr double kFastNotchMs = 36.0;
constexpr double kMaxBoost = 2.5;
// A notch this long after the last starts a new spin from where the list is.
constexpr qint64 kSpinGapMs = 400;
// Pixels of a text line, as Qt's own wheel takes it.
constexpr double kLinePixels = 24.0;

} // namespace

WheelFlick::WheelFlick(QObject *parent)
    : QObject(parent)
{ }

void WheelFlick::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    if (m_target)
        m_target->removeEventFilter(this);
    m_target = target;
    if (m_target)
        m_target->installEventFilter(this);
    m_spinning = false;
    emit targetChanged();
}

double WheelFlick::notchDistance(double lineStep, qint64 intervalMs)
{
    const double boost = intervalMs > 0 ? std::clamp(kFastNotchMs / double(intervalMs), 1.0, kMaxBoost) : 1.0;
    return lineStep * boost;
}

bool WheelFlick::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target && event->type() == QEvent::Wheel)
        return wheel(static_cast<QWheelEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool WheelFlick::wheel(QWheelEvent *event)
{
    // The list's own road for what is not a vertical mouse notch: a touchpad's pixels, a sideways wheel.
    const bool notch = event->pixelDelta().isNull() || event->phase() == Qt::NoScrollPhase
        || event->source() == Qt::MouseEventNotSynthesized;
    const int delta = event->angleDelta().y();
    if (!notch || delta == 0 || !m_target->property("interactive").toBool())
        return false;
    const auto num = [this](const char *name) { return m_target->property(name).toDouble(); };
    const double y = num("contentY");
    const double minY = num("originY") - num("topMargin");
    const double maxY = std::max(minY, num("originY") + num("contentHeight") + num("bottomMargin") - num("height"));
    const quint64 stamp = event->timestamp();
    const qint64 interval = m_spinning && stamp > m_lastStamp ? qint64(stamp - m_lastStamp) : 0;
    const bool moving = m_target->property("moving").toBool();
    // A new spin, or one turned the other way, starts from where the list is.
    if (!moving || interval > kSpinGapMs || !m_spinning || (delta > 0) != (m_restY < y))
        m_restY = y;
    const double lineStep = QGuiApplication::styleHints()->wheelScrollLines() * kLinePixels;
    m_restY -= double(delta) / 120.0 * notchDistance(lineStep, m_spinning ? interval : 0);
    m_restY = std::clamp(m_restY, minY, maxY);
    m_lastStamp = stamp;
    m_spinning = true;
    const double distance = m_restY - y;
    event->accept();
    if (std::abs(distance) < 1.0)
        return true;
    // A flick from here comes to rest at distance v² / 2a, with the list's own deceleration.
    const double deceleration = std::max(1.0, num("flickDeceleration"));
    const double needed = std::sqrt(2.0 * deceleration * std::abs(distance));
    // Past the list's fastest flick the cap would end it short of where the wheel said: the cap is lifted for
    // this flick alone (the flick reads it as it starts), a drag's flick keeps it.
    const QVariant maxVelocity = m_target->property("maximumFlickVelocity");
    const bool lift = needed > maxVelocity.toDouble();
    if (lift)
        m_target->setProperty("maximumFlickVelocity", needed + 1.0);
    QMetaObject::invokeMethod(m_target, "flick", Q_ARG(qreal, 0.0), Q_ARG(qreal, distance > 0 ? -needed : needed));
    if (lift)
        m_target->setProperty("maximumFlickVelocity", maxVelocity);
    return true;
}

} // namespace widgets
