// The rules behind the shared components: icon documents, avatar sizes, glass, fades, delays, springs and
// search highlighting, the spinner arc.
#include "widgets/AvatarDiscs.h"
#include "widgets/AvatarLook.h"
#include "widgets/Effects.h"
#include "widgets/HighlightSpans.h"
#include "widgets/MobileTokens.h"
#include "widgets/MorphFlight.h"
#include "widgets/SpinArc.h"
#include "widgets/Style.h"
#include "widgets/SvgIcon.h"

#include <QSignalSpy>
#include <QSvgRenderer>
#include <gtest/gtest.h>

#include <numbers>

using widgets::SvgIcon;

// The outlined form is compared as one whole string, so attribute order, spacing and number
// formatting are all pinned. The filled form is checked only for the run of attributes that
// changes.
TEST(SvgIcon, DocumentAttributesOutlinedAndFilled)
{
    SvgIcon::IconStyle style{
        QStringLiteral("M20 6 9 17l-5-5"), QColor(0x12, 0xab, 0xff), 2, false, QStringLiteral("0 0 24 24")};
    // The side that is not painted gets "none" with a plain "1" for opacity, while the painted
    // side's opacity and the stroke width are formatted numbers: "1.0" and "2.0".
    EXPECT_EQ(SvgIcon::document(style),
        QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" fill-opacity=\"1\" "
            "stroke=\"#12abff\" stroke-opacity=\"1.0\" stroke-width=\"2.0\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\"><path d=\"M20 6 9 17l-5-5\"/></svg>"));
    style.filled = true;
    style.strokeWidth = 1.8;
    // QColor keeps alpha in 16 bits, so 0.5 is stored as a value just off it. The document must
    // round to print "0.5", and must put it on the fill, the side now painted.
    style.color.setAlphaF(0.5);
    const QString filled = SvgIcon::document(style);
    EXPECT_TRUE(filled.contains(QStringLiteral(
        "fill=\"#12abff\" fill-opacity=\"0.5\" stroke=\"none\" stroke-opacity=\"1\" stroke-width=\"1.8\"")))
        << filled.toStdString();
}

TEST(SvgIcon, HexChannels)
{
    EXPECT_EQ(SvgIcon::hex(QColor(255, 0, 0)), QStringLiteral("#ff0000"));
    QColor almost;
    // Channels near a step: 0.999 must give ff and 0.5 must give 80. Scaling by 255 and cutting
    // off the fraction would give fe and 7f.
    almost.setRgbF(0.999f, 0.0f, 0.5f, 0.2f);
    EXPECT_EQ(SvgIcon::hex(almost), QStringLiteral("#ff0080")); // alpha never part of it
}

// Both strings carry a quote that would end their attribute early if it were written raw, letting
// the rest become elements or attributes of the document.
TEST(SvgIcon, PathDataCannotBreakTheDocument)
{
    SvgIcon::IconStyle style;
    style.path = QStringLiteral("M0 0\"/><script>x</script><path d=\"M1 1");
    style.viewBox = QStringLiteral("0 0 24 24\" onload=\"x");
    const QString doc = SvgIcon::document(style);
    EXPECT_FALSE(doc.contains(QStringLiteral("<script>")));
    // Only the raw quote before the word is ruled out; the word itself may stay as text inside the
    // viewBox value.
    EXPECT_FALSE(doc.contains(QStringLiteral("\" onload")));
    EXPECT_EQ(doc.count(QStringLiteral("<path ")), 1);
    QSvgRenderer renderer(doc.toUtf8()); // still one well-formed document
    EXPECT_TRUE(renderer.isValid());
}

