#pragma once

#include "features/auth/MotionBeat.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGGeometry>
#include <QtQmlIntegration>

namespace auth {

// The wave under the brand name of the welcome title: it grows from 15 % to the full width as progress goes
// from 0 to 1 (eased), while its phase drifts by half a wave. It draws below the text's own box.
//
// While `running`, progress goes 0 → 1 over 3 s and back over 3 s, without end. It moves on the card's beat
// (every `frameInterval`) rather than on every frame of the window: each step repaints the whole window, and a
// step at the display's rate kept the sign-in screen from ever going idle. It stands still while the item is
// hidden or its window is hidden, minimised or without the focus.
class WavyUnderline : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int frameInterval READ frameInterval CONSTANT)
    Q_PROPERTY(bool ticking READ ticking NOTIFY tickingChanged)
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
    bool running() const { return m_running; }
    void setRunning(bool running);
    static int frameInterval() { return MotionBeat::kIntervalMs; }
    // It moves on the beat: running, visible, and in a window that is shown and has the focus.
    bool ticking() const { return m_ticking; }

    static constexpr int kHalfCycleMs = 3000;
    // Progress at a time into the cycle: up over the first half, down over the second.
    static double progressAt(qint64 ms);

    // The points of the wave for a text of w × h: x = 0, kStepPx, 2 kStepPx, ... up to its end at
    // x = (0.85 e + 0.15) w, the end included, with y = h + 4 + 3.5 sin(1.8 π x / w + π progress), e the
    // ease-in-out of progress.
    static QList<QPointF> wave(double w, double h, double progress);
    // The chords between the points stray from the curve by a few hundredths of a pixel at most, and every point
    // costs six triangles each frame: a point a pixel made a software rasteriser's frame of the card a few percent
    // dearer for no visible difference.
    static constexpr double kStepPx = 4;
    static double easeInOut(double t);

    static constexpr double kStroke = 3.5;
    // The stroke of `points` as triangles: a core of full colour and a one-pixel fringe fading to clear on each
    // side (the antialiasing), a flat start and a round end; the colour runs from `from` at x = 0 to `to` at
    // x = w. Returns the number of vertices written
    // (strokeVertexCount of the points).
    static int strokeVertexCount(qsizetype points);
    static int stroke(const QList<QPointF> &points, double w, QRgb from, QRgb to, QSGGeometry::ColoredPoint2D *out);

signals:
    void progressChanged();
    void geometryInputChanged();
    void runningChanged();
    void tickingChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void step();
    void updateTicking();

    double m_progress = 0;
    double m_w = 0;
    double m_h = 0;
    bool m_running = false;
    bool m_ticking = false;
    qint64 m_movedMs = 0; // time spent moving, so a window shown again goes on where it stood
    QPointer<MotionBeat> m_beat;
    QPointer<QQuickWindow> m_window;
    QList<QMetaObject::Connection> m_windowLinks;
};

} // namespace auth
