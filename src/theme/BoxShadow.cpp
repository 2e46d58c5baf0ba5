/*
 * Blends two shadows field by field with one t, which ThemeTokens::lerp passes strictly between 0
 * and 1.
 */
#include "theme/BoxShadow.h"

#include "theme/ColorMath.h"

namespace theme {

BoxShadow BoxShadow::lerp(const BoxShadow &a, const BoxShadow &b, double t)
{
    BoxShadow out;
    out.color = lerpColor(a.color, b.color, t);
    out.offset = lerpPoint(a.offset, b.offset, t);
    out.blurRadius = lerpNumber(a.blurRadius, b.blurRadius, t);
    out.spreadRadius = lerpNumber(a.spreadRadius, b.spreadRadius, t);
    return out;
}

} // namespace theme
