// The jump-to-date calendar: the shown month between the chat's first day and today, day selection and its
// plurals, jumps from tappable days, deletion of the selected days' messages, and the card on screen.
#include "features/chat/DateCalendarModel.h"
#include "features/common/AppEnv.h"
#include "features/composer/ComposerSuggestions.h"
#include "state/ListsFixture.h"
#include "state/messages/JumpState.h"
#include "support/QmlHarness.h"
#include "support/SpinUntil.h"
#include "widgets/ViewEnv.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QTest>

namespace {

// Noon local time keeps a message well inside its calendar day, so the seconds that fill adds
// cannot carry it over midnight. The result is in seconds, the unit of timeUnix.
qint64 localNoon(const QString &day)
{
    return QDateTime(conversation::parseDayKey(day), QTime(12, 0)).toSecsSinceEpoch();
}

} // namespace

// Each calendar test first calls fill, which fixes today and loads the history, and then opens a
// calendar through calendarAt. The model and the tests meet in app->jumps(): it holds the start
// day, whether the calendar is open, and the last jump.
class DateCalendarTest : public ListsTest
{
protected:
    // Messages per day of chat "a"; today is 20 March 2025.
    void fill(const std::vector<std::pair<const char *, int>> &days)
    {
        // The test clock counts milliseconds, hence the factor 1000. It is set before the chat
        // loads, so the history is read with today already in place.
        clock.setNow(localNoon(QStringLiteral("2025-03-20")) * 1000);
        int seq = 0;
        for (const auto &[day, n] : days)
            for (int i = 0; i < n; ++i) {
                // The counter runs on across days, so ids and sequence numbers stay unique: {2, 1}
                // messages on two days give m1, m2 and m3.
                ++seq;
                model::Message m = message(QStringLiteral("m%1").arg(seq), seq);
                // One second apart, the messages of a day keep a definite order.
                m.timeUnix = localNoon(QString::fromLatin1(day)) + i;
                backend.history[QStringLiteral("a")].push_back(m);
            }
        loadChats({timed("a", 10)});
        open(QStringLiteral("a"));
        // By now seq equals the number of messages created, so this waits until the whole history
        // has become rows. The calendar's day counts depend on it.
        ASSERT_TRUE(spinUntil([&] { return rowCountOf(QStringLiteral("a")) == seq; }));
    }
    std::unique_ptr<chat::DateCalendarModel> calendarAt(const QString &startDay)
    {
        // The start day goes into the jump state first; the model gets no day of its own and can
        // reach it only through the app handed over below.
        app->jumps()->openDateCalendar(startDay);
        auto cal = std::make_unique<chat::DateCalendarModel>();
        cal->setApp(app.get());
        return cal;
    }
    // Finds a day's cell by its key. A day without a cell gives an empty map, from which every
    // flag reads as false.
    static QVariantMap cell(const chat::DateCalendarModel &cal, const QString &key)
    {
        for (const QVariant &c : cal.cells())
            if (c.toMap().value(QStringLiteral("key")) == key)
                return c.toMap();
        return {};
    }
};

TEST_F(DateCalendarTest, TheShownMonthStaysBetweenTheFirstDayWithMessagesAndToday)
{
    // Together with today this spans five months, November 2024 to March 2025.
    fill({{"2024-11-03", 2}, {"2025-03-01", 1}});
    struct Case
    {
        const char *start;
        int year, month;
        bool prev, next;
    };
    // A start outside the span is clamped to the nearer end, where the arrow leading out is off.
    // Text that is no date falls back to today's month.
    const Case cases[] = {
        {"2025-02-14", 2025, 2, true, true},
        {"2023-05-01", 2024, 11, false, true}, // before the first day: its month
        {"2026-01-01", 2025, 3, true, false}, // after today: today's month
        {"not a day", 2025, 3, true, false},
    };
    for (const Case &c : cases) {
        auto cal = calendarAt(QString::fromLatin1(c.start));
        EXPECT_EQ(cal->year(), c.year) << c.start;
        EXPECT_EQ(cal->month(), c.month) << c.start;
        EXPECT_EQ(cal->canPrev(), c.prev) << c.start;
        EXPECT_EQ(cal->canNext(), c.next) << c.start;
    }
    // From December the first step back reaches November and the second has no effect.
    auto cal = calendarAt(QStringLiteral("2024-12-01"));
    cal->prevMonth();
    cal->prevMonth();
    EXPECT_EQ(cal->month(), 11) << "the earliest month is the floor";
    cal->openPicker();
    // The picker lists one item per month from the first message to today, and wheelStart is the
    // index of the shown month: November is item 0, March item 4.
    EXPECT_EQ(cal->wheelItems().size(), 5);
    EXPECT_EQ(cal->wheelStart(), 0);
    // Choosing an item both shows its month and leaves the picker, so the mode returns to Normal.
    cal->showWheelItem(4);
    EXPECT_EQ(cal->mode(), chat::DateCalendarModel::Normal);
    EXPECT_EQ(cal->month(), 3);
    EXPECT_EQ(cal->year(), 2025);
}

