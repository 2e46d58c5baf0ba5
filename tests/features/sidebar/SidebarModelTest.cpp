// The sidebar's own state against the real application state on a manual clock.
#include "features/sidebar/SidebarModel.h"
#include "state/ListsFixture.h"
#include "state/chatlist/FolderState.h"
#include "state/chatlist/SearchState.h"
#include "state/live/LiveEventHandlers.h"
#include "state/stores/ChatListModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>

// Drives the sidebar model against the fixture's application state, with time moved by hand
// through the fixture's clock. Tests change the model or the state and read the outcome back
// through the mode, the query held by the search state and the rows of the chat list model.
// Changes to row lines are announced through posted events, so the last test flushes the queue
// itself to tell what happens within one turn from what happens after it.
class SidebarModelTest : public ListsTest
{
protected:
    sidebar::SidebarModel sidebar;

    void SetUp() override
    {
        // The base runs first, since app comes from it and the model is handed the raw pointer.
        ListsTest::SetUp();
        sidebar.setApp(app.get());
    }

    QStringList rowIds() const
    {
        QStringList out;
        // chats() cannot be called on a const model, so the cast lets this reader stay const; it
        // only reads rows.
        auto *m = const_cast<sidebar::SidebarModel &>(sidebar).chats();
        for (int i = 0; i < m->rowCount(); ++i)
            out << m->index(i, 0).data(state::ChatListModel::IdRole).toString();
        return out;
    }
};

TEST_F(SidebarModelTest, SearchWaitsForThePauseAndClearingCancelsIt)
{
    QSignalSpy changed(app->search(), &state::SearchState::searchChanged);
    sidebar.editSearch(QStringLiteral("a"));
    // The second key at 200 ms restarts the 300 ms pause, so the search is due at 500 ms: still
    // empty at 499, applied at 500. The first text, "a", never reaches the state.
    clock.advance(200);
    sidebar.editSearch(QStringLiteral("an"));
    clock.advance(299);
    EXPECT_TRUE(app->search()->sidebarQuery().isEmpty());
    clock.advance(1);
    EXPECT_EQ(app->search()->sidebarQuery(), QStringLiteral("an"));
    EXPECT_EQ(sidebar.mode(), QStringLiteral("results"));

    sidebar.editSearch(QStringLiteral("ann"));
    clock.advance(100);
    sidebar.clearSearch();
    EXPECT_TRUE(app->search()->sidebarQuery().isEmpty());
    EXPECT_TRUE(sidebar.searchText().isEmpty());
    clock.advance(1000);
    EXPECT_TRUE(app->search()->sidebarQuery().isEmpty()) << "the pending search never arrives";

    // Blank text skips the pause and is stored as typed. The mode treats it as no query, yet the
    // archive entry is hidden because the text is not empty.
    sidebar.editSearch(QStringLiteral("  "));
    EXPECT_EQ(app->search()->sidebarQuery(), QStringLiteral("  "));
    EXPECT_EQ(sidebar.mode(), QStringLiteral("chats"));
    EXPECT_FALSE(sidebar.showArchiveEntry());
}

TEST_F(SidebarModelTest, ChipsFilterTheListInItsOrder)
{
    auto g = timed(QStringLiteral("g"), 4);
    g.group = true;
    // The number sets recency, highest first, but pins lead: p comes first with 1, then g, d and e
    // with 4, 3 and 2.
    loadChats({timed(QStringLiteral("p"), 1, true), g, timed(QStringLiteral("d"), 3), timed(QStringLiteral("e"), 2)});
    EXPECT_EQ(rowIds(), QStringList({"p", "g", "d", "e"}));
    sidebar.setFilter(int(sidebar::ChatFilter::Dm));
    EXPECT_EQ(rowIds(), QStringList({"p", "d", "e"}));
    EXPECT_EQ(sidebar.pinnedCount(), 1);
    sidebar.setFilter(int(sidebar::ChatFilter::Group));
    EXPECT_EQ(rowIds(), QStringList({"g"}));
    sidebar.setFilter(int(sidebar::ChatFilter::All));
    EXPECT_EQ(rowIds(), QStringList({"p", "g", "d", "e"}));
}

