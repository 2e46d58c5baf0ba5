#pragma once

#include "widgets/ShownPaintedItem.h"
#include <QColor>
#include <QtQmlIntegration>

namespace widgets {

// The open arc of the auth spinners: inside the box less 2 px, 2.4 px wide with round caps, starting at
// progress turns and sweeping 4.4 radians. A painter given the same progress and colour does not repaint.
class SpinArc : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(int paints READ paints NOTIFY progressChanged)
public:
    static constexpr double kSweep = 4.4;
    static constexpr double kStroke = 2.4;

    explicit SpinArc(QQuickItem *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    // Repaints asked for so far (tests).
    int paints() const { return m_requests; }

    // The start angle in radians, folded into [0, 2π): progress 0 and 1 give the same arc.
    static double startAngle(double progress);

    void paint(QPainter *painter) override;

signals:
    void progressChanged();
    void colorChanged();

private:
    double m_progress = 0;
    QColor m_color = Qt::white;
    int m_requests = 0;
};

} // namespace widgets
