#pragma once

#include "widgets/HorizontalDragRecognizer.h"

#include <QMouseEvent>
#include <QQuickItem>

namespace widgets {

// The child filter of a drag area laid over controls: a press stays with the control under it while the
// recognizer watches; once `moved` says the movement is the drag, the area takes the pointer (kept until the
// release) and the control is told it lost it.
template <class Pressed, class Moved>
bool filterChildDrag(
    QQuickItem &area, HorizontalDragRecognizer &recognizer, QEvent *event, Pressed pressed, Moved moved)
{
    // Qt hands filters its own single-point event class, not always a QMouseEvent: only that base is safe.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        pressed(static_cast<QSinglePointEvent *>(event));
        return false;
    case QEvent::MouseMove:
        if (!recognizer.tracking() || recognizer.accepted() || !moved(static_cast<QSinglePointEvent *>(event)))
            return false;
        area.grabMouse();
        area.setKeepMouseGrab(true);
        return true;
    case QEvent::MouseButtonRelease:
        if (!recognizer.accepted())
            recognizer.cancel();
        return false;
    default:
        return false;
    }
}

} // namespace widgets
