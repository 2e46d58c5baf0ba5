// The search tab of the narrow layout: the query's pause and clear, the people row, the recent rows' status
// line, the open actions, and the page on a real window.
#include "AppStateFixture.h"
#include "features/common/AppEnv.h"
#include "features/mobile/MobileSearchModel.h"
#include "state/chatlist/SearchState.h"
#include "support/QmlHarness.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

using mobile::MobileSearchModel;

// Checks the search tab at three levels: the static rules as tables, MobileSearchModel driven
// directly over the fixture's app state, and the QML page clicked on a shown window. Typed text
// enters the model, waits on the fixture's clock and then lands in the app's search state, which
// is also where the recent ids live. A model needs setApp() before anything else, and held text
// moves on only when a test advances the clock; the real waits in the page test just let the
// window catch up.
class MobileSearch : public AppStateTest
{
protected:
    // Reads the app's search state rather than the model, so a step sees only the text that has
    // got past the pause.
    QString stored() const { return app->search()->sidebarQuery(); }
};

// The tab bar's text reaches the search 80 ms after the last keystroke; blank text and the clear go through at
// once, and nothing held back arrives after them.
TEST_F(MobileSearch, QueryWaitsForThePauseAndClearsAtOnce)
{
    enum Op { Type, Clear, Wait };
    struct Step
    {
        Op op;
        const char *text;
        int ms;
        // What the app must hold right after this step, not at the end of the case. A Type step
        // ignores ms, and a Wait step uses nothing but ms.
        const char *stored;
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
    };
    // In "each key restarts", "a" is typed at 0 ms and "an" at 60. At 120 ms nothing is stored,
    // though "a" alone would have been due at 80; "an" lands at 140, which is 60 + 80. The 79 + 1
    // split in "pause" pins the limit to exactly 80 ms.
    const Case cases[] = {
        {"pause", {{Type, "an", 0, ""}, {Wait, "", 79, ""}, {Wait, "", 1, "an"}}},
        {"each key restarts",
            {{Type, "a", 0, ""}, {Wait, "", 60, ""}, {Type, "an", 0, ""}, {Wait, "", 60, ""}, {Wait, "", 20, "an"}}},
        {"blank at once",
            {{Type, "an", 0, ""}, {Wait, "", 80, "an"}, {Type, "an ", 0, "an"}, {Type, "", 0, ""},
                {Wait, "", 200, ""}}},
        {"spaces are blank", {{Type, "   ", 0, "   "}, {Wait, "", 200, "   "}}},
        {"clear drops the pending text",
            {{Type, "an", 0, ""}, {Wait, "", 80, "an"}, {Type, "ann", 0, "an"}, {Clear, "", 0, ""},
                {Wait, "", 200, ""}}},
        {"typed as is", {{Type, " Ann ", 0, ""}, {Wait, "", 80, " Ann "}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one app, so text left by the case before has to go: "pause" ends with
        // "an" stored, while the next case expects an empty string after its first key.
        app->search()->setChatSearch(QString());
        MobileSearchModel search;
        search.setApp(app.get());
        for (const Step &s : c.steps) {
            if (s.op == Type)
                search.setQuery(QString::fromLatin1(s.text));
            else if (s.op == Clear)
                search.clear();
            else
                clock.advance(s.ms);
            EXPECT_EQ(stored(), QString::fromLatin1(s.stored)) << s.op << " " << s.text << " " << s.ms;
        }
        // Stored text and having a query differ for blanks: "spaces are blank" ends with three
        // spaces stored and still counts as no query.
        EXPECT_EQ(search.hasQuery(), !stored().trimmed().isEmpty());
    }
}

TEST_F(MobileSearch, PeopleRowTakesRecentPeopleFirstAndNoGroups)
{
    std::vector<model::Chat> listed;
    for (int i = 0; i < 30; ++i)
        listed.push_back(chat(QStringLiteral("dm_%1").arg(i), QStringLiteral("u%1").arg(i)));
    model::Chat group = chat(QStringLiteral("g_1"), {}, true);
    model::Chat channel = chat(QStringLiteral("c_1"));
    channel.kind = QStringLiteral("channel");
    listed.insert(listed.begin(), {group, channel});
    // The two rows inserted at the front shift the list by two, so listed[12] is dm_10, listed[20]
    // is dm_18 and listed[5] is dm_3. The group and the channel sit between them to show that they
    // are skipped without breaking the order.
    const std::vector<model::Chat> recent{listed[12], group, listed[20], channel, listed[5]};
    QStringList ids;
    for (const auto &c : MobileSearchModel::peopleOf(recent, listed))
        ids << c.id;
    // Thirty people are on offer and the row stops at twelve: the three recent ones and nine more
    // from the list.
    ASSERT_EQ(ids.size(), 12);
    EXPECT_EQ(ids.mid(0, 4),
        (QStringList{
            QStringLiteral("dm_10"), QStringLiteral("dm_18"), QStringLiteral("dm_3"), QStringLiteral("dm_0")}));
    // Of the recent people only dm_3 stands early enough in the list for the fill to reach it
    // again; dm_10 and dm_18 lie past the nine places left.
    EXPECT_EQ(ids.count(QStringLiteral("dm_3")), 1); // distinct by id
    EXPECT_FALSE(ids.contains(QStringLiteral("g_1")));
    EXPECT_FALSE(ids.contains(QStringLiteral("c_1")));
    EXPECT_TRUE(MobileSearchModel::peopleOf({}, {group, channel}).empty());
}

TEST_F(MobileSearch, StatusLineOfARecentRow)
{
    struct Case
    {
        bool saved, group, online;
        const char *kind;
        const char16_t *status;
        const char16_t *line;
    };
    // The rows pin which field wins: saved beats online, a status text beats online, and a group
    // that is online still reads as a group.
    const Case cases[] = {
        {true, false, true, "", u"", u"Избранное"},
        {false, false, true, "", u"печатает", u"печатает"},
        {false, false, true, "", u"", u"в сети"},
        {false, false, false, "", u"", u"был(а) недавно"},
        {false, true, false, "channel", u"", u"Канал"},
        {false, true, false, "guild_news", u"", u"Канал"},
        {false, true, true, "group", u"", u"Группа"},
    };
    for (const Case &c : cases) {
        model::Chat chat;
        chat.saved = c.saved;
        chat.group = c.group;
        chat.online = c.online;
        chat.kind = QString::fromLatin1(c.kind);
        chat.status = QString::fromUtf16(c.status);
        EXPECT_EQ(MobileSearchModel::statusOf(chat), QString::fromUtf16(c.line)) << c.kind;
    }
}

TEST_F(MobileSearch, PickingAChatPutsItFirstAmongRecentAndOpensIt)
{
    loadChats(
        {chat(QStringLiteral("dm_a"), QStringLiteral("u_a")), chat(QStringLiteral("dm_b"), QStringLiteral("u_b"))});
    MobileSearchModel search;
    search.setApp(app.get());
    QSignalSpy opens(&search, &MobileSearchModel::openRequested);
    search.openChat(QStringLiteral("dm_a"));
    search.openChat(QStringLiteral("dm_b"));
    // Stops the test here on a wrong count, since the next line indexes the second signal.
    ASSERT_EQ(opens.count(), 2);
    EXPECT_EQ(opens[1][0].toString(), QStringLiteral("dm_b"));
    ASSERT_EQ(search.recentRows().size(), 2);
    EXPECT_EQ(search.recentRows()[0].toMap()[QStringLiteral("chatId")].toString(), QStringLiteral("dm_b"));

    search.removeRecent(QStringLiteral("dm_b")); // removing opens nothing
    EXPECT_EQ(opens.count(), 2);
    EXPECT_EQ(search.recentRows().size(), 1);
    // Puts dm_b back beside dm_a, so that clearing has two rows to remove.
    search.openChat(QStringLiteral("dm_b"));
    search.clearRecent();
    EXPECT_TRUE(search.recentRows().isEmpty());
    // The ids in the app's state must go too, not just the rows the model shows.
    EXPECT_TRUE(app->search()->recentSearchIds().isEmpty());

    // A local hit of a typed query opens like a recent pick.
    search.setQuery(QStringLiteral("Chat dm_a"));
    // Lets the held query reach the app's search before the result rows are read.
    clock.advance(MobileSearchModel::kDelayMs);
    const QVariantList rows = search.resultRows();
    int hit = -1;
    // Finds the row by its key, so the test doesn't depend on where the hit stands among the
    // results. A miss leaves -1, which the assertion below stops before openResult() gets it.
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].toMap()[QStringLiteral("key")] == QStringLiteral("chat:dm_a"))
            hit = i;
    ASSERT_GE(hit, 0);
    search.openResult(hit);
    EXPECT_EQ(opens.last()[0].toString(), QStringLiteral("dm_a"));
    // The recent list was emptied above, so dm_a can be first only because opening the result
    // recorded it.
    EXPECT_EQ(app->search()->recentSearchIds().first(), QStringLiteral("dm_a"));
}