TEST_F(DateCalendarTest, TapsSelectARangeInEitherOrderAndOnlyPastDaysOfTheShownMonth)
{
    // 27 February has a message, so when its tap is refused below, the reason is the month and not
    // an empty day.
    fill({{"2025-03-01", 2}, {"2025-03-03", 1}, {"2025-02-27", 1}});
    struct Case
    {
        QStringList taps;
        QStringList selected;
    };
    // A range takes in the days between its ends whether or not they hold messages: here the 2nd,
    // 4th and 5th have none.
    const Case cases[] = {
        {{"2025-03-01", "2025-03-05"}, {"2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04", "2025-03-05"}},
        {{"2025-03-05", "2025-03-01"}, {"2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04", "2025-03-05"}},
        {{"2025-03-04", "2025-03-04"}, {}}, // the start again clears
        {{"2025-03-01", "2025-03-02", "2025-03-10"}, {"2025-03-10"}}, // a tap after a range starts anew
        {{"2025-03-25"}, {}}, // after today
        {{"2025-02-27"}, {}}, // the neighbouring month
    };
    for (const Case &c : cases) {
        // A new model for each case starts with an empty selection, so no taps carry over.
        auto cal = calendarAt(QStringLiteral("2025-03-01"));
        cal->startSelect();
        for (const QString &t : c.taps)
            cal->tapDay(t);
        EXPECT_EQ(cal->selectedDays(), c.selected) << c.taps.join(' ').toStdString();
    }
    auto cal = calendarAt(QStringLiteral("2025-03-01"));
    cal->startSelect();
    // Tapped backwards on purpose: the range is put in order, so the 1st becomes its low end and
    // the 2nd the middle.
    cal->tapDay(QStringLiteral("2025-03-03"));
    cal->tapDay(QStringLiteral("2025-03-01"));
    EXPECT_EQ(cal->selectedCount(), 3);
    const QVariantMap low = cell(*cal, QStringLiteral("2025-03-01"));
    const QVariantMap mid = cell(*cal, QStringLiteral("2025-03-02"));
    EXPECT_TRUE(low.value(QStringLiteral("bandLeft")).toBool());
    EXPECT_TRUE(low.value(QStringLiteral("end")).toBool());
    EXPECT_TRUE(mid.value(QStringLiteral("band")).toBool());
    EXPECT_FALSE(mid.value(QStringLiteral("end")).toBool());
    EXPECT_FALSE(cell(*cal, QStringLiteral("2025-02-27")).value(QStringLiteral("tappable")).toBool());
    // The day after today, the first one that cannot be tapped.
    EXPECT_FALSE(cell(*cal, QStringLiteral("2025-03-21")).value(QStringLiteral("tappable")).toBool());
}

