/*
 * Pins down a lenient reader for CSS colours and linear gradients: input it cannot read gives a
 * fallback colour or direction, not an error. Gradient text is split at its top-level commas, an
 * optional angle is taken off, and the remaining parts become colours with positions. The result
 * is a begin point, an end point, colours and stops, which can then be sampled.
 */
#include "util/Css.h"

#include <gtest/gtest.h>

#include <cmath>

using util::Css;

namespace {

// The expected value is 0xAARRGGBB, whereas the hexadecimal notation in the text carries alpha at
// the end.
struct ColorCase
{
    const char *text;
    QRgb argb;
};

class CssColorTest : public testing::TestWithParam<ColorCase>
{ };

TEST_P(CssColorTest, ReadsNotation)
{
    const ColorCase c = GetParam();
    EXPECT_EQ(Css::color(QString::fromUtf8(c.text)).rgba(), c.argb) << c.text;
}

// There are two kinds of failure: "#" with an unsupported number of digits gives opaque black,
// text in no known notation gives transparent. An rgb channel is not clamped: 255.5 rounds to 256
// and wraps to 0, and -1 wraps to 255. Alpha, saturation and lightness are clamped, and hue wraps,
// so -90 and 630 both mean 270. An unreadable rgb channel spoils the colour, but an unreadable hue
// counts as 0 and an unreadable hsla alpha as 1.
INSTANTIATE_TEST_SUITE_P(Table, CssColorTest,
    testing::Values(ColorCase{"#7cf", 0xFF77CCFF}, ColorCase{"#7CF", 0xFF77CCFF}, ColorCase{"#7cf8", 0x8877CCFF},
        ColorCase{"#7C5CFF", 0xFF7C5CFF}, ColorCase{"#7C5CFF80", 0x807C5CFF}, // alpha last
        ColorCase{"#12345", 0xFF000000}, ColorCase{"#", 0xFF000000}, ColorCase{"#1234567890", 0xFF000000},
        ColorCase{"7C5CFF", 0x00000000}, ColorCase{"red", 0x00000000}, ColorCase{"", 0x00000000},
        ColorCase{"  #7C5CFF \n", 0xFF7C5CFF},
        // valid length, not hexadecimal: transparent like any unrecognised notation
        ColorCase{"#zzz", 0x00000000}, ColorCase{"#12345g", 0x00000000}, ColorCase{" rgb( 10 , 20 , 30 ) ", 0xFF0A141E},
        ColorCase{"rgba(124, 92, 255, 0.5)", 0x807C5CFF},
        // channels round half away from zero, then wrap to eight bits
        ColorCase{"rgb(255.5, 0, 0, 0.25)", 0x40000000}, ColorCase{"rgb(-1, 256, 0.4)", 0xFFFF0000},
        ColorCase{"rgb(1e300, 0, 0)", 0xFF000000}, ColorCase{"rgb(1,2)", 0x00000000},
        ColorCase{"rgb(1,x,3)", 0x00000000}, ColorCase{"rgb 1,2,3", 0x00000000}, ColorCase{"rgb(1,2,3", 0x00000000},
        ColorCase{"rgb(nan,0,0)", 0x00000000}, ColorCase{"RGB(1,2,3)", 0x00000000}, // prefixes are case-sensitive
        ColorCase{"rgba(0,0,0,1.5)", 0xFF000000}, ColorCase{"rgba(0,0,0,-2)", 0x00000000},
        ColorCase{"hsl(-90, 100%, 50%)", 0xFF8000FF}, // hue 270
        ColorCase{"hsl(270deg, 100%, 50%)", 0xFF8000FF}, ColorCase{"hsl(630, 100%, 50%)", 0xFF8000FF},
        ColorCase{"hsl(abc, 50, 50)", 0xFFBF4040}, // hue 0, "%" optional
        ColorCase{"hsl(0, 0%, 100%)", 0xFFFFFFFF}, ColorCase{"hsl(0, 500%, -20%)", 0xFF000000},
        ColorCase{"hsla(120, 100%, 50%, 0.5)", 0x8000FF00}, ColorCase{"hsla(120, 100%, 50%, x)", 0xFF00FF00},
        ColorCase{"hsl(1,2)", 0x00000000}));

// Points run from -1 to 1 around the centre, with y growing downwards.
void expectPoint(QPointF actual, double x, double y)
{
    EXPECT_NEAR(actual.x(), x, 1e-9);
    EXPECT_NEAR(actual.y(), y, 1e-9);
}

QList<QRgb> argb(const util::CssGradient &g)
{
    QList<QRgb> out;
    for (const QColor &c : g.colors)
        out.append(c.rgba());
    return out;
}

TEST(CssLinear, AngleAndEvenStops)
{
    // The end lies at (sin a, -cos a) and the beginning opposite: 90deg gives (1, 0), 0deg gives
    // (0, -1).
    const auto g = Css::linear(u"linear-gradient(90deg, #000, #fff)");
    expectPoint(g.begin, -1, 0);
    expectPoint(g.end, 1, 0);
    EXPECT_EQ(argb(g), (QList<QRgb>{0xFF000000, 0xFFFFFFFF}));
    EXPECT_EQ(g.stops, (QList<double>{0.0, 1.0}));

    const auto dflt = Css::linear(u"linear-gradient(#000, #fff)"); // 135: top-left to bottom-right
    expectPoint(dflt.begin, -std::sqrt(0.5), -std::sqrt(0.5));
    expectPoint(dflt.end, std::sqrt(0.5), std::sqrt(0.5));
    EXPECT_EQ(dflt.colors.size(), 2);

    const auto up = Css::linear(u"linear-gradient(0deg, #000, #fff)");
    expectPoint(up.begin, 0, 1);
    expectPoint(up.end, 0, -1);
    // An angle that cannot be read falls back to 135.
    const auto bad = Css::linear(u"linear-gradient(xdeg, #000, #fff)");
    expectPoint(bad.end, std::sqrt(0.5), std::sqrt(0.5));
}

TEST(CssLinear, KeywordDirectionIsATransparentStop)
{
    // "to right" is not read as an angle, so it takes a place among the colours: three evenly
    // spread stops, in the default direction.
    const auto g = Css::linear(u"linear-gradient(to right, #000, #fff)");
    EXPECT_EQ(argb(g), (QList<QRgb>{0x00000000, 0xFF000000, 0xFFFFFFFF}));
    EXPECT_EQ(g.stops, (QList<double>{0.0, 0.5, 1.0}));
    expectPoint(g.end, std::sqrt(0.5), std::sqrt(0.5));
}

TEST(CssLinear, CommasInsideFunctionsAndExplicitStops)
{
    const auto g = Css::linear(u"linear-gradient(135deg, rgba(0,0,0,0.5) 20%, #fff)");
    EXPECT_EQ(argb(g), (QList<QRgb>{0x80000000, 0xFFFFFFFF}));
    EXPECT_EQ(g.stops, (QList<double>{0.2, 1.0}));

    // explicit stops stay as written: unsorted, unclamped, neighbours not moved
    const auto odd = Css::linear(u"linear-gradient(10deg, #000 80%, #111 150%, #222, #333 10%)");
    ASSERT_EQ(odd.stops.size(), 4);
    EXPECT_DOUBLE_EQ(odd.stops[0], 0.8);
    EXPECT_DOUBLE_EQ(odd.stops[1], 1.5);
    // A stop without a position gets its index over the last index, here 2 / 3, whatever its
    // neighbours say.
    EXPECT_DOUBLE_EQ(odd.stops[2], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(odd.stops[3], 0.1);

    // a percentage not after white space is part of the colour text
    const auto glued = Css::linear(u"linear-gradient(#000 1.5.5%, #fff 5.%)");
    EXPECT_EQ(argb(glued), (QList<QRgb>{0xFF000000, 0xFF000000})); // "#" and a text of another length
    EXPECT_EQ(glued.stops, (QList<double>{0.0, 1.0}));
}

TEST(CssLinear, DegenerateInputsGiveTransparentOrOneColour)
{
    const auto empty = Css::linear(u"linear-gradient(45deg)");
    EXPECT_EQ(argb(empty), (QList<QRgb>{0, 0}));

    // A bare colour is doubled to make a flat gradient, with no stops listed.
    const auto colour = Css::linear(u"#7C5CFF");
    EXPECT_EQ(argb(colour), (QList<QRgb>{0xFF7C5CFF, 0xFF7C5CFF}));
    expectPoint(colour.begin, -1, 0);
    expectPoint(colour.end, 1, 0);
    EXPECT_TRUE(colour.stops.isEmpty());

    // With one colour, index over last index would be 0 / 0, so its stop has to be plain 0.
    const auto single = Css::linear(u"linear-gradient(#fff)");
    EXPECT_EQ(single.stops, (QList<double>{0.0}));

    // Broken brackets must not yield a visible colour; an empty colour list would pass too.
    for (const char16_t *text : {u"linear-gradient", u"linear-gradient(", u"linear-gradient)(", u"linear-gradient(,,)",
             u"linear-gradient(((,)))"}) {
        const auto g = Css::linear(text);
        for (const QColor &c : g.colors)
            EXPECT_EQ(c.alpha(), 0) << QString::fromUtf16(text).toStdString();
    }
}

TEST(CssLinear, SplitTopLevelKeepsEmptyParts)
{
    const auto parts = Css::splitTopLevel(u"a,(b,c),,");
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], u"a");
    EXPECT_EQ(parts[1], u"(b,c)");
    EXPECT_TRUE(parts[2].isEmpty());
    EXPECT_TRUE(parts[3].isEmpty());
    // an unbalanced ")" makes the depth negative, so later commas never split
    EXPECT_EQ(Css::splitTopLevel(u"a),b,c").size(), 1);
}

TEST(CssGradient, SamplesBetweenStops)
{
    const auto g = Css::linear(u"linear-gradient(90deg, #000000, #ffffff)");
    // Positions beyond the stops take the nearest end colour.
    EXPECT_EQ(g.sample(-1).rgba(), 0xFF000000);
    EXPECT_EQ(g.sample(2).rgba(), 0xFFFFFFFF);
    EXPECT_NEAR(g.sample(0.5).redF(), 0.5, 0.01);
}

} // namespace
