#include "widgets/SystemAwareHorizontalDrag.h"

#include <QQuickWindow>

namespace widgets {

SystemAwareHorizontalDrag::SystemAwareHorizontalDrag(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void SystemAwareHorizontalDrag::setEdgeWidth(double width)
{
    if (m_edgeWidth == width)
        return;
    m_edgeWidth = width;
    emit configChanged();
}

void SystemAwareHorizontalDrag::setDirection(Direction direction)
{
    if (m_direction == direction)
        return;
    m_direction = direction;
    emit configChanged();
}

void SystemAwareHorizontalDrag::mousePressEvent(QMouseEvent *event)
{
    // Insets and window size are read afresh for every pointer; the desktop reports no system gestures.
    const QSizeF window = this->window() ? QSizeF(this->window()->size()) : QSizeF();
    std::optional<HorizontalDragRecognizer::Direction> direction;
    if (m_direction == Direction::Any)
        direction = HorizontalDragRecognizer::Direction::Any;
    else if (m_direction == Direction::Left)
        direction = HorizontalDragRecognizer::Direction::Left;
    else if (m_direction == Direction::Right)
        direction = HorizontalDragRecognizer::Direction::Right;
    m_recognizer.configure(systemBackGestureInsets(QMarginsF(), 0), window,
        m_edgeWidth >= 0 ? std::optional(m_edgeWidth) : std::nullopt, direction);
    const auto pointer = event->device() && event->device()->type() == QInputDevice::DeviceType::TouchScreen
        ? HorizontalDragRecognizer::Pointer::Touch
        : HorizontalDragRecognizer::Pointer::Mouse;
    if (m_recognizer.press(event->scenePosition(), pointer) == HorizontalDragRecognizer::Outcome::Ignored) {
        event->ignore();
        return;
    }
    m_lastX = event->scenePosition().x();
    m_velocity = 0;
    m_clock.start();
    event->accept();
}

void SystemAwareHorizontalDrag::mouseMoveEvent(QMouseEvent *event)
{
    const double x = event->scenePosition().x();
    const double dx = x - m_lastX;
    m_lastX = x;
    const qint64 ms = m_clock.restart();
    if (ms > 0)
        m_velocity = dx * 1000.0 / double(ms);
    switch (m_recognizer.move(dx)) {
    case HorizontalDragRecognizer::Outcome::Accepted:
        emit draggingChanged();
        emit started(x);
        emit updated(x, dx);
        break;
    case HorizontalDragRecognizer::Outcome::Updated:
        emit updated(x, dx);
        break;
    case HorizontalDragRecognizer::Outcome::GaveUp:
        ungrabMouse();
        event->ignore();
        break;
    default:
        break;
    }
}

void SystemAwareHorizontalDrag::mouseReleaseEvent(QMouseEvent *)
{
    if (m_recognizer.release()) {
        emit draggingChanged();
        emit ended(m_velocity);
    }
}

void SystemAwareHorizontalDrag::mouseUngrabEvent()
{
    const bool was = m_recognizer.accepted();
    m_recognizer.cancel();
    if (was) {
        emit draggingChanged();
        emit cancelled();
    }
}

} // namespace widgets
