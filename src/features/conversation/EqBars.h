#pragma once

#include "widgets/ShownPaintedItem.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QVariantList>
#include <QtQmlIntegration>

namespace conversation {

// Gains from the band's zero up to this are drawn as flat.
inline constexpr double kEqFlatBelow = 0.05;
inline constexpr double kEqGainLimit = 12;

struct EqBar
{
    QRectF rect;
    bool active = false; // drawn in the active colour; a flat band in the base colour
    bool operator==(const EqBar &) const = default;
};

struct EqBarsLayout
{
    QRectF zeroLine;
    double radius = 0;
    QList<EqBar> bars;
};

// The zero line across the middle and one bar per gain in its equal slot: boosts above the line, cuts
// below, ±12 dB reaching half the height less 4 px, flat bands as short stubs above the line. No gains or
// a box too low for a stub (under 13 px) give nothing.
EqBarsLayout eqBarsLayout(const QList<double> &gains, double width, double height);

// The gains of a shared equaliser setting as bars over their zero line.
class EqBarsPainter : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList gains READ gains WRITE setGains NOTIFY changed)
    Q_PROPERTY(QColor activeColor READ activeColor WRITE setActiveColor NOTIFY changed)
    Q_PROPERTY(QColor baseColor READ baseColor WRITE setBaseColor NOTIFY changed)
public:
    explicit EqBarsPainter(QQuickItem *parent = nullptr);

    QVariantList gains() const { return m_gains; }
    void setGains(const QVariantList &gains);
    QColor activeColor() const { return m_active; }
    void setActiveColor(const QColor &colour);
    QColor baseColor() const { return m_base; }
    void setBaseColor(const QColor &colour);

    // The bars as laid out at the item's size, for a test to compare with what is drawn.
    Q_INVOKABLE QVariantList barRects() const;

    void paint(QPainter *painter) override;

signals:
    void changed();

private:
    QList<double> values() const;

    QVariantList m_gains;
    QColor m_active;
    QColor m_base;
};

} // namespace conversation
