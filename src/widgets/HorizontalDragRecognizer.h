#pragma once

#include <QMarginsF>
#include <QPointF>
#include <QSizeF>
#include <optional>

namespace widgets {

// Left, top, right and bottom distances inwards from the window edges where the system's back gestures live.
struct BackGestureInsets
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const BackGestureInsets &) const = default;
};

// The zones from the system's gesture insets and the bottom safe padding; the side zones are at least 32 wide.
BackGestureInsets systemBackGestureInsets(const QMarginsF &systemGestures, double bottomSafePadding);
// Whether a window position lies in a back-gesture zone (never in a window without area).
bool inSystemBackGestureZoneFor(QPointF position, QSizeF window, const BackGestureInsets &insets);

// A horizontal drag detector that stays out of the system's gesture zones, can be limited to drags that
// start near the left edge, and can be limited to one direction. Fed with window positions.
class HorizontalDragRecognizer
{
public:
    enum class Direction { Any, Left, Right };
    enum class Pointer { Mouse, Touch };
    enum class Outcome { Ignored, Tracking, Dropped, GaveUp, Accepted, Updated };

    static constexpr double kDefaultTouchSlop = 18;

    void configure(BackGestureInsets insets, QSizeF window, std::optional<double> edgeWidth,
        std::optional<Direction> direction, std::optional<double> touchSlop = std::nullopt);

    Outcome press(QPointF position, Pointer pointer);
    // A move by a horizontal delta; Updated carries the delta to the update callback.
    Outcome move(double dx);
    // True when the drag had been accepted (the end callback runs).
    bool release();
    void cancel();

    bool tracking() const { return m_tracking; }
    bool accepted() const { return m_accepted; }
    double travel() const { return m_travel; }
    Direction direction() const { return m_direction; }

private:
    bool wrongSide(double travel) const;
    double slop() const;

    BackGestureInsets m_insets;
    QSizeF m_window;
    std::optional<double> m_edgeWidth;
    Direction m_direction = Direction::Any;
    std::optional<double> m_touchSlop;
    Pointer m_pointer = Pointer::Mouse;
    bool m_tracking = false;
    bool m_accepted = false;
    double m_travel = 0;
};

} // namespace widgets
