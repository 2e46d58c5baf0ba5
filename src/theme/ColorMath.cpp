/*
 * Blends and fades colours as RGB fractions; channels are mixed without weighting by alpha, so a
 * transparent end still contributes its hue.
 */
#include "theme/ColorMath.h"

namespace theme {

QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(lerpNumber(a.redF(), b.redF(), t)), float(lerpNumber(a.greenF(), b.greenF(), t)),
        float(lerpNumber(a.blueF(), b.blueF(), t)), float(lerpNumber(a.alphaF(), b.alphaF(), t)));
}

QColor withAlpha(const QColor &c, double a)
{
    QColor out = c;
    out.setAlphaF(float(a));
    return out;
}

} // namespace theme
