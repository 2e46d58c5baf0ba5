/*
 * Adds finger moves into a clamped offset and turns the release into a close request or a return
 * to zero.
 */
#include "features/mobilechat/MobileSheetDrag.h"

#include <algorithm>

namespace mobilechat {

void MobileSheetDrag::update(double dy)
{
    const double next = std::clamp(m_offset + dy, 0.0, kMaxOffset);
    // The first move signals even at an unchanged offset, because dragging still has to turn true.
    if (next == m_offset && m_dragging)
        return;
    m_offset = next;
    m_dragging = true;
    emit changed();
}

bool MobileSheetDrag::end(double velocity)
{
    if (m_offset > kCloseOffset || velocity > kCloseSpeed) {
        rest();
        emit closeRequested();
        return true;
    }
    cancel();
    return false;
}

void MobileSheetDrag::cancel()
{
    if (m_dragging || m_offset != 0)
        rest();
}

void MobileSheetDrag::rest()
{
    m_dragging = false;
    m_offset = 0;
    emit changed();
}

} // namespace mobilechat
