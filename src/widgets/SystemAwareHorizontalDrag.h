#pragma once

#include "widgets/HorizontalDragRecognizer.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QtQmlIntegration>

class QSinglePointEvent;

namespace widgets {

// A horizontal drag area that ignores drags starting in the system's back-gesture zones, can be limited to
// drags starting near the left edge (edgeWidth) and to one direction. A drag it gives up is left to what lies
// beneath. Content placed inside it keeps its taps: the area only watches presses its children take and takes
// the pointer over once the movement is its drag.
class SystemAwareHorizontalDrag : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double edgeWidth READ edgeWidth WRITE setEdgeWidth NOTIFY configChanged)
    Q_PROPERTY(Direction direction READ direction WRITE setDirection NOTIFY configChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
    // Off: the content inside still works, only the drag is not recognised.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY configChanged)
public:
    // Default: rightwards when an edge width is given, else both ways.
    enum class Direction { Default, Any, Left, Right };
    Q_ENUM(Direction)

    explicit SystemAwareHorizontalDrag(QQuickItem *parent = nullptr);

    double edgeWidth() const { return m_edgeWidth; }
    void setEdgeWidth(double width);
    Direction direction() const { return m_direction; }
    void setDirection(Direction direction);
    bool dragging() const { return m_recognizer.accepted(); }
    bool active() const { return m_active; }
    void setActive(bool active);

signals:
    void configChanged();
    void draggingChanged();
    void started(double windowX);
    void updated(double windowX, double dx);
    void ended(double velocity);
    void cancelled();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;

private:
    bool begin(QSinglePointEvent *event);
    HorizontalDragRecognizer::Outcome step(QSinglePointEvent *event);

    HorizontalDragRecognizer m_recognizer;
    bool m_active = true;
    double m_edgeWidth = -1; // none
    Direction m_direction = Direction::Default;
    double m_lastX = 0;
    double m_velocity = 0;
    QElapsedTimer m_clock;
};

} // namespace widgets
