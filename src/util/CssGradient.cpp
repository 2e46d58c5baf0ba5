/*
 * Finds a gradient's colour at a position by locating the two stops around it and blending their
 * colours channel by channel, alpha included.
 */
#include "util/CssGradient.h"

namespace util {

QList<double> CssGradient::effectiveStops() const
{
    if (!stops.isEmpty() && stops.size() == colors.size())
        return stops;
    QList<double> even;
    const qsizetype n = colors.size();
    for (qsizetype i = 0; i < n; ++i)
        even.append(n == 1 ? 0.0 : double(i) / double(n - 1));
    return even;
}

QColor CssGradient::sample(double t) const
{
    if (colors.isEmpty())
        return QColor::fromRgba(0);
    const QList<double> s = effectiveStops();
    // Positions outside the stops take the end colours. There is one stop per colour, so first()
    // and last() are valid here.
    if (t <= s.first())
        return colors.first();
    if (t >= s.last())
        return colors.last();
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (t <= s[i]) {
            // Earlier rounds ruled out t at or below s[i - 1]. With stops 0 and 0.5, t = 0.2 gives
            // f = 0.4.
            const double span = s[i] - s[i - 1];
            const double f = span > 0 ? (t - s[i - 1]) / span : 1.0;
            const QColor &a = colors[i - 1];
            const QColor &b = colors[i];
            return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f),
                float(a.greenF() + (b.greenF() - a.greenF()) * f), float(a.blueF() + (b.blueF() - a.blueF()) * f),
                float(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
        }
    }
    return colors.last();
}

} // namespace util
