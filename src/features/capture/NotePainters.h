#pragma once

#include "widgets/ShownPaintedItem.h"
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace capture {

struct WaveBar
{
    QRectF rect;
    double alpha = 1; // share of the colour's own alpha
};

// The scrolling level bars of a recording row, box w × h: left-aligned while they fit, then the newest at
// the right edge sliding left by `shift` × 5 px and fading within 40 px of the left edge.
std::vector<WaveBar> liveWaveBars(const QList<double> &levels, double shift, double w, double h);
// The 34 bars of a note's waveform; bars whose centre lies beyond `progress` take the rest colour.
struct BubbleBar
{
    QRectF rect;
    bool played = false;
};
std::vector<BubbleBar> bubbleWaveBars(const QList<double> &wave, double progress, double h);

// Rounded bars painted from a list of rectangles and colours, repainted whenever a property changes.
class BarWaveform : public widgets::ShownPaintedItem
{
    Q_OBJECT
public:
    explicit BarWaveform(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
signals:
    void changed();

protected:
    struct Bar
    {
        QRectF rect;
        QColor color;
    };
    virtual std::vector<Bar> bars() const = 0;
};

class LiveWaveform : public BarWaveform
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<double> levels MEMBER m_levels NOTIFY changed)
    Q_PROPERTY(double shift MEMBER m_shift NOTIFY changed)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY changed)
public:
    using BarWaveform::BarWaveform;

private:
    std::vector<Bar> bars() const override;
    QList<double> m_levels;
    double m_shift = 0;
    QColor m_color = Qt::white;
};

class BubbleWaveform : public BarWaveform
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<double> wave MEMBER m_wave NOTIFY changed)
    Q_PROPERTY(double progress MEMBER m_progress NOTIFY changed)
    Q_PROPERTY(QColor playedColor MEMBER m_played NOTIFY changed)
    Q_PROPERTY(QColor restColor MEMBER m_rest NOTIFY changed)
public:
    using BarWaveform::BarWaveform;

private:
    std::vector<Bar> bars() const override;
    QList<double> m_wave;
    double m_progress = 0;
    QColor m_played = Qt::white;
    QColor m_rest = Qt::gray;
};

// The camera picture of a recorder, scaled to cover its box (centre crop), mirrored for a camera facing
// the user, and scaled further by `zoom` about its centre.
class CameraPreview : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage frame MEMBER m_frame NOTIFY changed)
    Q_PROPERTY(bool mirrored MEMBER m_mirrored NOTIFY changed)
    Q_PROPERTY(double zoom MEMBER m_zoom NOTIFY changed)
    // The corner radius of the note's frame the picture is clipped to (0: the whole box).
    Q_PROPERTY(double radius MEMBER m_radius NOTIFY changed)
public:
    explicit CameraPreview(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
signals:
    void changed();

private:
    QImage m_frame;
    bool m_mirrored = false;
    double m_zoom = 1;
    double m_radius = 0;
};

} // namespace capture