TEST_F(MobileSearch, PageShowsRecentRowsOrResultsOnARealWindow)
{
    model::Chat muted = chat(QStringLiteral("dm_a"), QStringLiteral("u_a"));
    muted.name = QStringLiteral("Anna Petrova");
    muted.unread = 120;
    muted.mute = true;
    loadChats({muted});
    QQmlEngine engine;
    // Attached before the page loads, so that warnings from loading count in the check at the end
    // as well.
    QmlWarnings warnings(engine);
    common::AppEnv::of(&engine)->setAppState(app.get());
    QQuickWindow window;
    window.resize(420, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Mobile/qml/MobileSearch.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // setParentItem() sets only the visual parent, so ownership stays here. Being declared after
    // the engine and the window, the page is destroyed before both.
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(page);
    page->setParentItem(window.contentItem());
    page->setSize(QSizeF(420, 800));
    QTest::qWait(50); // laid out
    // The signal is named by string because the page is held as a plain QQuickItem, which has no
    // C++ member for openChat.
    QSignalSpy opens(page.get(), SIGNAL(openChat(QString)));
    // Clicks the middle of the named item in window coordinates. A failed assertion in here leaves
    // only the lambda, and the test goes on after the call.
    const auto tap = [&](const QString &name) {
        QQuickItem *item = findVisibleItem(page.get(), name);
        ASSERT_TRUE(item) << name.toStdString();
        QTest::mouseClick(
            &window, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    };

    EXPECT_TRUE(findVisibleItem(page.get(), QStringLiteral("searchHint")));
    EXPECT_TRUE(findVisibleItem(page.get(), QStringLiteral("searchSegments")));
    // Opening a person also records the chat as recent, which is why the hint gives way to a
    // recent row below.
    tap(QStringLiteral("searchPerson_dm_a"));
    ASSERT_EQ(opens.count(), 1);
    QTest::qWait(20);
    EXPECT_FALSE(findVisibleItem(page.get(), QStringLiteral("searchHint")));
    EXPECT_TRUE(findVisibleItem(page.get(), QStringLiteral("searchRecent_dm_a")));
    EXPECT_TRUE(findText(findVisibleItem(page.get(), QStringLiteral("searchRecent_dm_a")), QStringLiteral("120")));

    tap(QStringLiteral("searchSegment_2"));
    EXPECT_TRUE(findVisibleItem(page.get(), QStringLiteral("searchRecent_dm_a"))); // the list stays

    page->setProperty("query", QStringLiteral("Anna"));
    EXPECT_TRUE(findVisibleItem(page.get(), QStringLiteral("searchSegments"))); // held back for 80 ms
    // Moving the clock releases the query; the short real wait after it lets the page switch from
    // the segments to the results.
    clock.advance(80);
    QTest::qWait(20);
    EXPECT_FALSE(findVisibleItem(page.get(), QStringLiteral("searchSegments")));
    tap(QStringLiteral("searchResult_chat:dm_a"));
    EXPECT_EQ(opens.count(), 2);

    // Emptying the query needs no clock step, as a clear isn't held back.
    page->setProperty("query", QString());
    QTest::qWait(20);
    EXPECT_TRUE(findVisibleItem(page.get(), QStringLiteral("searchSegments")));
    tap(QStringLiteral("searchClearRecent"));
    QTest::qWait(20);
    EXPECT_TRUE(findVisibleItem(page.get(), QStringLiteral("searchHint")));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

} // namespace
