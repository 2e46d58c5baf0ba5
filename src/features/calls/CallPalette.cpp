/*
 * Derives the call views' colours from one brand colour and formats call lengths and participant
 * counts. Derived colours are computed on each read, so setBrand only stores the value and emits
 * one signal for the bindings to follow.
 */
#include "features/calls/CallPalette.h"

#include "l10n/L10n.h"

#include <cmath>

namespace calls {

void CallPalette::setBrand(QColor brand)
{
    if (brand == m_brand)
        return;
    m_brand = brand;
    emit changed();
}

QColor CallPalette::accent() const
{
    // Each channel goes 28 % of the way to white: 0.5 becomes 0.64. Alpha is kept.
    const double t = 0.28;
    auto mix = [t](double c) { return c + (1.0 - c) * t; };
    return QColor::fromRgbF(mix(m_brand.redF()), mix(m_brand.greenF()), mix(m_brand.blueF()), m_brand.alphaF());
}

QColor CallPalette::accentSoft() const
{
    QColor c = m_brand;
    c.setAlphaF(0.16f);
    return c;
}

QColor CallPalette::dangerSoftBg() const
{
    QColor c = danger();
    c.setAlphaF(0.16f);
    return c;
}

double CallPalette::relativeLuminance(const QColor &c)
{
    // Channels are made linear first, since the weights below apply to linear light. They add up
    // to 1, so white gives 1 and black 0.
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QColor CallPalette::onBrandFor(const QColor &brand)
{
    return relativeLuminance(brand) > 0.55 ? QColor::fromRgba(0xFF0B0812) : QColor(Qt::white);
}

QString CallPalette::fmtCallDuration(qint64 seconds)
{
    const qint64 h = seconds / 3600;
    const qint64 m = (seconds % 3600) / 60;
    const qint64 s = seconds % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // Hours appear only when there are some: 65 gives "01:05", 3665 gives "1:01:05".
    if (h <= 0)
        return two(m) + QLatin1Char(':') + two(s);
    return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
}

QString CallPalette::participantsLabel(qint64 count)
{
    return QString::number(count) + QLatin1Char(' ')
        + l10n::plural(count, QStringLiteral("участник"), QStringLiteral("участника"), QStringLiteral("участников"));
}

} // namespace calls
