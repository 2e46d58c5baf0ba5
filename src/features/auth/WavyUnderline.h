#pragma once

#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQmlIntegration>

namespace auth {

// The wave under the brand name of the welcome title: it grows from 15 % to the full width as progress goes
// from 0 to 1 (eased), while its phase drifts by half a wave. It draws below the text's own box.
class WavyUnderline : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(double textWidth READ textWidth WRITE setTextWidth NOTIFY geometryInputChanged)
    Q_PROPERTY(double textHeight READ textHeight WRITE setTextHeight NOTIFY geometryInputChanged)
public:
    explicit WavyUnderline(QQuickItem *parent = nullptr);

    double progress() const { return m_progress; }
    void setProgress(double progress);
    double textWidth() const { return m_w; }
    void setTextWidth(double w);
    double textHeight() const { return m_h; }
    void setTextHeight(double h);

    // The points of the wave for a text of w × h: x = 0, 1, ... while x ≤ (0.85 e + 0.15) w, with
    // y = h + 4 + 3.5 sin(1.8 π x / w + π progress), e the ease-in-out of progress.
    static QList<QPointF> wave(double w, double h, double progress);
    static double easeInOut(double t);

    void paint(QPainter *painter) override;

signals:
    void progressChanged();
    void geometryInputChanged();

private:
    double m_progress = 0;
    double m_w = 0;
    double m_h = 0;
};

} // namespace auth
