/*
 * Follows one press at a time through press, move, release and tap, and keeps the id of the single
 * open row. Opening a row replaces that id, so the previous row no longer counts as open. Offsets
 * stay with the caller, which passes the current one in and gets the next one back.
 */
#include "features/mobile/MobileChatRowSwipe.h"

#include "features/mobile/MobileChatRowRules.h"

#include <algorithm>

namespace mobile {

void MobileChatRowSwipe::open(const QString &rowId)
{
    if (m_openId == rowId)
        return;
    m_openId = rowId;
    emit openIdChanged();
}

void MobileChatRowSwipe::closeAll()
{
    if (m_openId.isEmpty())
        return;
    m_openId.clear();
    emit openIdChanged();
}

void MobileChatRowSwipe::closeIfOpen(const QString &rowId)
{
    if (!rowId.isEmpty() && m_openId == rowId)
        closeAll();
}

void MobileChatRowSwipe::setDragging(bool on)
{
    if (m_dragging == on)
        return;
    m_dragging = on;
    emit draggingChanged();
}

void MobileChatRowSwipe::press(const QString &rowId, double x)
{
    if (!m_clock.isValid())
        m_clock.start();
    m_pressedId = rowId;
    m_startX = m_lastX = x;
    m_velocity = 0;
    m_lastMs = m_clock.elapsed();
    // Unlike m_dragging, this stays set after release, so the tap that may follow a drag is still
    // recognised; only the next press clears it.
    m_dragged = false;
    setDragging(false);
}

double MobileChatRowSwipe::move(double x, double offset)
{
    return moveAt(x, offset, m_clock.isValid() ? m_clock.elapsed() : 0);
}

double MobileChatRowSwipe::moveAt(double x, double offset, qint64 ms)
{
    // A drag that starts to the right is never taken: an open row is not dragged shut.
    if (!m_dragging && m_startX - x > kSlop) {
        m_dragged = true;
        setDragging(true);
    }
    if (!m_dragging)
        return offset;
    // m_lastX stays at the press point until the drag is taken, so the first step covers the whole
    // distance since the press.
    const double dx = x - m_lastX;
    // Events within the same millisecond keep the former velocity, which avoids dividing by zero.
    // A step of -5 in 10 ms gives -500 px/s, enough for a fling.
    if (ms > m_lastMs)
        m_velocity = dx * 1000.0 / double(ms - m_lastMs);
    m_lastMs = ms;
    m_lastX = x;
    return MobileChatRowRules::dragTo(offset, dx);
}

double MobileChatRowSwipe::release(double offset)
{
    if (!m_dragging)
        return offset;
    setDragging(false);
    const bool stayOpen = MobileChatRowRules::endsOpen(offset, m_velocity);
    if (stayOpen)
        open(m_pressedId);
    else
        closeIfOpen(m_pressedId);
    // Returns the resting offset for the row to settle at, either fully open or shut.
    return stayOpen ? MobileChatRowRules::kOpen : 0;
}

QString MobileChatRowSwipe::tap(const QString &rowId, double offset)
{
    if (m_dragged)
        return {};
    // A tap on an uncovered row only closes it; the chat opens on a tap at offset 0.
    if (offset != 0) {
        closeIfOpen(rowId);
        return QStringLiteral("close");
    }
    return QStringLiteral("open");
}

} // namespace mobile
