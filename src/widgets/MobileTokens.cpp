/*
 * Derives the narrow layout's colours and blur radius from a theme passed in with each call, so
 * nothing is cached and a theme change shows at the next call. Most colours are white, a fixed
 * dark tint or the theme's accent at an alpha picked by whether the theme is dark.
 */
#include "widgets/MobileTokens.h"

#include <QJSEngine>
#include <algorithm>

namespace widgets {

namespace {

// Replaces the alpha instead of multiplying it, so an accent that is already translucent ends up
// at exactly the given value.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QColor white(double alpha)
{
    return withAlpha(QColor(255, 255, 255), alpha);
}

} // namespace

MobileTokens *MobileTokens::create(QQmlEngine *, QJSEngine *)
{
    static MobileTokens *instance = new MobileTokens;
    // Keeps the QML engine from deleting an object the static pointer still refers to.
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QColor MobileTokens::mHover(const theme::ThemeTokens &t)
{
    return t.dark() ? white(0.08) : withAlpha(QColor(28, 21, 50), 0.05);
}

QColor MobileTokens::mCardBg(const theme::ThemeTokens &t)
{
    return white(t.dark() ? 0.05 : 0.6);
}

QColor MobileTokens::mInputBg(const theme::ThemeTokens &t)
{
    return white(t.dark() ? 0.07 : 0.7);
}

QColor MobileTokens::mAccentSoft(const theme::ThemeTokens &t)
{
    return withAlpha(t.accent(), t.dark() ? 0.18 : 0.12);
}

QColor MobileTokens::mLensBord(const theme::ThemeTokens &t)
{
    return withAlpha(t.accent(), t.dark() ? 0.6 : 0.4);
}

QColor MobileTokens::mLensBg(const theme::ThemeTokens &t)
{
    return withAlpha(t.accent(), t.dark() ? 0.42 : 0.22);
}

QColor MobileTokens::mStoryGap(const theme::ThemeTokens &t)
{
    // Read as 0xAARRGGBB; the leading FF makes this gap colour opaque.
    return QColor::fromRgba(t.dark() ? 0xFF08080C : 0xFFFAF8FF);
}

double MobileTokens::blurForLevel(int glassLevel)
{
    return 16.0 + 10.0 * std::clamp(glassLevel, 0, 2);
}

double MobileTokens::mBlur(const theme::ThemeTokens &t)
{
    return blurForLevel(t.glassLevel());
}

QColor MobileTokens::glassIcon(const theme::ThemeTokens &t)
{
    return t.dark() ? white(0.62) : t.dim();
}

QColor MobileTokens::onGlass(const theme::ThemeTokens &t)
{
    return t.dark() ? white(0.14) : withAlpha(QColor(20, 16, 34), 0.08);
}

} // namespace widgets
