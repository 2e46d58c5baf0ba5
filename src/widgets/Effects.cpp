/*
 * Computes colours, opacities, gradient stops, delays and insets for visual effects. The functions
 * keep no state: each result depends only on the arguments, and out-of-range input is mostly
 * clamped.
 */
#include "widgets/Effects.h"

#include <QJSEngine>
#include <algorithm>

namespace widgets {

Effects *Effects::create(QQmlEngine *, QJSEngine *)
{
    static Effects *instance = new Effects;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QColor Effects::glassPlateColor(bool dark, double alpha)
{
    QColor color = dark ? QColor(20, 20, 25) : QColor(255, 255, 255);
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

double Effects::glassFillAlpha(double opacity)
{
    return opacity < 0 ? 0.8 : std::max(opacity, 0.8);
}

QList<double> Effects::edgeFadeStops(double height, double top, double bottom)
{
    const double h = height > 0 ? height : 1.0;
    double a = std::clamp(top / h, 0.0, 1.0);
    double b = std::clamp(1.0 - bottom / h, 0.0, 1.0);
    // Fades that overlap meet halfway, so the stops never run backwards: height 100, top 70 and
    // bottom 60 give 0.7 and 0.4, and both become 0.55.
    if (a > b)
        a = b = (a + b) / 2;
    return {0.0, a, b, 1.0};
}

QVariantList Effects::skeletonBubbles()
{
    struct Bubble
    {
        int width;
        int height;
        bool out;
    };
    static constexpr Bubble kBubbles[] = {{210, 44, false}, {150, 36, false}, {180, 40, true}, {240, 56, false},
        {130, 36, true}, {200, 44, true}, {170, 40, false}};
    QVariantList list;
    for (const Bubble &b : kBubbles)
        list.append(QVariantMap{
            {QStringLiteral("width"), b.width}, {QStringLiteral("height"), b.height}, {QStringLiteral("out"), b.out}});
    return list;
}

double Effects::edgeFadeStop(int index, double height, double top, double bottom)
{
    // An index outside the list yields 0.0, because value() checks bounds.
    return edgeFadeStops(height, top, bottom).value(index);
}

int Effects::staggerDelayMs(int index)
{
    return std::clamp(index, 0, 12) * 40;
}

double Effects::keyboardLift(double bottomInset, double physicalHeight, double devicePixelRatio, double logicalHeight)
{
    if (bottomInset <= 0)
        return 0;
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // The height the window has already given up, in logical pixels. With 2400 physical at ratio
    // 3, logical 500 and inset 300, the shrink is 300, above 135, so no lift is added; with
    // logical 800 it is 0 and the lift is 300.
    const double shrink = physicalHeight / ratio - logicalHeight;
    return shrink > 0.45 * bottomInset ? 0 : bottomInset;
}

} // namespace widgets
