/*
 * Decides whether a pointer's movement is a horizontal drag, from a press through moves to a
 * release or cancel. A press in a system gesture zone or outside the edge strip is not tracked,
 * and later moves are then ignored. Otherwise the travel adds up until it passes the slop, after
 * which moves count as updates.
 */
#include "widgets/HorizontalDragRecognizer.h"

#include <algorithm>
#include <cmath>

namespace widgets {

BackGestureInsets systemBackGestureInsets(const QMarginsF &systemGestures, double bottomSafePadding)
{
    return {std::max(systemGestures.left(), 32.0), systemGestures.top(), std::max(systemGestures.right(), 32.0),
        std::max(systemGestures.bottom(), bottomSafePadding)};
}

bool inSystemBackGestureZoneFor(QPointF position, QSizeF window, const BackGestureInsets &insets)
{
    if (window.width() <= 0 || window.height() <= 0)
        return false;
    if (position.x() < insets.left || position.x() > window.width() - insets.right)
        return true;
    // The limits themselves are outside the zones: in a window 400 wide with a right inset of 32,
    // 368 is free and 369 is not. The top inset is not consulted.
    return insets.bottom > 0 && position.y() > window.height() - insets.bottom;
}

void HorizontalDragRecognizer::configure(BackGestureInsets insets, QSizeF window, std::optional<double> edgeWidth,
    std::optional<Direction> direction, std::optional<double> touchSlop)
{
    m_insets = insets;
    m_window = window;
    m_edgeWidth = edgeWidth;
    // An edge strip lies on the left, so without an explicit direction it implies drags to the
    // right.
    m_direction = direction ? *direction : (edgeWidth ? Direction::Right : Direction::Any);
    m_touchSlop = touchSlop;
}

HorizontalDragRecognizer::Outcome HorizontalDragRecognizer::press(QPointF position, Pointer pointer)
{
    m_tracking = false;
    if (inSystemBackGestureZoneFor(position, m_window, m_insets))
        return Outcome::Ignored;
    // The strip starts where the system's zone ends: with a left inset of 32 and a width of 20,
    // presses from 32 to just under 52 are tracked.
    if (m_edgeWidth && position.x() >= m_insets.left + *m_edgeWidth)
        return Outcome::Ignored;
    m_pointer = pointer;
    m_accepted = false;
    m_travel = 0;
    m_tracking = true;
    return Outcome::Tracking;
}

bool HorizontalDragRecognizer::wrongSide(double travel) const
{
    switch (m_direction) {
    case Direction::Left:
        return travel > 0;
    case Direction::Right:
        return travel < 0;
    case Direction::Any:
        return false;
    }
    return false;
}

double HorizontalDragRecognizer::slop() const
{
    if (m_pointer == Pointer::Mouse)
        return 1;
    return m_touchSlop.value_or(kDefaultTouchSlop);
}

HorizontalDragRecognizer::Outcome HorizontalDragRecognizer::move(double dx)
{
    if (!m_tracking)
        return Outcome::Ignored;
    if (m_direction != Direction::Any && dx != 0) {
        // The sum is tested before it is stored, so a dropped delta leaves the travel where it
        // was.
        const double projected = m_travel + dx;
        if (wrongSide(projected)) {
            if (m_accepted)
                return Outcome::Dropped;
            if (std::abs(projected) >= slop()) {
                m_tracking = false; // lost to competing recognisers
                m_accepted = false;
                return Outcome::GaveUp;
            }
            return Outcome::Dropped;
        }
    }
    m_travel += dx;
    if (m_accepted)
        return Outcome::Updated;
    // Acceptance needs more than the slop, giving up just reaches it: for a slop of 18 to the
    // right, 18 still tracks, 19 is accepted and -18 gives up.
    if (std::abs(m_travel) > slop() && !wrongSide(m_travel)) {
        m_accepted = true;
        return Outcome::Accepted;
    }
    return Outcome::Tracking;
}

bool HorizontalDragRecognizer::release()
{
    const bool was = m_tracking && m_accepted;
    m_tracking = false;
    m_accepted = false;
    return was;
}

void HorizontalDragRecognizer::cancel()
{
    // Unlike release, this reports nothing about an accepted drag.
    m_tracking = false;
    m_accepted = false;
}

} // namespace widgets
