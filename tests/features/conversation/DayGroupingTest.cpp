// Day rows, day keys and day labels of a message list.
#include "features/conversation/DayGrouping.h"
#include "features/conversation/DayLabel.h"
#include "state/AppStateFixture.h"

#include <QDateTime>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace conversation;

namespace {

// A message on a day ("" for none) from a sender, incoming unless `out`.
state::MessagePtr msg(const QString &day, const QString &sender = QStringLiteral("s"), bool out = false)
{
    auto m = std::make_shared<model::Message>();
    m->date = day;
    m->sender = sender;
    m->out = out;
    m->time = QStringLiteral("10:15");
    return m;
}

// Flattens rows into one comparable line: a day row prints its date, a message row its index with
// "s" if it starts a group and "e" if it ends one. A lone message reads "0se", the middle of a run
// just "1".
QString describe(const std::vector<ChatListRow> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << (r.isDay()
                ? r.day
                : QStringLiteral("%1%2%3").arg(r.index).arg(r.groupStart ? "s" : "").arg(r.groupEnd ? "e" : ""));
    return out.join(QLatin1Char(' '));
}

} // namespace

// A message without a valid date takes the nearest valid one before it, those at the start take
// the first valid one after them, and the fallback serves only when the whole list has none.
TEST(DayGrouping, EffectiveDatesFillFromNeighboursAndIgnoreDatesThatDoNotParse)
{
    const QString fb = QStringLiteral("2024-06-01");
    struct Case
    {
        QStringList own;
        QStringList expected;
    };
    // In the row with two unusable texts, both take 2024-03-07 from before them rather than
    // 2024-03-09 from after. "2024-13-40" has the right form but names no real day, so matching
    // the pattern alone wouldn't do.
    const Case cases[] = {
        {{}, {}},
        {{"2024-03-07", "", "2024-03-08"}, {"2024-03-07", "2024-03-07", "2024-03-08"}},
        {{"", "", "2024-03-08", ""}, {"2024-03-08", "2024-03-08", "2024-03-08", "2024-03-08"}},
        {{"", ""}, {fb, fb}},
        // Stored date texts that are no day: placed by the neighbours like undated messages.
        {{"2024-03-07", "вчера", "2024-13-40", "2024-03-09"}, {"2024-03-07", "2024-03-07", "2024-03-07", "2024-03-09"}},
        {{"garbage", "2024-03-09"}, {"2024-03-09", "2024-03-09"}},
        {{"garbage"}, {fb}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(effectiveDates(c.own, fb), c.expected) << c.own.join(',').toStdString();
}

TEST(DayGrouping, MessagesWithoutTimeUseTheirStoredDateOnlyWhenItParses)
{
    auto bad = msg(QStringLiteral("14.03.2024 ??"));
    // With timeUnix at zero the stored text is what is left to go by. It doesn't parse, so the
    // message joins 2024-03-13 before it, and its label shows the time without a day.
    bad->timeUnix = 0;
    const state::MessageList list{msg("2024-03-13"), bad, msg("2024-03-14")};
    const auto rows = buildDayRows(list, "2024-03-20");
    EXPECT_EQ(describe(rows), QStringLiteral("2024-03-13 0s 1e 2024-03-14 2se"));
    EXPECT_EQ(sentWhenLabel(*bad, "2024-03-20"), QStringLiteral("10:15"));
}

// A group goes on only while sender, direction and day all stay the same, and a day row opens each
// new day. Message rows are numbered by their place in the list, so day rows don't shift the
// index.
TEST(DayGrouping, RowsGroupBySenderDirectionAndDay)
{
    struct Case
    {
        state::MessageList messages;
        const char *expected;
    };
    // Two cases are easy to break: sender "b" incoming and then outgoing makes two groups despite
    // the equal name, and an undated message in front of a dated one shares its day row and group.
    const Case cases[] = {
        {{}, ""},
        {{msg("2024-03-07")}, "2024-03-07 0se"},
        {{msg("2024-03-07"), msg("2024-03-07"), msg("2024-03-07")}, "2024-03-07 0s 1 2e"},
        {{msg("2024-03-07"), msg("2024-03-08")}, "2024-03-07 0se 2024-03-08 1se"},
        {{msg("2024-03-07", "a"), msg("2024-03-07", "b"), msg("2024-03-07", "b", true)}, "2024-03-07 0se 1se 2se"},
        {{msg("2024-03-07"), msg(""), msg("2024-03-08")}, "2024-03-07 0s 1e 2024-03-08 2se"},
        {{msg(""), msg("2024-03-08")}, "2024-03-08 0s 1e"},
        {{msg(""), msg("")}, "2024-06-01 0s 1e"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(buildDayRows(c.messages, "2024-06-01")), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(DayGrouping, SeparatorRowIndexFindsTheDayOrTheNextLater)
{
    const auto rows = buildDayRows({msg("2024-03-07"), msg("2024-03-07"), msg("2024-03-10")}, "2024-06-01");
    struct Case
    {
        const char *day;
        std::optional<int> expected;
    };
    // The rows are day, 0, 1, day, 2, so the separators are at 0 and 3. 2024-03-08 has no messages
    // and lands on the next later day at 3; past the last day there is nothing to go to.
    const Case cases[]
        = {{"2024-01-01", 0}, {"2024-03-07", 0}, {"2024-03-08", 3}, {"2024-03-10", 3}, {"2024-03-11", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(separatorRowIndex(rows, c.day), c.expected) << c.day;
    EXPECT_EQ(separatorRowIndex({}, "2024-03-07"), std::nullopt);
}

TEST(DayGrouping, UnreadOpenIndexCountsIncomingRowsFromTheNewest)
{
    // Rows oldest first: day, in0, in1, day, in2, out3, out4, out5 (list index 0 is out5).
    const state::MessageList list{msg("2024-03-07"), msg("2024-03-07"), msg("2024-03-08"),
        msg("2024-03-08", "me", true), msg("2024-03-08", "me", true), msg("2024-03-08", "me", true)};
    const auto rows = buildDayRows(list, "2024-06-01");
    // Six messages and two day rows. The expected indexes below depend on this exact layout, so
    // the test stops if it differs.
    ASSERT_EQ(rows.size(), 8u);
    struct Case
    {
        int n;
        int expected;
    };
    // Counting rows from the newest, out5 is 0, in2 is 3, the day row 4, in1 5 and in0 6. Outgoing
    // and day rows take up a position but don't count as unread. Asking for 9 stops at the oldest
    // incoming row, and zero or less stays at the newest.
    const Case cases[] = {{0, 0}, {-1, 0}, {1, 3}, {2, 5}, {3, 6}, {9, 6}};
    for (const auto &c : cases)
        EXPECT_EQ(unreadOpenIndex(list, rows, c.n), c.expected) << c.n;
    EXPECT_EQ(unreadOpenIndex(list, {}, 3), 0);
    // With no incoming message there is nothing to open at, so the newest row is used.
    const state::MessageList outgoing{msg("2024-03-08", "me", true)};
    EXPECT_EQ(unreadOpenIndex(outgoing, buildDayRows(outgoing, "2024-06-01"), 2), 0);
    // Rows built from a longer list than the one given: entries outside it are skipped.
    EXPECT_EQ(unreadOpenIndex({list[0]}, rows, 1), 6);
}

TEST(DayGrouping, DayLabels)
{
    struct Case
    {
        const char *day;
        const char *today;
        const char *expected;
    };
    // The day before is found by the calendar, so it works over a leap day and over New Year. The
    // year is shown only when it differs from today's, whether earlier or later, and text that is
    // no date comes back unchanged.
    const Case cases[] = {
        {"2024-03-07", "2024-03-07", "Сегодня"},
        {"2024-03-06", "2024-03-07", "Вчера"},
        {"2024-02-29", "2024-03-01", "Вчера"},
        {"2023-12-31", "2024-01-01", "Вчера"},
        {"2024-03-01", "2024-03-07", "1 марта"},
        {"2024-01-15", "2024-03-07", "15 января"},
        {"2023-05-09", "2024-03-07", "9 мая 2023 г."},
        {"2025-12-01", "2024-03-07", "1 декабря 2025 г."},
        {"no day", "2024-03-07", "no day"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dayLabel(QString::fromUtf8(c.day), QString::fromUtf8(c.today)), QString::fromUtf8(c.expected))
            << c.day;
}

TEST(DayGrouping, SentWhenAndMonthLabels)
{
    auto m = msg("2024-03-06");
    EXPECT_EQ(sentWhenLabel(*m, "2024-03-07"), QStringLiteral("вчера в 10:15"));
    EXPECT_EQ(sentWhenLabel(*m, "2024-03-06"), QStringLiteral("сегодня в 10:15"));
    EXPECT_EQ(sentWhenLabel(*msg("2023-05-09"), "2024-03-07"), QStringLiteral("9 мая 2023 г. в 10:15"));
    // Without a date there is no day to name, so the label is the bare time.
    EXPECT_EQ(sentWhenLabel(*msg(""), "2024-03-07"), QStringLiteral("10:15"));
    EXPECT_EQ(monthLabel(2024, 1), QStringLiteral("Январь 2024 г."));
    EXPECT_EQ(monthLabel(1999, 12), QStringLiteral("Декабрь 1999 г."));
    EXPECT_EQ(fmtDay(QDate(2024, 3, 7)), QStringLiteral("2024-03-07"));
    // The year isn't padded to four digits, so 812 stays three characters long. As text such a key
    // would sort after "2024-03-07".
    EXPECT_EQ(fmtDay(QDate(812, 11, 30)), QStringLiteral("812-11-30"));
}

TEST(DayGrouping, ExpandDayRangeAcrossAMonthInEitherOrder)
{
    // Both ends are included and the leap day is not skipped. Reversed ends give the same
    // ascending list, and an end that doesn't parse gives an empty one.
    const QStringList expected{"2024-02-28", "2024-02-29", "2024-03-01", "2024-03-02"};
    EXPECT_EQ(expandDayRange("2024-02-28", "2024-03-02"), expected);
    EXPECT_EQ(expandDayRange("2024-03-02", "2024-02-28"), expected);
    EXPECT_EQ(expandDayRange("2024-03-02", "2024-03-02"), QStringList{"2024-03-02"});
    EXPECT_TRUE(expandDayRange("2024-03-02", "x").isEmpty());
}

TEST(DayGrouping, CalendarDaysCountEveryMessageAndTakeTheFirstDrawableThumb)
{
    auto withMedia = [](const QString &day, model::MediaFile f) {
        auto m = msg(day);
        m->media << f;
        return m;
    };
    model::MediaFile bareVideo;
    bareVideo.kind = QStringLiteral("video");
    model::MediaFile video = bareVideo;
    video.poster = QStringLiteral("/media/p.jpg");
    model::MediaFile photo;
    photo.kind = QStringLiteral("photo");
    photo.isImage = true;
    photo.url = QStringLiteral("/media/a.jpg");
    model::MediaFile file;
    file.url = QStringLiteral("/media/a.pdf");

    // The first two files can't be drawn: a video without a poster and a file with no kind whose
    // address ends in .pdf. The third message's poster is therefore the thumb, and the photo after
    // it changes nothing. The undated message falls on the 7th, making its count 5.
    const auto days
        = calendarDays({withMedia("2024-03-07", bareVideo), withMedia("2024-03-07", file),
                           withMedia("2024-03-07", video), withMedia("2024-03-07", photo), msg(""), msg("2024-03-09")},
            "2024-06-01");
    // Asserted because the checks below index both entries.
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].first, QStringLiteral("2024-03-07"));
    EXPECT_EQ(days[0].second.count, 5);
    ASSERT_TRUE(days[0].second.thumb);
    EXPECT_EQ(days[0].second.thumb->poster, video.poster);
    EXPECT_EQ(days[1].first, QStringLiteral("2024-03-09"));
    EXPECT_EQ(days[1].second.count, 1);
    EXPECT_FALSE(days[1].second.thumb);
    EXPECT_TRUE(calendarDays({withMedia("2024-03-07", bareVideo)}, "2024-06-01")[0].second.thumb == std::nullopt);
}

TEST(DayGrouping, CalendarPhotoDaysFollowTheMediaKindRules)
{
    auto file = [](const char *kind, bool isImage, const char *url) {
        model::MediaFile f;
        f.kind = QString::fromUtf8(kind);
        f.isImage = isImage;
        // An empty argument leaves the optional address unset rather than set to empty text, which
        // is what the cases without an address need.
        if (*url)
            f.url = QString::fromUtf8(url);
        return f;
    };
    // With an empty kind the MIME type decides: image/png makes a thumb, image/svg+xml doesn't.
    model::MediaFile typed = file("", false, "/media/x");
    typed.mime = QStringLiteral("image/png");
    model::MediaFile svg = file("", false, "/media/x");
    svg.mime = QStringLiteral("image/svg+xml");
    model::MediaFile local = file("photo", false, "");
    local.path = QStringLiteral("/tmp/shot.jpg");
    model::MediaFile posterInMemory = file("video", false, "");
    posterInMemory.posterBytes = QByteArray("\xff\xd8", 2);
    struct Case
    {
        const char *what;
        model::MediaFile file;
        bool thumb;
    };
    // An explicit kind outranks other signs: "file" gives no thumb even when marked as an image,
    // and a video needs a poster, whatever isImage or its address say. A photo needs an address or
    // a local path.
    const Case cases[] = {
        {"photo with an address", file("photo", true, "/media/p.jpg"), true},
        {"file marked as an image", file("file", true, "/media/p.jpg"), false},
        {"file with a photo name", file("file", false, "/media/p.jpg"), false},
        {"photo without an address", file("photo", true, ""), false},
        {"photo on disk", local, true},
        {"untyped with an image type", typed, true},
        {"untyped with an SVG type", svg, false},
        {"other kind with a photo address", file("audio", false, "/media/c.webp"), true},
        {"video marked as an image, no poster", file("video", true, "/media/v.jpg"), false},
        {"video with its poster in memory", posterInMemory, true},
    };
    for (const Case &c : cases) {
        auto m = msg(QStringLiteral("2024-03-07"));
        m->media << c.file;
        const auto days = calendarDays({m}, QStringLiteral("2024-06-01"));
        ASSERT_EQ(days.size(), 1u) << c.what;
        EXPECT_EQ(days[0].second.thumb.has_value(), c.thumb) << c.what;
    }
}

// A pill's label follows the state's clock over midnight: today becomes yesterday, and a date of this year gains
// its year when the year turns.
class DayLabelTest : public AppStateTest
{ };

TEST_F(DayLabelTest, ThePillsLabelTurnsOverAtLocalMidnight)
{
    struct Case
    {
        QDateTime now;
        QString day;
        QString before;
        QString after;
    };
    // A QDateTime built from date and time alone is in local time, so both cases sit 30 seconds
    // before local midnight in whichever zone the test runs. In the second, the day is unchanged
    // but stops belonging to the current year.
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 7), QTime(23, 59, 30)), QStringLiteral("2024-03-07"), QStringLiteral("Сегодня"),
            QStringLiteral("Вчера")},
        {QDateTime(QDate(2024, 12, 31), QTime(23, 59, 30)), QStringLiteral("2024-03-07"), QStringLiteral("7 марта"),
            QStringLiteral("7 марта 2024 г.")},
    };
    for (const auto &c : cases) {
        clock.setNow(c.now.toMSecsSinceEpoch());
        DayLabel label;
        // The spy is attached before the app and day are set. The count of 1 checked below
        // therefore means that setting the app without a day didn't announce a change; only the
        // first real text did.
        QSignalSpy changed(&label, &DayLabel::textChanged);
        label.setApp(app.get());
        label.setDay(c.day);
        EXPECT_EQ(label.text(), c.before);
        // 29 seconds lead to 23:59:59, where nothing may change yet; the next second is midnight
        // and must bring exactly one more signal.
        clock.advance(29'000);
        EXPECT_EQ(label.text(), c.before);
        EXPECT_EQ(changed.count(), 1);
        clock.advance(1'000);
        EXPECT_EQ(label.text(), c.after) << c.now.toString().toStdString();
        EXPECT_EQ(changed.count(), 2);
        // The next turn is armed again, not a tight loop.
        EXPECT_GT(clock.nextDueIn(), 0);
    }
}

TEST_F(DayLabelTest, NoStateOrNoDayIsBlankAndArmsNothing)
{
    DayLabel label;
    label.setDay(QStringLiteral("2024-03-07"));
    EXPECT_TRUE(label.text().isEmpty());
    // Taken while the label has a day but no app. Anything armed once the app is set must be gone
    // after the day is cleared, so the number has to return to this one.
    const int waiting = clock.pending();
    label.setApp(app.get());
    EXPECT_FALSE(label.text().isEmpty());
    label.setDay(QString());
    EXPECT_TRUE(label.text().isEmpty());
    EXPECT_EQ(clock.pending(), waiting);
}