TEST_F(DateCalendarTest, HeaderAndConfirmationUseTheRussianPlurals)
{
    // The last digit picks the form: 1 takes the first, 2 to 4 the second, the rest the third. 11
    // to 14 are the exception and take the third, so 21 and 11 differ.
    const std::vector<std::tuple<int, const char *>> days
        = {{1, "день"}, {21, "день"}, {3, "дня"}, {22, "дня"}, {11, "дней"}, {12, "дней"}, {14, "дней"}, {5, "дней"}};
    for (const auto &[n, word] : days)
        EXPECT_EQ(chat::pluralWord(n, QStringLiteral("день"), QStringLiteral("дня"), QStringLiteral("дней")),
            QString::fromUtf8(word))
            << n;

    // The counts are chosen to reach each plural of "message": 21 for one day, 21 + 1 = 22 for
    // three days, and 0 further on.
    fill({{"2025-03-01", 21}, {"2025-03-02", 1}, {"2025-03-10", 1}});
    auto cal = calendarAt(QStringLiteral("2025-03-01"));
    cal->startSelect();
    EXPECT_EQ(cal->selectHeader(), QStringLiteral("Выберите дни"));
    cal->tapDay(QStringLiteral("2025-03-01"));
    EXPECT_EQ(cal->selectHeader(), QStringLiteral("Выбрано: 1 день"));
    cal->askDelete();
    EXPECT_EQ(cal->confirmLine(), QStringLiteral("Удалить 21 сообщение за 1 день?"));
    cal->tapDay(QStringLiteral("2025-03-03"));
    EXPECT_FALSE(cal->confirming()) << "a day tap hides the confirmation";
    EXPECT_EQ(cal->selectHeader(), QStringLiteral("Выбрано: 3 дня"));
    EXPECT_EQ(cal->confirmLine(), QStringLiteral("Удалить 22 сообщения за 3 дня?"));
    // The range 1 to 3 is complete, so this tap starts a new one. 11 to 15 March just misses the
    // message on the 10th.
    cal->tapDay(QStringLiteral("2025-03-11"));
    cal->tapDay(QStringLiteral("2025-03-15"));
    EXPECT_EQ(cal->confirmLine(), QStringLiteral("Удалить 0 сообщений за 5 дней?"));
    cal->askDelete();
    EXPECT_FALSE(cal->confirming()) << "days without messages offer nothing to delete";
}

TEST_F(DateCalendarTest, ADayWithMessagesJumpsAndConfirmedDaysAreDeletedAndTheCalendarCloses)
{
    fill({{"2025-02-27", 1}, {"2025-03-01", 2}, {"2025-03-02", 1}, {"2025-03-05", 1}});
    auto cal = calendarAt(QStringLiteral("2025-03-01"));
    // The sequence number shows whether a jump was requested at all, which the date alone could
    // not tell for a repeated day.
    const quint64 seq = app->jumps()->jumpDateSeq();
    cal->tapDay(QStringLiteral("2025-03-03")); // no messages
    EXPECT_EQ(app->jumps()->jumpDateSeq(), seq);
    EXPECT_TRUE(app->jumps()->calendarOpen());
    // Outside selection mode a neighbouring month's day may be tapped, and a jump closes the
    // calendar.
    cal->tapDay(QStringLiteral("2025-02-27")); // the neighbouring month's day with messages
    EXPECT_EQ(app->jumps()->jumpDateSeq(), seq + 1);
    EXPECT_EQ(app->jumps()->jumpDate(), QStringLiteral("2025-02-27"));
    EXPECT_FALSE(app->jumps()->calendarOpen());

    // The jump closed the calendar, so it has to be opened again for the deletion.
    cal = calendarAt(QStringLiteral("2025-03-01"));
    cal->startSelect();
    cal->tapDay(QStringLiteral("2025-03-01"));
    cal->tapDay(QStringLiteral("2025-03-02"));
    // confirmDelete without a preceding askDelete does nothing; the five rows prove it.
    cal->confirmDelete();
    EXPECT_EQ(rowCountOf(QStringLiteral("a")), 5) << "nothing goes before the confirmation";
    cal->askDelete();
    cal->confirmDelete();
    // Rows leave after the removal delay, so the clock is moved past it and the pending events are
    // run. Of five messages, 2 + 1 go and two stay.
    clock.advance(state::MessageActions::kRemovalMs);
    QCoreApplication::processEvents();
    EXPECT_EQ(rowCountOf(QStringLiteral("a")), 2);
    EXPECT_EQ(app->toast(), QStringLiteral("3 сообщения удалено"));
    EXPECT_FALSE(app->jumps()->calendarOpen());
}

