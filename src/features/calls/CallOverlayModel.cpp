/*
 * Stores the overlay's raw size, position and window size and works out the drawn panel from them
 * on each read. Window setters leave the stored size and position alone, so a panel squeezed by a
 * small window gets both back when the window grows. Moving and resizing start from the drawn
 * rectangle and store their result. The sheet's offset is separate state that releaseSheet ends.
 */
#include "features/calls/CallOverlayModel.h"

#include <algorithm>

namespace calls {

double CallOverlayModel::bound(double v, double lo, double hi)
{
    return std::max(lo, std::min(hi, v));
}

QRectF CallOverlayModel::panelFor(double w, double h, QSizeF stored, std::optional<QPointF> position)
{
    // With a stored width of 960, a 1000 wide window gives 960; a 400 wide one gives max(480, 376)
    // = 480, and x becomes 0.
    const double pw = bound(stored.width(), kMinWidth, w - kMargin);
    const double ph = bound(stored.height(), kMinHeight, h - kMargin);
    const QPointF at = position.value_or(QPointF((w - pw) / 2, (h - ph) / 2));
    return {bound(at.x(), 0, w - pw), bound(at.y(), 0, h - ph), pw, ph};
}

void CallOverlayModel::setWindowWidth(double w)
{
    if (w == m_w)
        return;
    m_w = w;
    emit geometryChanged();
}

void CallOverlayModel::setWindowHeight(double h)
{
    if (h == m_h)
        return;
    m_h = h;
    emit geometryChanged();
}

void CallOverlayModel::moveBy(double dx, double dy)
{
    // From where the panel is drawn, so a drag never starts with a jump back inside.
    m_position = panel().topLeft() + QPointF(dx, dy);
    emit geometryChanged();
}

void CallOverlayModel::resizeBy(double dx, double dy)
{
    const QRectF now = panel();
    // Pinned first: a panel still centred would otherwise shift its left edge as it grows.
    m_position = now.topLeft();
    m_size = QSizeF(bound(now.width() + dx, kMinWidth, m_w), bound(now.height() + dy, kMinHeight, m_h));
    emit geometryChanged();
}

void CallOverlayModel::dragSheet(double dy)
{
    m_offset = bound(m_offset + dy, 0, m_h);
    emit geometryChanged();
}

bool CallOverlayModel::releaseSheet(double velocity)
{
    // Decided before the reset below wipes the drag distance.
    const bool minimise = m_offset > kMinimiseDrag || velocity > kMinimiseFling;
    m_offset = 0;
    emit geometryChanged();
    if (minimise)
        emit minimiseRequested();
    return minimise;
}

} // namespace calls