// The width is ratio times size, held between 1 and 4096: 1.5 x 40 gives 60, size 0 gives 1, and 4
// x 5000 stops at 4096. A ratio of 0 counts as 1. The variant is the stored size that covers the
// width: 160 still takes 160, 161 takes 512, and 600 is past both and gives 0.
TEST(AvatarLook, DecodeWidthAndVariant)
{
    const struct
    {
        double ratio;
        double size;
        int width;
        int variant;
    } cases[] = {{1.5, 40, 60, 160}, {2, 200, 400, 512}, {2, 300, 600, 0}, {1, 0, 1, 160}, {0, 80, 80, 160},
        {1, 160, 160, 160}, {1, 161, 161, 512}, {4, 5000, 4096, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(widgets::AvatarLook::decodeWidth(c.ratio, c.size), c.width) << c.ratio << "x" << c.size;
        EXPECT_EQ(widgets::AvatarLook::variantFor(c.width), c.variant) << c.width;
    }
}

// An empty path stays empty instead of becoming the bare host. A path is put after the base, a
// full address is kept, and the version joins with "?" or, after an existing query, with "&".
// Version 0 adds nothing.
TEST(AvatarLook, PhotoAddressWithVersion)
{
    const QString base = QStringLiteral("https://host");
    EXPECT_EQ(widgets::AvatarLook::photoAddress({}, 3, base), QString());
    EXPECT_EQ(widgets::AvatarLook::photoAddress(QStringLiteral("/media/a.jpg"), 3, base),
        QStringLiteral("https://host/media/a.jpg?v=3"));
    EXPECT_EQ(widgets::AvatarLook::photoAddress(QStringLiteral("/media/a.jpg?e=1"), 3, base),
        QStringLiteral("https://host/media/a.jpg?e=1&v=3"));
    EXPECT_EQ(widgets::AvatarLook::photoAddress(QStringLiteral("https://cdn/a.jpg"), 0, base),
        QStringLiteral("https://cdn/a.jpg"));
}

// The disc fills its square: the gradient at the centre, nothing in the corners; a request the provider cannot
// read (a broken address, a gradient without colours) gives a clear picture of the asked size.
TEST(AvatarDiscs, PaintsTheGradientDiscAndReadsItsOwnAddresses)
{
    const QString css = QStringLiteral("linear-gradient(135deg,#5C8CFF 0%,#7C5CFF 100%)");
    const QUrl url = widgets::AvatarDiscs::sourceFor(css);
    EXPECT_EQ(url.scheme(), QStringLiteral("image"));
    EXPECT_EQ(url.host(), QStringLiteral("avatardisc"));
    widgets::AvatarDiscs provider;
    QSize size;
    // An image provider is given the id without the slash that starts the URL's path, so the test
    // strips it as well.
    const QImage disc = provider.requestImage(url.path().mid(1), &size, QSize(56, 56));
    ASSERT_EQ(disc.size(), QSize(56, 56));
    EXPECT_EQ(size, QSize(56, 56));
    const QColor centre = disc.pixelColor(28, 28);
    // In a square the centre lies half way along a 135 degree gradient: red (5C + 7C) / 2 = 6C,
    // green (8C + 5C) / 2 = 74, and blue is FF at both ends.
    EXPECT_NEAR(centre.red(), 0x6C, 6);
    EXPECT_NEAR(centre.green(), 0x74, 6);
    EXPECT_EQ(centre.blue(), 0xFF);
    for (const QPoint corner : {QPoint(0, 0), QPoint(55, 0), QPoint(0, 55), QPoint(55, 55)})
        EXPECT_EQ(disc.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();
    // An invalid size means the caller asked for none, so the default side is used.
    EXPECT_EQ(provider.requestImage(url.path().mid(1), &size, QSize()).size(),
        QSize(widgets::AvatarDiscs::kDefaultSide, widgets::AvatarDiscs::kDefaultSide));

    // Three ways to have no gradient: an id that does not decode, a well-formed address whose
    // style has no colours, and an empty id.
    for (const QString &id : {QStringLiteral("%%%not-base64"),
             widgets::AvatarDiscs::sourceFor(QStringLiteral("none")).path().mid(1), QString()}) {
        const QImage blank = provider.requestImage(id, &size, QSize(20, 20));
        ASSERT_EQ(blank.size(), QSize(20, 20)) << id.toStdString();
        EXPECT_EQ(blank.pixelColor(10, 10).alpha(), 0) << id.toStdString();
    }
}

TEST(Effects, GlassAlphaAndPlate)
{
    // 0.8 is the floor: 0.09 is raised to it, 0.95 passes through, and no argument gives the floor
    // itself.
    EXPECT_DOUBLE_EQ(widgets::Effects::glassFillAlpha(0.09), 0.8);
    EXPECT_DOUBLE_EQ(widgets::Effects::glassFillAlpha(0.95), 0.95);
    EXPECT_DOUBLE_EQ(widgets::Effects::glassFillAlpha(), 0.8);
    const QColor dark = widgets::Effects::glassPlateColor(true, 0.8);
    // rgb() reports full opacity whatever the alpha, so the colour is compared here and the alpha
    // separately.
    EXPECT_EQ(dark.rgb(), QColor(20, 20, 25).rgb());
    EXPECT_NEAR(dark.alphaF(), 0.8, 0.01);
    EXPECT_EQ(widgets::Effects::glassPlateColor(false, 1).rgb(), QColor(Qt::white).rgb());
}

TEST(Effects, EdgeFadeStops)
{
    // value() reads a missing stop as 0, so a list that is too short fails at the last stop, which
    // must be 1, instead of reading out of bounds.
    const auto near = [](const QList<double> &got, const QList<double> &want) {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got.value(i), want.value(i), 1e-9) << i;
    };
    // The inner stops are 20 / 200 = 0.1 and 1 - 30 / 200 = 0.85.
    near(widgets::Effects::edgeFadeStops(200, 20, 30), {0, 0.1, 0.85, 1});
    // The fades overlap here: 20 / 40 = 0.5 lies past 1 - 30 / 40 = 0.25, so both stops move to
    // their mean, 0.375, and the list never goes backwards.
    near(widgets::Effects::edgeFadeStops(40, 20, 30), {0, 0.375, 0.375, 1}); // 0.5 and 0.25 meet
    near(widgets::Effects::edgeFadeStops(0, 0.5, 0.25), {0, 0.5, 0.75, 1}); // height 0 counts as 1
    EXPECT_DOUBLE_EQ(widgets::Effects::edgeFadeStop(2, 200, 20, 30), 0.85);
}

TEST(Effects, StaggerDelaysAndKeyboardLift)
{
    // Each step adds 40 ms up to index 12; later items share its 480 ms, and a negative index
    // waits for nothing.
    for (const auto &[index, ms] : {std::pair{0, 0}, {5, 200}, {12, 480}, {20, 480}, {-3, 0}})
        EXPECT_EQ(widgets::Effects::staggerDelayMs(index), ms) << index;
    EXPECT_EQ(widgets::Effects::keyboardLift(0, 800, 1, 800), 0);
    EXPECT_EQ(widgets::Effects::keyboardLift(300, 800, 1, 800), 300); // the window did not shrink
    EXPECT_EQ(widgets::Effects::keyboardLift(300, 800, 1, 600), 0); // it shrank by 200 > 135
}

TEST(HighlightSpans, RunTable)
{
    using widgets::TextRun;
    // Runs are start, length and whether they match, and together they cover the text in order.
    // The query is trimmed and compared without case, in Cyrillic too. After a match the search
    // goes on from its end, so "aa" in "aaaa" is found twice, not three times, and touching
    // matches stay separate. An empty query returns the text as one plain run, even an empty text.
    const struct
    {
        QString text;
        QString query;
        QList<TextRun> runs;
    } cases[] = {
        {"Hello World", "  WORLD ", {{0, 6, false}, {6, 5, true}}},
        {"Hello", "xyz", {{0, 5, false}}},
        {"Hello", "hello", {{0, 5, true}}},
        {"aaaa", "aa", {{0, 2, true}, {2, 2, true}}},
        {"", "a", {}},
        {"", "", {{0, 0, false}}},
        {"ПРИВЕТ мир", "привет", {{0, 6, true}, {6, 4, false}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(widgets::highlightSpans(c.text, c.query), c.runs)
            << c.text.toStdString() << "/" << c.query.toStdString();
    // The text's own angle brackets are escaped while the highlight's tags stay markup.
    EXPECT_EQ(widgets::highlightRichText(QStringLiteral("a<b>a"), QStringLiteral("b"), QStringLiteral("#ff0000"), 600),
        QStringLiteral("a&lt;<font color=\"#ff0000\"><b>b</b></font>&gt;a"));
}

TEST(Style, FamiliesAndDefaults)
{
    const QStringList desktop = widgets::Style::desktopFamilies();
    // The extra parentheses keep the macro from splitting the braced list at its commas. Order
    // matters, as Qt tries the families from first to last.
    EXPECT_EQ(desktop,
        (QStringList{"Inter", "Segoe UI Variable Text", "Segoe UI Emoji", "system-ui", "Roboto", "Noto Color Emoji"}));
    auto *style = widgets::Style::create(nullptr, nullptr);
    const QFont mts = style->mts();
    EXPECT_EQ(
        mts.families(), (QStringList{"Inter", "SF Pro Text", "Roboto", "Segoe UI", "system-ui", "Noto Color Emoji"}));
    EXPECT_EQ(mts.pixelSize(), 14);
    EXPECT_EQ(mts.weight(), QFont::Normal);
    EXPECT_EQ(style->mtsH(800, 21).weight(), QFont::ExtraBold);
    EXPECT_EQ(style->ts(12, 500).weight(), QFont::Medium);
}

TEST(Spring, OvershootsThenSettles)
{
    double peak = 0;
    // Sampled at each millisecond of the first second; value() takes seconds.
    for (int ms = 0; ms < 1000; ++ms)
        peak = std::max(peak, widgets::SpringCurve::value(ms / 1000.0));
    EXPECT_GT(peak, 1.0); // slightly under-damped
    EXPECT_LT(peak, 1.01);
    const double settle = widgets::SpringCurve::settleSeconds();
    EXPECT_GT(settle, 0.2);
    EXPECT_LT(settle, 1.0);
    EXPECT_NEAR(widgets::SpringCurve::value(settle), 1.0, 1e-3);
}

TEST(MorphFlight, FliesWithoutOvershootAndSkipsWhenNothingMoves)
{
    widgets::MorphFlight flight;
    // The spy must be attached before the first start(), which reports the end from inside the
    // call when nothing moves.
    QSignalSpy finished(&flight, &widgets::MorphFlight::finished);
    flight.setFrom(QRectF(0, 0, 10, 10));
    flight.setTo(QRectF(0, 0, 10, 10));
    flight.start();
    EXPECT_EQ(finished.size(), 1); // equal rectangles: nothing to fly
    EXPECT_FALSE(flight.running());

    flight.setTo(QRectF(100, 50, 20, 20));
    double maxX = 0;
    // Records the furthest x seen during the flight, so an overshoot past 100 shows even though
    // the final rectangle is right.
    QObject::connect(
        &flight, &widgets::MorphFlight::progressChanged, [&] { maxX = std::max(maxX, flight.rect().x()); });
    flight.start();
    EXPECT_TRUE(flight.running());
    ASSERT_TRUE(finished.wait(3000));
    EXPECT_LE(maxX, 100.0);
    EXPECT_EQ(flight.rect(), QRectF(100, 50, 20, 20));

    // With reduced motion start() finishes at once although the rectangles differ. The count of 3
    // is the skipped flight, the real one and this one.
    flight.setReduceMotion(true);
    flight.setFrom(QRectF(0, 0, 1, 1));
    flight.start();
    EXPECT_EQ(finished.size(), 3);
    EXPECT_FALSE(flight.running());
}

TEST(MobileTokens, TableAndBlurLevels)
{
    using widgets::MobileTokens;
    const theme::ThemeTokens dark(theme::AppTheme::Dark, 1, QColor(0x7C, 0x5C, 0xFF), QString(), 1.0);
    const theme::ThemeTokens light(theme::AppTheme::Light, 7, QColor(0x7C, 0x5C, 0xFF), QString(), 1.0);
    // The tolerance is a little over one 8-bit step (1 / 255 is about 0.004), so rounding of the
    // stored alpha passes.
    EXPECT_NEAR(MobileTokens::mHover(dark).alphaF(), 0.08, 0.005);
    EXPECT_EQ(MobileTokens::mHover(light).rgb(), QColor(28, 21, 50).rgb());
    EXPECT_NEAR(MobileTokens::mCardBg(light).alphaF(), 0.6, 0.005);
    EXPECT_EQ(MobileTokens::mAccentSoft(dark).rgb(), QColor(0x7C, 0x5C, 0xFF).rgb());
    EXPECT_NEAR(MobileTokens::mLensBg(light).alphaF(), 0.22, 0.005);
    // rgba() is ordered alpha, red, green, blue: the leading FF requires the gap to be fully
    // opaque.
    EXPECT_EQ(MobileTokens::mStoryGap(dark).rgba(), 0xFF08080Cu);
    EXPECT_EQ(MobileTokens::mStoryGap(light).rgba(), 0xFFFAF8FFu);
    EXPECT_EQ(MobileTokens::mBlur(dark), 26);
    EXPECT_EQ(MobileTokens::blurForLevel(5), 36);
    EXPECT_EQ(MobileTokens::blurForLevel(-1), 16);
    EXPECT_EQ(MobileTokens::glassIcon(light), light.dim());
}

TEST(SpinArc, WrapsAndRepaintsOnlyOnChange)
{
    using widgets::SpinArc;
    // One full turn must land exactly on the start, or the arc would jump when progress goes from
    // 1 back to 0.
    EXPECT_DOUBLE_EQ(SpinArc::startAngle(0), SpinArc::startAngle(1));
    EXPECT_NEAR(SpinArc::startAngle(0.25), std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(SpinArc::startAngle(1.25), std::numbers::pi / 2, 1e-9);

    SpinArc arc;
    arc.setProgress(0.5);
    arc.setProgress(0.5);
    arc.setColor(Qt::white); // the default
    // Of the three calls above only the first changes anything; the repeated progress and the
    // default colour must not ask for a repaint.
    EXPECT_EQ(arc.paints(), 1);
    arc.setColor(QColor(0xCC, 0xFF, 0xFF, 0xFF));
    EXPECT_EQ(arc.paints(), 2);
}
