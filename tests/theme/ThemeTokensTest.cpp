/*
 * Checks the visual values computed from a theme, a glass level, an accent colour, a wallpaper id
 * and a font scale, first for single sets of tokens and then for blends of two. The blending tests
 * build on values pinned down before them, such as a blur of 0 and one of 24 meeting at 12. The
 * last test reads the same tokens through QML bindings.
 */
#include "theme/ThemeTokens.h"
#include "theme/WallImageUrl.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <gtest/gtest.h>
#include <memory>

// Pulls the statically linked QML plugin into the test binary, so that the engine can resolve the
// import in the last test.
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)

using namespace theme;

namespace {

// Opaque, with red 124, green 92 and blue 255; the expected blends below are worked out from
// these.
const QColor kAccent = QColor::fromRgba(0xFF7C5CFF);

// The tolerance is finer than one eight-bit step (1/255, about 0.0039), so a blend rounded to 163
// where 163.3 is due, off by 0.0012, already fails.
void expectColor(const QColor &actual, double r, double g, double b, double a)
{
    EXPECT_NEAR(actual.redF(), r, 1e-3);
    EXPECT_NEAR(actual.greenF(), g, 1e-3);
    EXPECT_NEAR(actual.blueF(), b, 1e-3);
    EXPECT_NEAR(actual.alphaF(), a, 1e-3);
}

TEST(ThemeTokens, GlassLevelClampedForUseStoredAsGiven)
{
    struct Case
    {
        int level;
        double blur, gap, rad, gapDrawer, drawerRad;
    };
    // Levels -1 and 5 must give the sizes of 0 and 2, while glassLevel() still returns the number
    // passed in. At level 0 the plain gap and radius vanish, but the drawer keeps 10 and 18.
    const Case cases[] = {{-1, 0, 0, 0, 10, 18}, {0, 0, 0, 0, 10, 18}, {1, 14, 10, 22, 10, 22}, {2, 24, 16, 26, 16, 26},
        {5, 24, 16, 26, 16, 26}};
    for (const Case &c : cases) {
        const ThemeTokens t(AppTheme::Dark, c.level, kAccent, QStringLiteral("purple"), 1.0);
        EXPECT_EQ(t.glassLevel(), c.level);
        EXPECT_EQ(t.blur(), c.blur) << c.level;
        EXPECT_EQ(t.gap(), c.gap) << c.level;
        EXPECT_EQ(t.rad(), c.rad) << c.level;
        EXPECT_EQ(t.gapDrawer(), c.gapDrawer) << c.level;
        EXPECT_EQ(t.drawerRad(), c.drawerRad) << c.level;
    }
}

TEST(ThemeTokens, ColoursPerThemeAndAccent)
{
    const ThemeTokens dark(AppTheme::Dark, 0, kAccent, QString(), 1.0);
    const ThemeTokens light(AppTheme::Light, 0, kAccent, QString(), 1.25);
    EXPECT_EQ(dark.text().rgba(), 0xFFFFFFFF);
    EXPECT_EQ(light.text().rgba(), 0xFF000000);
    EXPECT_EQ(dark.scrim().rgba(), 0x99000000);
    EXPECT_EQ(light.scrim().rgba(), 0x59000000); // black at 0.35
    EXPECT_EQ(light.panelChat().rgba(), 0xFFF7F7F9);
    EXPECT_EQ(dark.online(), kAccent);
    EXPECT_EQ(light.fontScale(), 1.25);
    // accent moved 30 % towards white (dark) or 12 % towards black (light)
    expectColor(dark.accentText(), (124 + 131 * 0.3) / 255, (92 + 163 * 0.3) / 255, 1.0, 1.0);
    expectColor(light.accentText(), 124 * 0.88 / 255, 92 * 0.88 / 255, 255 * 0.88 / 255, 1.0);
    expectColor(dark.accentSoft(), 124 / 255.0, 92 / 255.0, 1.0, 0.16);
    expectColor(light.accentSoft(), 124 / 255.0, 92 / 255.0, 1.0, 0.12);
    EXPECT_EQ(dark.glassPlate(), QColor(20, 20, 25, 204));
    EXPECT_EQ(light.chromeMuted(), light.faint());
    EXPECT_EQ(dark.chromeHover().rgba(), 0x14FFFFFF);
    EXPECT_TRUE(dark.shadow().isEmpty() && dark.bigShadow().isEmpty() && dark.sendGlow().isEmpty());
}

TEST(ThemeTokens, Wallpapers)
{
    // The id is matched by case, so "Purple" is as unknown as "nope"; both fall back to the plain
    // background of the empty id, two equal colours and no glow.
    for (const QString &id : {QStringLiteral("Purple"), QString(), QStringLiteral("nope")}) {
        const ThemeTokens t(AppTheme::Dark, 1, kAccent, id, 1.0);
        EXPECT_TRUE(t.wallLayers().isEmpty()) << id.toStdString();
        EXPECT_EQ(t.wallBase().colors, (QList<QColor>{QColor::fromRgba(0xFF08080B), QColor::fromRgba(0xFF08080B)}));
        EXPECT_EQ(t.wallBase().begin, QPointF(-1, 0));
        EXPECT_EQ(t.wallBase().end, QPointF(1, 0));
    }
    // The purple wallpaper's glow follows the accent, here pure green, while its base gradient
    // stays purple.
    const ThemeTokens green(AppTheme::Dark, 0, QColor::fromRgba(0xFF00FF00), QStringLiteral("purple"), 1.0);
    ASSERT_EQ(green.wallLayers().size(), 1);
    expectColor(green.wallLayers()[0].color, 0, 1, 0, 0.34);
    EXPECT_EQ(green.wallLayers()[0].center, QPointF(-0.4, -0.7));
    EXPECT_EQ(green.wallLayers()[0].radius, 1.15);
    EXPECT_EQ(green.wallBase().begin, QPointF(-1, -1));
    EXPECT_EQ(green.wallBase().colors.first().rgba(), 0xFF1A1230);

    // Pink brings its own glow colour, so the accent must not show up in it.
    const ThemeTokens pinkLight(AppTheme::Light, 0, kAccent, QStringLiteral("pink"), 1.0);
    ASSERT_EQ(pinkLight.wallLayers().size(), 1);
    expectColor(pinkLight.wallLayers()[0].color, 1, 0x5C / 255.0, 0x9E / 255.0, 0.18);
}

TEST(ThemeTokens, LerpSwitchesDiscreteInputsAtHalf)
{
    const ThemeTokens a(AppTheme::Dark, 0, kAccent, QStringLiteral("purple"), 1.0);
    const ThemeTokens b(AppTheme::Light, 2, QColor::fromRgba(0xFF00FF00), QStringLiteral("blue"), 2.0);
    // Positions outside 0 to 1 are clamped to the nearer end instead of extrapolated.
    EXPECT_EQ(ThemeTokens::lerp(a, b, -1), a);
    EXPECT_EQ(ThemeTokens::lerp(a, b, 1.5), b);

    const ThemeTokens before = ThemeTokens::lerp(a, b, 0.49);
    EXPECT_EQ(before.theme(), AppTheme::Dark);
    EXPECT_EQ(before.wallpaperId(), QStringLiteral("purple"));

    // Theme, level and wallpaper already belong to b at exactly 0.5, but sizes and colours are
    // blended on their own: blur is halfway between 0 and 24, not the 24 of level 2.
    const ThemeTokens mid = ThemeTokens::lerp(a, b, 0.5);
    EXPECT_EQ(mid.theme(), AppTheme::Light);
    EXPECT_EQ(mid.glassLevel(), 2);
    EXPECT_EQ(mid.wallpaperId(), QStringLiteral("blue"));
    expectColor(mid.text(), 0.5, 0.5, 0.5, 1.0);
    EXPECT_DOUBLE_EQ(mid.blur(), 12);
    EXPECT_DOUBLE_EQ(mid.drawerRad(), 22);
    EXPECT_DOUBLE_EQ(mid.fontScale(), 1.5);
}

TEST(ThemeTokens, LerpGlowAgainstPlainBackground)
{
    const ThemeTokens purple(AppTheme::Dark, 0, kAccent, QStringLiteral("purple"), 1.0);
    const ThemeTokens plain(AppTheme::Dark, 0, kAccent, QString(), 1.0);
    const ThemeTokens mid = ThemeTokens::lerp(purple, plain, 0.5);
    ASSERT_EQ(mid.wallLayers().size(), 1);
    const WallLayer &glow = mid.wallLayers()[0];
    // A glow with no partner is blended with transparent black at the centre, radius 1: alpha 0.34
    // halves to 0.17 and the radius becomes (1.15 + 1) / 2 = 1.075.
    expectColor(glow.color, 124 / 255.0 / 2, 92 / 255.0 / 2, 0.5, 0.17);
    EXPECT_NEAR(glow.center.x(), -0.2, 1e-12);
    EXPECT_NEAR(glow.center.y(), -0.35, 1e-12);
    EXPECT_NEAR(glow.radius, 1.075, 1e-12);

    // base gradients meet at the union of their stops, points halfway
    EXPECT_EQ(mid.wallBase().stops, (QList<double>{0.0, 1.0}));
    EXPECT_EQ(mid.wallBase().begin, QPointF(-1, -0.5));
    expectColor(
        mid.wallBase().colors[0], (0x1A + 0x08) / 2.0 / 255, (0x12 + 0x08) / 2.0 / 255, (0x30 + 0x0B) / 2.0 / 255, 1.0);
    EXPECT_TRUE(ThemeTokens::lerp(plain, plain, 0.3).wallLayers().isEmpty());
}

TEST(ThemeTokens, QmlReadsTheValueTypeAndWallpaperAddress)
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import Zelmor.Theme
        QtObject {
            property themeTokens tokens
            property real blur: tokens.blur
            property var text: tokens.text
            property int glows: tokens.wallLayers.length
            property string wall: WallImageUrl.value
        }
    )",
        QUrl(QStringLiteral("inline.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    // Writing the property from C++ re-evaluates the bindings that read it, so the results can be
    // checked without running the event loop.
    object->setProperty(
        "tokens", QVariant::fromValue(ThemeTokens(AppTheme::Light, 2, kAccent, QStringLiteral("green"), 1.0)));
    EXPECT_EQ(object->property("blur").toDouble(), 24);
    EXPECT_EQ(object->property("text").value<QColor>().rgba(), 0xFF000000);
    EXPECT_EQ(object->property("glows").toInt(), 1);

    WallImageUrl::instance()->setValue(QStringLiteral("/media/wall.jpg"));
    EXPECT_EQ(object->property("wall").toString(), QStringLiteral("/media/wall.jpg"));
    // The instance is shared across the process, so the address is cleared for later tests.
    WallImageUrl::instance()->setValue(QString());
}

} // namespace
