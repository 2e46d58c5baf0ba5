/*
 * Builds fonts from a family list, a pixel size and a CSS weight. The text styles differ in
 * families, defaults and argument order and all end in font(), which chooses between pixel and
 * point sizes.
 */
#include "widgets/Style.h"

#include "widgets/SvgIcon.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QSGRendererInterface>
#include <QScreen>

namespace widgets {

namespace {
const QString kEmoji = QStringLiteral("Noto Color Emoji");
}

Style *Style::create(QQmlEngine *, QJSEngine *)
{
    // Every engine gets this one object, which lives as long as the process; C++ ownership keeps
    // an engine from deleting it.
    static Style *instance = new Style;
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

QStringList Style::desktopFamilies()
{
    static const QStringList families{QStringLiteral("Inter"), QStringLiteral("Segoe UI Variable Text"),
        QStringLiteral("Segoe UI Emoji"), QStringLiteral("system-ui"), QStringLiteral("Roboto"), kEmoji};
    return families;
}

QStringList Style::mobileFamilies()
{
    static const QStringList families{QStringLiteral("Inter"), QStringLiteral("SF Pro Text"), QStringLiteral("Roboto"),
        QStringLiteral("Segoe UI"), QStringLiteral("system-ui"), kEmoji};
    return families;
}

QFont::Weight Style::weightOf(int cssWeight)
{
    // Qt 6 weights use the CSS scale, so clamping is enough: 950 becomes 900, and 450 passes
    // unchanged.
    return QFont::Weight(qBound(100, cssWeight, 900));
}

QFont Style::font(const QStringList &families, double size, int weight, double letterSpacing)
{
    QFont font;
    font.setFamilies(families);
    if (size == double(qRound(size))) {
        font.setPixelSize(qMax(1, qRound(size)));
    } else {
        // Fractional pixel sizes (13.5) only exist as point sizes.
        const QScreen *screen = QGuiApplication::primaryScreen();
        const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        // Points are 1/72 inch: 13.5 pixels at 96 dpi are 10.125 points, which come out as 13.5
        // pixels at that dpi. Without a screen, or with a dpi of zero, 96 is assumed.
        font.setPointSizeF(size * 72.0 / (dpi > 0 ? dpi : 96.0));
    }
    font.setWeight(weightOf(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QFont Style::ts(double size, int weight, double letterSpacing) const
{
    return font(desktopFamilies(), size, weight, letterSpacing);
}

QFont Style::mts(double size, int weight, double letterSpacing) const
{
    return font(mobileFamilies(), size, weight, letterSpacing);
}

QFont Style::mtsH(int weight, double size, double letterSpacing) const
{
    return font(mobileFamilies(), size, weight, letterSpacing);
}

double Style::hairline(int graphicsApi) const
{
    return graphicsApi == QSGRendererInterface::Software ? 1.0 : 0.5;
}

QString Style::hex(const QColor &color) const
{
    return SvgIcon::hex(color);
}

} // namespace widgets
