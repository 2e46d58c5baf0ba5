// The settings views' number and text rules: sizes, percentages, folder plurals, the activity strip, the
// text-size slider, swatch matching, the ring chart's rest and the activity card's times.
#include "features/settings/SettingsFormat.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

#include <numbers>

using settings::SettingsFormat;

// The unit is chosen from the byte count before rounding. 1048575 is one byte short of a megabyte,
// so it stays in КБ and rounds up to "1024 КБ". КБ shows no decimals (1536 / 1024 = 1.5 becomes
// 2), МБ shows one and ГБ two.
TEST(SettingsFormatTest, SizesCutAtPowersOf1024)
{
    const std::pair<qint64, const char16_t *> cases[] = {
        {0, u"0 Б"},
        {1023, u"1023 Б"},
        {1024, u"1 КБ"},
        {1536, u"2 КБ"},
        {1048575, u"1024 КБ"},
        {1048576, u"1.0 МБ"},
        {1572864, u"1.5 МБ"},
        {1073741824LL + 268435456LL, u"1.25 ГБ"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(SettingsFormat::size(bytes), QString::fromUtf16(text)) << bytes;
}

TEST(SettingsFormatTest, PercentagesAndFolderCounts)
{
    // A whole number loses its decimal part, while other values keep one digit.
    EXPECT_EQ(SettingsFormat::percent(4.0), QStringLiteral("4%"));
    EXPECT_EQ(SettingsFormat::percent(46.2), QStringLiteral("46.2%"));
    EXPECT_EQ(SettingsFormat::percent(9.7), QStringLiteral("9.7%"));
    // Russian plurals follow the last digit, except that 11 and 12 take the "чатов" form. That
    // exception looks at the last two digits, which is why 112 is listed beside 22.
    const std::pair<int, const char16_t *> counts[] = {{0, u"0 чатов"}, {1, u"1 чат"}, {2, u"2 чата"}, {3, u"3 чата"},
        {5, u"5 чатов"}, {11, u"11 чатов"}, {12, u"12 чатов"}, {21, u"21 чат"}, {22, u"22 чата"}, {112, u"112 чатов"}};
    for (const auto &[n, text] : counts)
        EXPECT_EQ(SettingsFormat::chatCount(n), QString::fromUtf16(text)) << n;
}

TEST(SettingsFormatTest, ActivityStripTextPerKind)
{
    // The expected texts are the Russian source strings, so no translation may be active.
    l10n::L10n::I().reset();
    struct Case
    {
        const char *kind, *app, *title;
        const char16_t *text;
    };
    // Listening and watching join app and title. Playing names only the title and falls back to
    // the app when the title is empty. An empty kind gives the text for no activity.
    const Case cases[] = {
        {"", "", "", u"Ничего не транслируется"},
        {"listening", "Spotify", "Song", u"Слушает Spotify · Song"},
        {"watching", "mpv", "Film", u"Смотрит mpv · Film"},
        {"playing", "Steam", "Chess", u"Играет в Chess"},
        {"playing", "Steam", "", u"Играет в Steam"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsFormat::activityLine(
                      QString::fromLatin1(c.kind), QString::fromLatin1(c.app), QString::fromLatin1(c.title)),
            QString::fromUtf16(c.text))
            << c.kind;
}

TEST(SettingsFormatTest, TextSizeSliderClampsAndQuantises)
{
    // Position 0.5 on the range 0.85 to 1.3 is 0.85 + 0.5 * 0.45 = 1.075, which then snaps to a
    // 0.05 step.
    EXPECT_DOUBLE_EQ(SettingsFormat::scaleAt(0.5), 1.05); // 1.075 sits just under the half step
    EXPECT_DOUBLE_EQ(SettingsFormat::scaleAt(0.0), 0.85);
    EXPECT_DOUBLE_EQ(SettingsFormat::scaleAt(1.0), 1.3);
    // Positions outside 0 to 1 end at the nearest limit.
    EXPECT_DOUBLE_EQ(SettingsFormat::scaleAt(-3), 0.85);
    EXPECT_DOUBLE_EQ(SettingsFormat::scaleAt(7), 1.3);
    // The opposite direction, from scale to slider position: 0.5 here is a scale below the 0.85
    // minimum, not the middle of the track.
    EXPECT_DOUBLE_EQ(SettingsFormat::scaleFraction(0.5), 0.0);
    EXPECT_DOUBLE_EQ(SettingsFormat::scaleFraction(2.0), 1.0);
    EXPECT_DOUBLE_EQ(SettingsFormat::clampScale(0.2), 0.85);
    EXPECT_DOUBLE_EQ(SettingsFormat::clampScale(1.6), 1.3);
    // Same position as the first check, but without snapping to a step.
    EXPECT_DOUBLE_EQ(SettingsFormat::scaleValue(0.5), 1.075);
}

TEST(SettingsFormatTest, SwatchesMatchByArgbAndTheRingLeavesItsRest)
{
    EXPECT_TRUE(SettingsFormat::sameColor(QColor(QStringLiteral("#7C5CFF")), QColor(0x7C, 0x5C, 0xFF)));
    EXPECT_FALSE(SettingsFormat::sameColor(QColor(QStringLiteral("#7C5CFF")), QColor(0x7C, 0x5C, 0xFE)));
    // Alpha takes part in the comparison, so a half-transparent colour differs from the opaque one
    // with the same RGB.
    EXPECT_FALSE(SettingsFormat::sameColor(QColor(0x7C, 0x5C, 0xFF, 0x80), QColor(0x7C, 0x5C, 0xFF)));
    // The shares add up to 99.8, leaving 0.2 percent of the full circle in radians. The tolerance
    // absorbs the rounding of the decimal sums. Shares above 100 leave 0, not a negative angle,
    // and no shares leave the whole circle.
    EXPECT_NEAR(SettingsFormat::donutRemainder({46.2, 34.7, 9.7, 5.2, 4.0}), 0.002 * 2 * std::numbers::pi, 1e-9);
    EXPECT_DOUBLE_EQ(SettingsFormat::donutRemainder({60, 50}), 0.0);
    EXPECT_DOUBLE_EQ(SettingsFormat::donutRemainder({}), 2 * std::numbers::pi);
}

TEST(SettingsFormatTest, ActivityCardTimes)
{
    // Times are in milliseconds: 205'000 is 205 s, or 3:25.
    const qint64 start = 1'000'000;
    const qint64 end = start + 205'000;
    EXPECT_EQ(SettingsFormat::playTimes(start, end, start + 65'000), QStringLiteral("1:05 / 3:25"));
    EXPECT_EQ(SettingsFormat::playTimes(start, end, start + 66'400), QStringLiteral("1:06 / 3:25"));
    // The elapsed time is held between 0 and the full length, so a clock past the end or before
    // the start shows neither an overrun nor a negative time.
    EXPECT_EQ(SettingsFormat::playTimes(start, end, end + 90'000), QStringLiteral("3:25 / 3:25"));
    EXPECT_EQ(SettingsFormat::playTimes(start, end, start - 5'000), QStringLiteral("0:00 / 3:25"));
    // An end of 0 means there is no known length, and the text is empty.
    EXPECT_EQ(SettingsFormat::playTimes(start, 0, start + 65'000), QString());
    EXPECT_DOUBLE_EQ(SettingsFormat::playFraction(start, end, end + 1), 1.0);
    // Start equal to end would divide by zero, so the fraction is 0.
    EXPECT_DOUBLE_EQ(SettingsFormat::playFraction(start, start, start + 1), 0.0);
    EXPECT_EQ(SettingsFormat::clock(-4), QStringLiteral("0:00"));
    // Minutes run on past 59 because there is no hours field: 3725 = 62 * 60 + 5.
    EXPECT_EQ(SettingsFormat::clock(3725), QStringLiteral("62:05"));
}

TEST(SettingsFormatTest, GameCardLine)
{
    const qint64 start = 10'000'000;
    // Only whole minutes are shown, so the extra 5 ms vanish. Below one minute (59 s) the time
    // part is left out together with its separator.
    EXPECT_EQ(SettingsFormat::gameLine(QStringLiteral("Ranked"), start, start + 125 * 60'000 + 5),
        QStringLiteral("Ranked · 125 мин"));
    EXPECT_EQ(SettingsFormat::gameLine(QStringLiteral("Ranked"), start, start + 59'000), QStringLiteral("Ranked"));
    EXPECT_EQ(SettingsFormat::gameLine(QString(), start, start + 3 * 60'000), QStringLiteral("3 мин"));
    // A start of 0 means unknown. Taken as a real time it would give 166 minutes.
    EXPECT_EQ(SettingsFormat::gameLine(QString(), 0, start), QString());
}
