/*
 * Blends two glows field by field, so a glow changes colour, moves and resizes in step with t.
 */
#include "theme/WallLayer.h"

#include "theme/ColorMath.h"

namespace theme {

WallLayer WallLayer::lerp(const WallLayer &a, const WallLayer &b, double t)
{
    WallLayer out;
    out.color = lerpColor(a.color, b.color, t);
    out.center = lerpPoint(a.center, b.center, t);
    out.radius = lerpNumber(a.radius, b.radius, t);
    return out;
}

} // namespace theme
