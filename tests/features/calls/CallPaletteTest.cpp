/*
 * Checks the call palette's static helpers for durations and Russian participant counts against
 * tables, then the colours it derives from a brand colour: text on the brand, a lightened accent
 * and translucent backgrounds.
 */
#include "features/calls/CallPalette.h"

#include <gtest/gtest.h>

#include <vector>

using calls::CallPalette;

namespace {

TEST(CallPaletteText, DurationsAndParticipantWords)
{
    const std::pair<qint64, const char *> durations[]
        = {{0, "00:00"}, {65, "01:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {36061, "10:01:01"}};
    for (const auto &[sec, text] : durations)
        EXPECT_EQ(CallPalette::fmtCallDuration(sec), QString::fromLatin1(text)) << sec;

    // The last two digits decide before the last one: 21 and 101 take the singular, 22 and 104 the
    // second form, yet 11 to 14, 111 and 112 take the third.
    const std::pair<std::vector<int>, const char *> words[] = {
        {{1, 21, 101}, "участник"},
        {{2, 3, 4, 22, 104}, "участника"},
        {{0, 5, 11, 12, 13, 14, 111, 112}, "участников"},
    };
    for (const auto &[counts, word] : words) {
        for (const int n : counts)
            EXPECT_EQ(CallPalette::participantsLabel(n), QString::number(n) + u' ' + QString::fromUtf8(word)) << n;
    }
}

TEST(CallPaletteColours, OnBrandThresholdAndDerivedColours)
{
    CallPalette palette;
    EXPECT_EQ(palette.brand().rgba(), 0xFF7C5CFFu);
    EXPECT_EQ(palette.onBrand(), QColor(Qt::white));
    palette.setBrandArgb(0xFFFFF59Du); // pale yellow
    EXPECT_EQ(palette.onBrand().rgba(), 0xFF0B0812u);
    // Around the threshold: just above and just below 0.55.
    EXPECT_GT(CallPalette::relativeLuminance(QColor(200, 200, 200)), 0.55);
    EXPECT_EQ(CallPalette::onBrandFor(QColor(200, 200, 200)).rgba(), 0xFF0B0812u);
    EXPECT_LT(CallPalette::relativeLuminance(QColor(190, 190, 190)), 0.55);
    EXPECT_EQ(CallPalette::onBrandFor(QColor(190, 190, 190)), QColor(Qt::white));

    palette.setBrandArgb(0xFF000000u);
    // Black has no red of its own, so the whole 0.28 is lightening; the tolerance leaves room for
    // channel rounding.
    EXPECT_NEAR(palette.accent().redF(), 0.28, 0.01);
    EXPECT_NEAR(palette.accentSoft().alphaF(), 0.16, 0.01);
    EXPECT_NEAR(palette.dangerSoftBg().alphaF(), 0.16, 0.01);
}

} // namespace
