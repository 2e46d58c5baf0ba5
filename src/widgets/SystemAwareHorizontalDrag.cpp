/*
 * Feeds left-button events into a HorizontalDragRecognizer and turns its outcomes into signals. A
 * press enters through begin(), either from the item's own handler or from the child filter; moves
 * go through step(), which works out distance and speed, and a release or a lost grab finishes the
 * drag. The position, speed and clock members are reset by each press the recognizer takes and
 * describe that pointer alone.
 */
#include "widgets/SystemAwareHorizontalDrag.h"

#include "widgets/ChildDragFilter.h"

#include <QQuickWindow>

namespace widgets {

SystemAwareHorizontalDrag::SystemAwareHorizontalDrag(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    // Without this Qt would not call childMouseEventFilter(), and a press on the content inside
    // could not become a drag.
    setFiltersChildMouseEvents(true);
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

void SystemAwareHorizontalDrag::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    if (!active)
        m_recognizer.cancel();
    emit configChanged();
}

bool SystemAwareHorizontalDrag::begin(QSinglePointEvent *event)
{
    if (!m_active || event->button() != Qt::LeftButton)
        return false;
    // Insets and window size are read afresh for every pointer; the desktop reports no system gestures.
    const QSizeF window = this->window() ? QSizeF(this->window()->size()) : QSizeF();
    // Stays empty for Direction::Default, so the recognizer is handed no direction at all; a
    // negative edge width is passed as no value in the same way.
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
    if (m_recognizer.press(event->scenePosition(), pointer) == HorizontalDragRecognizer::Outcome::Ignored)
        return false;
    m_lastX = event->scenePosition().x();
    m_velocity = 0;
    m_clock.start();
    return true;
}

HorizontalDragRecognizer::Outcome SystemAwareHorizontalDrag::step(QSinglePointEvent *event)
{
    const double x = event->scenePosition().x();
    const double dx = x - m_lastX;
    m_lastX = x;
    const qint64 ms = m_clock.restart();
    // Pixels per second over this step alone: 6 px in 8 ms gives 750. Moves within the same
    // millisecond keep the earlier speed, as the division needs a non-zero time.
    if (ms > 0)
        m_velocity = dx * 1000.0 / double(ms);
    const auto outcome = m_recognizer.move(dx);
    if (outcome == HorizontalDragRecognizer::Outcome::Accepted) {
        emit draggingChanged();
        emit started(x);
        // The move that starts the drag also reports its own distance, so a listener adding up dx
        // does not lose this step.
        emit updated(x, dx);
    } else if (outcome == HorizontalDragRecognizer::Outcome::Updated) {
        emit updated(x, dx);
    }
    return outcome;
}

void SystemAwareHorizontalDrag::mousePressEvent(QMouseEvent *event)
{
    if (begin(event))
        event->accept();
    else
        event->ignore();
}

void SystemAwareHorizontalDrag::mouseMoveEvent(QMouseEvent *event)
{
    if (step(event) == HorizontalDragRecognizer::Outcome::GaveUp) {
        ungrabMouse();
        event->ignore();
    }
}

// step() emits its signals from here too; only its Accepted outcome gives the filter true.
bool SystemAwareHorizontalDrag::childMouseEventFilter(QQuickItem *, QEvent *event)
{
    // A child took the press (a button, a row): it keeps it until the movement turns into this drag.
    return filterChildDrag(
        *this, m_recognizer, event, [this](QSinglePointEvent *press) { begin(press); },
        [this](QSinglePointEvent *move) { return step(move) == HorizontalDragRecognizer::Outcome::Accepted; });
}

void SystemAwareHorizontalDrag::mouseReleaseEvent(QMouseEvent *)
{
    setKeepMouseGrab(false);
    if (m_recognizer.release()) {
        emit draggingChanged();
        emit ended(m_velocity);
    }
}

void SystemAwareHorizontalDrag::mouseUngrabEvent()
{
    setKeepMouseGrab(false);
    // Read before cancel() ends the drag; a press that had not become one finishes without a
    // signal.
    const bool was = m_recognizer.accepted();
    m_recognizer.cancel();
    if (was) {
        emit draggingChanged();
        emit cancelled();
    }
}

} // namespace widgets
