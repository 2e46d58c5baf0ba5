/*
 * Turns a leftward drag over a message row into an offset, and a far enough release into a reply.
 * Presses arrive either through the child filter or directly, and both feed the same recognizer
 * through press() and moveTo(). Until the recognizer accepts, the offset stays put; afterwards
 * each move goes through SwipeRule. Release and a lost grab both bring the offset back to zero,
 * but only release can reply.
 */
#include "features/mobilechat/MobileSwipeReply.h"

#include "features/mobilechat/MobileChatRules.h"
#include "widgets/ChildDragFilter.h"

#include <QQuickWindow>

#include <algorithm>

namespace mobilechat {

MobileSwipeReply::MobileSwipeReply(QQuickItem *parent)
    : QQuickItem(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
    setFiltersChildMouseEvents(true);
}

bool MobileSwipeReply::armed() const
{
    return SwipeRule::armed(m_offset);
}

double MobileSwipeReply::progress() const
{
    // Offsets to the left are negative, hence the sign: with the threshold at 52, an offset of -26
    // gives 0.5, and anything past it stays at 1.
    return std::clamp(-m_offset / SwipeRule::kArm, 0.0, 1.0);
}

void MobileSwipeReply::setOffset(double offset)
{
    if (offset == m_offset)
        return;
    // Compared with the state after the change so that armedNow fires on crossing the threshold,
    // not on each further move beyond it.
    const bool was = armed();
    m_offset = offset;
    emit offsetChanged();
    if (!was && armed())
        emit armedNow();
}

void MobileSwipeReply::move(double dx)
{
    setOffset(SwipeRule::offset(m_offset, dx));
}

bool MobileSwipeReply::release()
{
    // Read before the reset, which disarms the row.
    const bool reply = armed();
    setOffset(0);
    if (reply)
        emit replied();
    return reply;
}

void MobileSwipeReply::cancel()
{
    setOffset(0);
}

bool MobileSwipeReply::press(QSinglePointEvent *event)
{
    const QSizeF window = this->window() ? QSizeF(this->window()->size()) : QSizeF();
    m_recognizer.configure(widgets::systemBackGestureInsets(QMarginsF(), 0), window, std::nullopt,
        widgets::HorizontalDragRecognizer::Direction::Left);
    const auto pointer = event->device() && event->device()->type() == QInputDevice::DeviceType::TouchScreen
        ? widgets::HorizontalDragRecognizer::Pointer::Touch
        : widgets::HorizontalDragRecognizer::Pointer::Mouse;
    m_lastX = event->scenePosition().x();
    return m_recognizer.press(event->scenePosition(), pointer) != widgets::HorizontalDragRecognizer::Outcome::Ignored;
}

bool MobileSwipeReply::moveTo(double sceneX)
{
    const double dx = sceneX - m_lastX;
    // Updated even while the drag is undecided, so the next delta covers one event only.
    m_lastX = sceneX;
    switch (m_recognizer.move(dx)) {
    case widgets::HorizontalDragRecognizer::Outcome::Accepted:
        emit draggingChanged();
        // The accepting move applies the recognizer's travel instead of this event's delta; later
        // moves add just their own.
        move(m_recognizer.travel());
        return true;
    case widgets::HorizontalDragRecognizer::Outcome::Updated:
        move(dx);
        return true;
    default:
        return false;
    }
}

bool MobileSwipeReply::childMouseEventFilter(QQuickItem *, QEvent *event)
{
    // The row's control keeps its press until the movement is the swipe.
    return widgets::filterChildDrag(
        *this, m_recognizer, event, [this](QSinglePointEvent *press) { this->press(press); },
        [this](QSinglePointEvent *move) { return moveTo(move->scenePosition().x()); });
}

void MobileSwipeReply::mousePressEvent(QMouseEvent *event)
{
    if (!press(event)) {
        event->ignore();
        return;
    }
    event->accept();
}

void MobileSwipeReply::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_recognizer.tracking() && !m_recognizer.accepted()) {
        event->ignore();
        return;
    }
    moveTo(event->scenePosition().x());
}

void MobileSwipeReply::mouseReleaseEvent(QMouseEvent *)
{
    setKeepMouseGrab(false);
    if (m_recognizer.release()) {
        emit draggingChanged();
        release();
    }
}

void MobileSwipeReply::mouseUngrabEvent()
{
    setKeepMouseGrab(false);
    // Taken before the cancel below changes the recognizer, since only an accepted drag has a
    // dragging state and an offset to undo.
    const bool was = m_recognizer.accepted();
    m_recognizer.cancel();
    if (was) {
        emit draggingChanged();
        cancel();
    }
}

} // namespace mobilechat