TEST_F(DateCalendarTest, TheCardOpensOverThePanelAndItsButtonsDriveIt)
{
    fill({{"2025-03-01", 2}, {"2025-03-05", 1}});
    QQmlEngine engine;
    QmlWarnings warnings(engine);
    // The app state must be in the engine's environment before the panel is created, since its
    // bindings run during creation.
    common::AppEnv::of(&engine)->setAppState(app.get());
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Chat/qml/ChatPanel.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    std::unique_ptr<QQuickItem> panel(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(panel);
    QQuickWindow window;
    window.resize(800, 600);
    // This sets the visual parent; the unique_ptr still owns the panel.
    panel->setParentItem(window.contentItem());
    panel->setSize(QSizeF(800, 600));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto click = [&](const QString &name) {
        QTest::qWait(30); // the card lays out again after each change; click where it is now
        QQuickItem *item = findItem(window.contentItem(), name);
        ASSERT_TRUE(item && item->isVisible()) << name.toStdString();
        QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(item->boundingRect().center()).toPoint());
        QCoreApplication::processEvents();
    };

    app->jumps()->openDateCalendar(QStringLiteral("2025-03-05"));
    ASSERT_TRUE(spinUntil([&] { return findItem(window.contentItem(), QStringLiteral("calendarCard")); }));
    click(QStringLiteral("calendarSelectDays"));
    click(QStringLiteral("calendarDay_2025-03-01"));
    click(QStringLiteral("calendarDay_2025-03-05"));
    click(QStringLiteral("calendarDelete"));
    // 1 to 5 March is five days holding 2 + 1 messages.
    QQuickItem *line = findItem(window.contentItem(), QStringLiteral("calendarConfirmLine"));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("Удалить 3 сообщения за 5 дней?"));
    // The first cancel takes back the confirmation, the second leaves selection mode. Without
    // both, the day tap below would change the selection instead of jumping.
    click(QStringLiteral("calendarCancel"));
    click(QStringLiteral("calendarCancel"));
    click(QStringLiteral("calendarDay_2025-03-05"));
    EXPECT_FALSE(app->jumps()->calendarOpen());
    EXPECT_EQ(app->jumps()->jumpDate(), QStringLiteral("2025-03-05"));
    // The state closes at once, but the card may stay in the scene a little longer, so its absence
    // is waited for.
    EXPECT_TRUE(spinUntil([&] { return !findItem(window.contentItem(), QStringLiteral("calendarCard")); }));

    app->jumps()->openDateCalendar(QStringLiteral("2025-03-05"));
    ASSERT_TRUE(spinUntil([&] { return findItem(window.contentItem(), QStringLiteral("calendarCard")); }));
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(20, 300)); // the veil beside the card
    QCoreApplication::processEvents();
    EXPECT_FALSE(app->jumps()->calendarOpen());
    // The panel is destroyed before the warnings are read, so that any raised during its teardown
    // count too.
    panel.reset();
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST(StickerSuggestionRule, OnlyStickersWhoseEmojiIsTheWholeTrimmedDraft)
{
    const auto sticker = [](const char *id, const char *emoji) {
        model::CustomSticker s;
        s.id = QString::fromLatin1(id);
        s.emoji = QString::fromUtf8(emoji);
        return s;
    };
    // Sticker "b" has no emoji and must not match an empty or blank draft.
    const std::vector<model::CustomSticker> own
        = {sticker("a", "😀"), sticker("b", ""), sticker("c", "😀😀"), sticker("d", "😀")};
    // The draft is trimmed and then compared as a whole: a doubled emoji finds "c" and neither "a"
    // nor "d". Matches keep the order of the list.
    const std::vector<std::pair<const char *, QStringList>> cases
        = {{"😀", {"a", "d"}}, {" 😀 ", {"a", "d"}}, {"😀😀", {"c"}}, {"😀 hi", {}}, {"", {}}, {"  ", {}}, {"🙂", {}}};
    for (const auto &[draft, want] : cases) {
        QStringList got;
        for (const auto &s : composer::stickersForDraft(own, QString::fromUtf8(draft)))
            got << s.id;
        EXPECT_EQ(got, want) << draft;
    }
}
