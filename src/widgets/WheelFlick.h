#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QWheelEvent;

namespace widgets {

// A mouse wheel's notches move a list (a Flickable) as far as the wheel was turned, whatever the window's frame
// rate. Qt's own handling starts a new flick from where the list is at each notch: in a window that draws
// slowly (the software renderer) the notches of a fast spin arrive between two frames, the list has not moved
// meanwhile, and a spin went about a fifth less far. Here each notch adds its distance to where the list comes
// to rest, and one flick from where the list is ends there. A fast spin goes further per notch, by the times
// the window system stamped on the notches. A touchpad's pixel steps are left to the list, which follows them.
class WheelFlick : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
public:
    explicit WheelFlick(QObject *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);

    // How far one notch (120 units) goes at `intervalMs` after the one before (0 for a first notch).
    static double notchDistance(double lineStep, qint64 intervalMs);

signals:
    void targetChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool wheel(QWheelEvent *event);

    QPointer<QQuickItem> m_target;
    double m_restY = 0;
    quint64 m_lastStamp = 0;
    bool m_spinning = false;
};

} // namespace widgets
