#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace calls {

// Where the in-window call overlay sits: a floating panel the user moves and resizes on wide windows, a sheet
// dragged down to minimise on narrow ones. Every clamp holds when the window is smaller than the panel's
// least size (the least size wins and the panel sits at the top left).
class CallOverlayModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY geometryChanged)
    Q_PROPERTY(double windowHeight READ windowHeight WRITE setWindowHeight NOTIFY geometryChanged)
    Q_PROPERTY(bool narrow READ narrow NOTIFY geometryChanged)
    Q_PROPERTY(QRectF panel READ panel NOTIFY geometryChanged)
    Q_PROPERTY(double sheetOffset READ sheetOffset NOTIFY geometryChanged)
public:
    static constexpr double kNarrowBelow = 720;
    static constexpr double kMargin = 24;
    static constexpr double kMinWidth = 480;
    static constexpr double kMinHeight = 360;
    static constexpr double kMinimiseDrag = 120;
    static constexpr double kMinimiseFling = 700;

    using QObject::QObject;

    // max(lo, min(hi, v)): unlike std::clamp it is defined when hi < lo, and lo wins.
    static double bound(double v, double lo, double hi);
    // The floating panel for a window of w × h, from the stored size and position (none: centred).
    static QRectF panelFor(double w, double h, QSizeF stored, std::optional<QPointF> position);

    double windowWidth() const { return m_w; }
    double windowHeight() const { return m_h; }
    void setWindowWidth(double w);
    void setWindowHeight(double h);
    bool narrow() const { return m_w < kNarrowBelow; }
    QRectF panel() const { return panelFor(m_w, m_h, m_size, m_position); }
    QSizeF storedSize() const { return m_size; }
    std::optional<QPointF> storedPosition() const { return m_position; }
    double sheetOffset() const { return m_offset; }

    // The header dragged by (dx, dy) since the last update.
    Q_INVOKABLE void moveBy(double dx, double dy);
    // The corner grip dragged by (dx, dy) since the last update.
    Q_INVOKABLE void resizeBy(double dx, double dy);
    // The narrow sheet's header dragged vertically.
    Q_INVOKABLE void dragSheet(double dy);
    // The sheet let go: true when it is to minimise; the offset returns to 0 either way.
    Q_INVOKABLE bool releaseSheet(double velocity);

signals:
    void geometryChanged();
    void minimiseRequested();

private:
    double m_w = 0;
    double m_h = 0;
    QSizeF m_size{960, 640};
    std::optional<QPointF> m_position;
    double m_offset = 0;
};

} // namespace calls
