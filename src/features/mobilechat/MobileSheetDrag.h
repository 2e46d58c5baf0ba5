#pragma once

#include <QObject>
#include <QtQmlIntegration>

namespace mobilechat {

// Dragging a bottom sheet down by its handle: the panel follows the finger (never past 420 px); a release
// beyond 80 px or a downward flick faster than 700 px/s closes the sheet, anything else lets it spring back.
class MobileSheetDrag : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double offset READ offset NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
public:
    using QObject::QObject;

    double offset() const { return m_offset; }
    bool dragging() const { return m_dragging; }

    // A vertical move of the finger by `dy` pixels (downwards positive).
    Q_INVOKABLE void update(double dy);
    // The finger lifted at `velocity` px/s (downwards positive); true when the sheet closes.
    Q_INVOKABLE bool end(double velocity);
    // The drag was taken away: back to rest.
    Q_INVOKABLE void cancel();

    static constexpr double kMaxOffset = 420;
    static constexpr double kCloseOffset = 80;
    static constexpr double kCloseSpeed = 700;

signals:
    void changed();
    void closeRequested();

private:
    void rest();

    double m_offset = 0;
    bool m_dragging = false;
};

} // namespace mobilechat
