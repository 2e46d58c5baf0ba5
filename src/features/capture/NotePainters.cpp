/*
 * Works out and paints waveform bars and the camera picture. Two free functions turn levels into
 * rectangles without drawing anything; the waveform items add colours in bars(), which the shared
 * paint() calls afresh on each repaint, so no geometry is cached. The preview item draws its image
 * directly.
 */
#include "features/capture/NotePainters.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace capture {

// Bars sit 5 px apart, so a box 100 wide holds 20, placed from the left. Beyond that, i counts
// back from the newest sample, which moves from x = 98 at shift 0 to 93 at shift 1; that is where
// it stands as second newest once a sample is added and shift is 0 again, so nothing jumps. Close
// to the left edge bars shrink and pale: at x = 20, fade is 0.5 and alpha 0.65.
std::vector<WaveBar> liveWaveBars(const QList<double> &levels, double shift, double w, double h)
{
    std::vector<WaveBar> bars;
    const qsizetype n = levels.size();
    if (n == 0 || w <= 0)
        return bars;
    const qsizetype capacity = qsizetype(std::floor(w / 5));
    const double tallest = h - 4;
    auto bar = [&](double x, double height, double alpha) {
        height = std::max(height, 2.6);
        bars.push_back({QRectF(x, h / 2 - height / 2, 2.9, height), alpha});
    };
    if (n <= capacity) {
        for (qsizetype i = 0; i < n; ++i) {
            double height = levels[i] * tallest;
            if (i == n - 1)
                height *= shift * 0.7 + 0.3; // the newest bar grows between samples
            bar(5.0 * double(i) + 2, height, 1);
        }
        return bars;
    }
    for (qsizetype i = 0; i <= capacity + 1 && i <= n - 1; ++i) {
        const double x = (w - 2) - (double(i) + shift) * 5;
        if (x < -5)
            break;
        const double fade = std::clamp(x / 40, 0.0, 1.0);
        bar(x, levels[n - 1 - i] * tallest * fade, fade * 0.7 + 0.3);
    }
    return bars;
}

std::vector<BubbleBar> bubbleWaveBars(const QList<double> &wave, double progress, double h)
{
    std::vector<BubbleBar> bars;
    const qsizetype n = wave.size();
    for (qsizetype i = 0; i < n; ++i) {
        const double height = std::max(wave[i] * h, 3.0);
        // The centre is measured in bars, not pixels: of 34 bars at progress 0.5, index 16 (0.485)
        // is played and 17 (0.515) is not.
        const bool rest = (double(i) + 0.5) / double(n) > progress;
        bars.push_back({QRectF(5.0 * double(i), h / 2 - height / 2, 3, height), !rest});
    }
    return bars;
}

BarWaveform::BarWaveform(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &BarWaveform::changed, this, [this] { update(); });
}

void BarWaveform::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const Bar &bar : bars()) {
        painter->setBrush(bar.color);
        painter->drawRoundedRect(bar.rect, 2, 2);
    }
}

std::vector<BarWaveform::Bar> LiveWaveform::bars() const
{
    std::vector<Bar> out;
    for (const WaveBar &bar : liveWaveBars(m_levels, m_shift, width(), height())) {
        QColor c = m_color;
        c.setAlphaF(float(m_color.alphaF() * bar.alpha));
        out.push_back({bar.rect, c});
    }
    return out;
}

std::vector<BarWaveform::Bar> BubbleWaveform::bars() const
{
    std::vector<Bar> out;
    for (const BubbleBar &bar : bubbleWaveBars(m_wave, m_progress, height()))
        out.push_back({bar.rect, bar.played ? m_played : m_rest});
    return out;
}

CameraPreview::CameraPreview(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    connect(this, &CameraPreview::changed, this, [this] { update(); });
}

void CameraPreview::paint(QPainter *painter)
{
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return;
    painter->setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    if (m_radius > 0) {
        QPainterPath frame;
        frame.addRoundedRect(QRectF(0, 0, width(), height()), m_radius, m_radius);
        // The clip is set before the transforms below, so it stays in the item's own coordinates.
        painter->setClipPath(frame);
    }
    // The larger ratio fills the box: a 640 × 480 frame in 300 × 300 gives 0.625, so 400 × 300 is
    // drawn and 50 px are cut at each side. The floor of 0.01 keeps a zero or negative zoom from
    // emptying or turning the picture.
    const double cover = std::max(width() / m_frame.width(), height() / m_frame.height()) * std::max(m_zoom, 0.01);
    const QSizeF drawn(m_frame.width() * cover, m_frame.height() * cover);
    painter->translate(width() / 2, height() / 2);
    if (m_mirrored)
        painter->scale(-1, 1);
    painter->drawImage(QRectF(-drawn.width() / 2, -drawn.height() / 2, drawn.width(), drawn.height()), m_frame);
}

} // namespace capture
