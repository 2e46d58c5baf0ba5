#pragma once

#include "widgets/HorizontalDragRecognizer.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QtQmlIntegration>

class QSinglePointEvent;

namespace mobilechat {

// Swipe to reply around one message row. It watches the presses its row's own controls take and takes the
// pointer over only once a drag goes left past the slop, so taps and vertical scrolling still reach the row
// and the list. The row follows the drag to at most 72 pixels; released at 52 or more it replies, anything
// less (or a cancelled drag) springs back without a reply.
class MobileSwipeReply : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double offset READ offset NOTIFY offsetChanged)
    Q_PROPERTY(bool armed READ armed NOTIFY offsetChanged)
    // 0..1 towards the reply threshold: the badge's scale and opacity.
    Q_PROPERTY(double progress READ progress NOTIFY offsetChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
public:
    explicit MobileSwipeReply(QQuickItem *parent = nullptr);

    double offset() const { return m_offset; }
    bool armed() const;
    double progress() const;
    bool dragging() const { return m_recognizer.accepted(); }

    // The drag's steps, also for callers that recognise the drag themselves.
    Q_INVOKABLE void move(double dx);
    // Ends the drag; true (and `replied`) when it was far enough.
    Q_INVOKABLE bool release();
    Q_INVOKABLE void cancel();

signals:
    void offsetChanged();
    void draggingChanged();
    void replied();
    void armedNow(); // crossed the threshold: a haptic tick

protected:
    bool childMouseEventFilter(QQuickItem *item, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    bool press(QSinglePointEvent *event);
    // Feeds a move; true once the drag is this item's.
    bool moveTo(double sceneX);
    void setOffset(double offset);

    widgets::HorizontalDragRecognizer m_recognizer;
    double m_lastX = 0;
    double m_offset = 0;
};

} // namespace mobilechat