TEST_F(SidebarModelTest, PinnedDropsMoveTheChatAndInPlaceDoesNothing)
{
    loadChats({timed(QStringLiteral("a"), 3, true), timed(QStringLiteral("b"), 2, true),
        timed(QStringLiteral("c"), 1, true), timed(QStringLiteral("x"), 9)});
    app->chatList()->setPinOrder({"a", "b", "c"});
    EXPECT_EQ(sidebar.pinnedCount(), 3);
    // The arguments are the chat, its old and new place and the size of the pinned block. From 1
    // to 1 changes nothing.
    sidebar.dropPinned(QStringLiteral("b"), 1, 1, 3);
    EXPECT_EQ(visible(), QStringList({"a", "b", "c", "x"}));
    // a is taken out of place 0 and put back at place 2 of what remains, which gives b, c, a; the
    // unpinned x is not touched.
    sidebar.dropPinned(QStringLiteral("a"), 0, 2, 3);
    EXPECT_EQ(visible(), QStringList({"b", "c", "a", "x"}));
    EXPECT_EQ(rowIds(), QStringList({"b", "c", "a", "x"}));
}

TEST_F(SidebarModelTest, ModeFollowsFocusAndArchive)
{
    EXPECT_EQ(sidebar.mode(), QStringLiteral("chats"));
    app->folders()->toggleArchivedView();
    EXPECT_EQ(sidebar.mode(), QStringLiteral("archive"));
    // The archive is still open here, so this shows that focus in the search field wins over it.
    sidebar.setSearchFocused(true);
    EXPECT_EQ(sidebar.mode(), QStringLiteral("presearch"));
}

// The line under a row's name: what is typed beats the last message, in a saved chat only the message counts,
// and a burst of messages tells the row once, at its place after the burst.
TEST_F(SidebarModelTest, RowLinesFollowTypingAndMessagesOncePerTurn)
{
    auto saved = timed(QStringLiteral("s"), 5);
    saved.saved = true;
    auto a = timed(QStringLiteral("a"), 1);
    a.prev = QStringLiteral("**жирный** и `код`");
    loadChats({saved, timed(QStringLiteral("b"), 4), a});
    QAbstractItemModel *rows = sidebar.chats();
    // The tester watches the model's signals during the whole test and aborts on the first broken
    // rule, such as a move that was announced wrongly.
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Gives a row's line as "source|text", or an empty string when no row has the id. The row is
    // looked up on each call because rows move.
    const auto line = [&](const QString &id) {
        for (int i = 0; i < rows->rowCount(); ++i)
            if (rows->index(i, 0).data(state::ChatListModel::IdRole).toString() == id)
                return rows->index(i, 0).data(sidebar::ChatLines::LineSourceRole).toString() + QLatin1Char('|')
                    + rows->index(i, 0).data(sidebar::ChatLines::LineTextRole).toString();
        return QString();
    };
    EXPECT_EQ(line(QStringLiteral("a")), QStringLiteral("preview|жирный и код"));

    app->live()->onRemoteTyping(QStringLiteral("a"), QStringLiteral("Вера"), QStringLiteral("u3"), QString());
    app->live()->onRemoteTyping(QStringLiteral("s"), QStringLiteral("Вера"), QStringLiteral("u3"), QString());
    EXPECT_TRUE(line(QStringLiteral("a")).startsWith(QStringLiteral("typing|Вера ")));
    // The saved chat got the same typing event but keeps its message line, which is "…" as it has
    // no preview.
    EXPECT_EQ(line(QStringLiteral("s")), QStringLiteral("preview|…"));
    // Delivers the notices that the typing events queued, so the spy below counts just those of
    // the burst.
    QCoreApplication::sendPostedEvents();

    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
    // The event loop does not run between the three messages, so they form one burst. Their times,
    // 101 to 103, are newer than the other chats', which lifts b from row 1 to row 0.
    for (int i = 1; i <= 3; ++i) {
        model::Message m;
        m.id = QStringLiteral("b%1").arg(i);
        m.seq = i;
        m.text = QStringLiteral("сообщение %1").arg(i);
        m.senderId = QStringLiteral("u2");
        m.timeUnix = 100 + i;
        app->live()->ingestRemote(QStringLiteral("b"), std::move(m));
    }
    const auto lineChanges = [&] {
        QList<int> at;
        // dataChanged carries the first index, the last index and the roles; changes that do not
        // name the line text are left out.
        for (const QList<QVariant> &args : std::as_const(changed))
            if (args[2].value<QList<int>>().contains(sidebar::ChatLines::LineTextRole))
                at << args[0].toModelIndex().row();
        return at;
    };
    EXPECT_TRUE(lineChanges().isEmpty()) << "not within the burst";
    EXPECT_EQ(line(QStringLiteral("b")), QStringLiteral("preview|сообщение 3")) << "yet read fresh";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(lineChanges(), QList<int>{0}) << "once, at the row's new place";
}
