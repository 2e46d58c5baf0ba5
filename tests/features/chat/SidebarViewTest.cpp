// The sidebar column on screen over a loaded chat list: rows, badges, chips, the compact form and search.
#include "features/chat/SidebarModel.h"
#include "state/ListsFixture.h"
#include "state/SearchState.h"
#include "support/QmlHarness.h"
#include "widgets/ViewEnv.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Shows the sidebar in a real window over chats loaded by the fixture, then checks what the user
// would see by looking items up by name. Tests load the chats, call show() with a width, and call
// settle() after each change to the state, because the rows follow the models only once those are
// synced and the event loop has run. Changes come either from the SidebarModel found inside the
// QML or from the application state itself.
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

class SidebarViewTest : public ListsTest
{
protected:
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> sidebar;

    // The state is set before the component is created, so the first bindings already find it.
    // Warnings are collected from before that point until TearDown.
    void show(double width)
    {
        warnings = std::make_unique<QmlWarnings>(engine);
        widgets::ViewEnv::of(&engine)->setAppState(app.get());
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Chat/qml/Sidebar.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        sidebar.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(sidebar);
        window.resize(int(width), 700);
        sidebar->setParentItem(window.contentItem());
        sidebar->setSize(QSizeF(width, 700));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    QQuickItem *find(const QString &name) const { return findItem(window.contentItem(), name); }
    // The models are synced first so that the views have the new rows to react to. The loop then
    // runs twice, which gives work queued during the first turn its own turn.
    void settle()
    {
        app->order()->syncModels();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        // The view is destroyed while the application still exists, and before the check, so
        // warnings from its destruction are caught too.
        sidebar.reset();
        EXPECT_TRUE(!warnings || warnings->lines().isEmpty()) << warnings->text().toStdString();
        ListsTest::TearDown();
    }
};

TEST_F(SidebarViewTest, RowsBadgesAndChips)
{
    // "g" is the only group and "p" the only chat with nothing unread; the filter and badge checks
    // below rest on that.
    auto g = timed(QStringLiteral("g"), 4);
    g.group = true;
    g.unread = 5;
    g.mute = true;
    auto d = timed(QStringLiteral("d"), 3);
    d.unread = 1;
    loadChats({timed(QStringLiteral("p"), 1, true), g, d});
    show(332);
    settle();
    ASSERT_TRUE(find(QStringLiteral("chatRow_p")));
    ASSERT_TRUE(find(QStringLiteral("chatRow_g")));
    EXPECT_FALSE(find(QStringLiteral("compactTopBar"))->isVisible());
    // The lookup starts inside the row, because each row has an unreadBadge of its own.
    auto *dBadge = findItem(find(QStringLiteral("chatRow_d")), QStringLiteral("unreadBadge"));
    ASSERT_TRUE(dBadge);
    EXPECT_TRUE(dBadge->isVisible());
    EXPECT_EQ(findItem(dBadge, QStringLiteral("unreadCount"))->property("text").toString(), QStringLiteral("1"));
    EXPECT_FALSE(findItem(find(QStringLiteral("chatRow_p")), QStringLiteral("unreadBadge"))->isVisible());

    auto *model = sidebar->findChild<chat::SidebarModel *>();
    ASSERT_TRUE(model);
    model->setFilter(int(chat::ChatFilter::Dm));
    settle();
    auto *list = qobject_cast<QQuickItem *>(find(QStringLiteral("chatList")));
    ASSERT_TRUE(list);
    // The filter leaves out the group "g", so "p" and "d" remain.
    EXPECT_EQ(list->property("count").toInt(), 2);
}

TEST_F(SidebarViewTest, CompactBelow150AndSearchResults)
{
    loadChats({timed(QStringLiteral("a"), 2), timed(QStringLiteral("b"), 1)});
    // 149 is the last whole width that is still compact. At 150, set below, the compact bar must
    // be gone, so the limit itself belongs to the full form.
    show(149);
    settle();
    EXPECT_TRUE(find(QStringLiteral("compactTopBar"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("sidebarTopPanel"))->isVisible());
    // Only the item is resized, not the window: the form follows the sidebar's own width.
    sidebar->setWidth(150);
    QCoreApplication::processEvents();
    EXPECT_FALSE(find(QStringLiteral("compactTopBar"))->isVisible());

    auto *model = sidebar->findChild<chat::SidebarModel *>();
    model->editSearch(QStringLiteral("Chat a"));
    // The search waits on the test clock, so it is moved 300 ms ahead before the results are
    // looked for.
    clock.advance(300);
    settle();
    EXPECT_EQ(model->mode(), QStringLiteral("results"));
    EXPECT_TRUE(find(QStringLiteral("searchTab_chats")));
    // The name of a result row joins its kind and its id, here "chat" and "a".
    EXPECT_TRUE(find(QStringLiteral("result_chat:a")));
}

TEST_F(SidebarViewTest, PreSearchSurfaceListsRecentPicksUntilRemoved)
{
    loadChats({timed(QStringLiteral("a"), 2), timed(QStringLiteral("b"), 1)});
    show(332);
    settle();
    auto *model = sidebar->findChild<chat::SidebarModel *>();
    app->search()->pushRecent(QStringLiteral("a"));
    // The surface belongs to a focused but still empty search field; no text is entered in this
    // test.
    model->setSearchFocused(true);
    settle();
    EXPECT_TRUE(find(QStringLiteral("preSearchSurface"))->isVisible());
    ASSERT_TRUE(find(QStringLiteral("surfaceRow_a")));
    // The entry is removed while the surface is open, so its row must disappear without the
    // surface being opened again.
    app->search()->removeRecent(QStringLiteral("a"));
    settle();
    EXPECT_FALSE(find(QStringLiteral("surfaceRow_a")));
}

TEST_F(SidebarViewTest, ANewMessageMovesItsRowToTheTopWithoutAReset)
{
    loadChats({timed(QStringLiteral("a"), 3), timed(QStringLiteral("b"), 2), timed(QStringLiteral("c"), 1)});
    show(332);
    settle();
    auto *source = app->order()->folderModel();
    // The spies start after the first settle, so the signals from loading the list are not
    // counted.
    QSignalSpy resets(source, &QAbstractItemModel::modelReset);
    QSignalSpy moves(source, &QAbstractItemModel::rowsMoved);
    QQuickItem *rowC = find(QStringLiteral("chatRow_c"));
    ASSERT_TRUE(rowC);

    auto c = timed(QStringLiteral("c"), 9);
    c.unread = 3;
    c.prev = QStringLiteral("new");
    // The whole list is handed over again with only "c" changed, from 1 to 9. The model has to
    // find the difference itself and report one move, from row 2 to row 0, rather than a reset.
    app->chatList()->setChats({timed(QStringLiteral("a"), 3), timed(QStringLiteral("b"), 2), c});
    settle();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(moves.size(), 1);
    EXPECT_EQ(source->rowOf(QStringLiteral("c")), 0);
    // Comparing pointers shows that the delegate was kept. The badge is then read through the old
    // pointer, so it also shows that the kept row took the new data.
    EXPECT_EQ(find(QStringLiteral("chatRow_c")), rowC) << "the row moved, it was not made again";
    auto *badge = findItem(rowC, QStringLiteral("unreadBadge"));
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->property("count").toInt(), 3);
}
