/*
 * Draws equaliser gains as bars around a middle line. The geometry comes from one pure function
 * that both paint() and barRects() call with the converted gains and the item's current size, so
 * the two agree. A setter that sees a real change emits changed(), which the constructor ties to a
 * repaint.
 */
#include "features/conversation/EqBars.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace conversation {

EqBarsLayout eqBarsLayout(const QList<double> &gains, double width, double height)
{
    EqBarsLayout out;
    const double y0 = height / 2;
    const double maxH = y0 - 4;
    const double stub = 2.5;
    // At height 12 maxH is 2, below the stub, and the std::clamp for h would get a lower bound
    // above its upper one.
    if (gains.isEmpty() || width <= 0 || maxH < stub)
        return out;
    const double slot = width / double(gains.size());
    const double b = std::clamp(0.42 * slot, 3.0, 7.0);
    out.zeroLine = QRectF(0, y0 - 0.5, width, 1);
    out.radius = b / 2;
    out.bars.reserve(gains.size());
    for (qsizetype i = 0; i < gains.size(); ++i) {
        // A gain that is not a number draws as flat rather than as nothing or everything.
        const double g = std::isfinite(gains[i]) ? gains[i] : 0.0;
        // Gains past the limit are cut to it. At height 40 (y0 20, maxH 16) a gain of 6 gives f 8
        // and a bar from y 12 to 20, and -12 one from 20 to 36; 0.5 gives f 0.67, raised to the
        // 2.5 stub yet still active.
        const double f = std::clamp(g, -kEqGainLimit, kEqGainLimit) / kEqGainLimit * maxH;
        const double h = std::clamp(std::abs(f), stub, maxH);
        const double x = double(i) * slot + (slot - b) / 2;
        out.bars.append({QRectF(x, f >= 0 ? y0 - h : y0, b, h), std::abs(g) >= kEqFlatBelow});
    }
    return out;
}

EqBarsPainter::EqBarsPainter(QQuickItem *parent)
    : widgets::ShownPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &EqBarsPainter::changed, this, [this] { update(); });
    // The layout depends on the size, so a resize repaints even though no gain or colour changed.
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void EqBarsPainter::setGains(const QVariantList &gains)
{
    if (gains == m_gains)
        return;
    m_gains = gains;
    emit changed();
}

void EqBarsPainter::setActiveColor(const QColor &colour)
{
    if (colour == m_active)
        return;
    m_active = colour;
    emit changed();
}

void EqBarsPainter::setBaseColor(const QColor &colour)
{
    if (colour == m_base)
        return;
    m_base = colour;
    emit changed();
}

QList<double> EqBarsPainter::values() const
{
    QList<double> out;
    out.reserve(m_gains.size());
    for (const QVariant &gain : m_gains) {
        bool ok = false;
        const double g = gain.toDouble(&ok);
        // An entry that doesn't convert becomes 0 rather than being dropped, so the later bars
        // keep their slots.
        out << (ok ? g : 0.0);
    }
    return out;
}

QVariantList EqBarsPainter::barRects() const
{
    QVariantList out;
    for (const EqBar &bar : eqBarsLayout(values(), width(), height()).bars)
        out << QVariantMap{{QStringLiteral("rect"), bar.rect}, {QStringLiteral("active"), bar.active}};
    return out;
}

void EqBarsPainter::paint(QPainter *painter)
{
    const EqBarsLayout layout = eqBarsLayout(values(), width(), height());
    if (layout.bars.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->fillRect(layout.zeroLine, m_base);
    for (const EqBar &bar : layout.bars) {
        painter->setBrush(bar.active ? m_active : m_base);
        painter->drawRoundedRect(bar.rect, layout.radius, layout.radius);
    }
}

} // namespace conversation
