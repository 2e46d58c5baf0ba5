// The sidebar column on screen over a loaded chat list: rows, badges, chips, the compact form, search, pin drags
// and typing lines.
#include "features/common/AppEnv.h"
#include "features/sidebar/SidebarModel.h"
#include "state/ListsFixture.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/FolderState.h"
#include "state/chatlist/SearchState.h"
#include "state/live/ChatLabels.h"
#include "state/live/LiveEventHandlers.h"
#include "state/navigation/NavigationState.h"
#include "state/settings/PreferencesState.h"
#include "state/stickers/StickerState.h"
#include "state/stores/OverlayState.h"
#include "support/QmlHarness.h"

#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Renders the sidebar's QML in a real window over the fixture's state and drives it with mouse,
// keys and live events. The plugin imports link the QML modules into the test program, so that the
// component can be resolved by its resource path. A test loads chats, shows the column at a chosen
// width, lets events settle, then finds items by name and reads their properties. QML warnings are
// collected from before the component is created until after it is destroyed, and any warning
// fails the test.
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

class SidebarViewTest : public ListsTest
{
protected:
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    // Held here because setParentItem only places the item in the window and does not pass on
    // ownership.
    std::unique_ptr<QQuickItem> sidebar;

    // The collector and the application state are set up before the component is created, since
    // bindings run during creation. A failed ASSERT in here leaves this helper only, so tests
    // still check the items they go on to use.
    void show(double width)
    {
        warnings = std::make_unique<QmlWarnings>(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Sidebar/qml/Sidebar.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        sidebar.reset(qobject_cast<QQuickItem *>(component.create()));
        ASSERT_TRUE(sidebar);
        window.resize(int(width), 700);
        sidebar->setParentItem(window.contentItem());
        // The item does not follow the window's size, so both are set; tests later change the
        // item's width alone.
        sidebar->setSize(QSizeF(width, 700));
        window.show();
        // Mouse events and layout need a window that is really on screen, so nothing goes on
        // before it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
    }
    QQuickItem *find(const QString &name) const { return findItem(window.contentItem(), name); }
    // Two passes, because handling the first events can queue more, such as row changes that are
    // announced through posted events.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The window's content fills it from the origin, so scene coordinates can be passed to QTest
    // as window positions.
    static QPoint centreOf(QQuickItem *item)
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // Holds `row` until it lifts, then lets go over `over` in small steps as a hand moves.
    void liftAndDrop(QQuickItem *row, QQuickItem *over)
    {
        const QPoint from = centreOf(row), to = centreOf(over);
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        // The row takes the drag only after a long press, which runs in real time rather than on
        // the manual clock.
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->property("armed").toBool(); }, 3000)) << "the row lifts";
        // The steps only go down the column, so `over` has to lie below `row`; otherwise the
        // pointer would reach it in a single jump.
        for (int y = from.y(); y < to.y(); y += 8)
            QTest::mouseMove(&window, QPoint(from.x(), y));
        QTest::mouseMove(&window, to);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, to);
        settle();
    }
    QString previewText(const char *chatId) const
    {
        QQuickItem *row = find(QStringLiteral("chatRow_") + QString::fromLatin1(chatId));
        // A missing row reads as an empty string, so comparing with a non-empty text also proves
        // that the row is there.
        return row ? findItem(row, QStringLiteral("rowPreview"))->property("text").toString() : QString();
    }
    bool draftMarkShown(const char *chatId) const
    {
        QQuickItem *row = find(QStringLiteral("chatRow_") + QString::fromLatin1(chatId));
        return row && findItem(row, QStringLiteral("rowDraftMark"))->isVisible();
    }

    void TearDown() override
    {
        // The column goes first, so that warnings raised while it is destroyed are still
        // collected, and before the base tears down the state it reads. The failure text is built
        // only on failure, so a test that never showed the column does not touch the null
        // collector.
        sidebar.reset();
        EXPECT_TRUE(!warnings || warnings->lines().isEmpty()) << warnings->text().toStdString();
        ListsTest::TearDown();
    }
};

TEST_F(SidebarViewTest, RowsBadgesAndChips)
{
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
    auto *dBadge = findItem(find(QStringLiteral("chatRow_d")), QStringLiteral("unreadBadge"));
    ASSERT_TRUE(dBadge);
    EXPECT_TRUE(dBadge->isVisible());
    EXPECT_EQ(findItem(dBadge, QStringLiteral("unreadCount"))->property("text").toString(), QStringLiteral("1"));
    EXPECT_FALSE(findItem(find(QStringLiteral("chatRow_p")), QStringLiteral("unreadBadge"))->isVisible());

    auto *model = sidebar->findChild<sidebar::SidebarModel *>();
    ASSERT_TRUE(model);
    model->setFilter(int(sidebar::ChatFilter::Dm));
    settle();
    auto *list = qobject_cast<QQuickItem *>(find(QStringLiteral("chatList")));
    ASSERT_TRUE(list);
    // The chips act on the list in view: with the group g filtered out, p and d remain.
    EXPECT_EQ(list->property("count").toInt(), 2);
}

TEST_F(SidebarViewTest, CompactBelow150AndSearchResults)
{
    loadChats({timed(QStringLiteral("a"), 2), timed(QStringLiteral("b"), 1)});
    show(149);
    settle();
    // 149 is just under the limit of 150, so the column must use its narrow top bar and hide the
    // wide panel.
    EXPECT_TRUE(find(QStringLiteral("compactTopBar"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("sidebarTopPanel"))->isVisible());
    // The compact search button asks for the wide column.
    QQuickItem *search = find(QStringLiteral("compactSearch"));
    ASSERT_TRUE(search);
    QTest::mouseClick(&window, Qt::LeftButton, {}, search->mapToScene(QPointF(16, 16)).toPoint());
    // The button writes the wanted width to the preferences. Nothing in this test carries that
    // over to the item, so its width is set by hand below, to the smallest value that is wide.
    EXPECT_EQ(app->preferences()->sidebarWidth(), 332);
    sidebar->setWidth(150);
    QCoreApplication::processEvents();
    EXPECT_FALSE(find(QStringLiteral("compactTopBar"))->isVisible());

    auto *model = sidebar->findChild<sidebar::SidebarModel *>();
    model->editSearch(QStringLiteral("Chat a"));
    // The search waits 300 ms on the fixture's clock, so without this step there would be no
    // results to find.
    clock.advance(300);
    settle();
    EXPECT_EQ(model->mode(), QStringLiteral("results"));
    EXPECT_TRUE(find(QStringLiteral("searchTab_chats")));
    // A result's item is named after its row key, here "chat:" and the chat id.
    QQuickItem *result = find(QStringLiteral("result_chat:a"));
    ASSERT_TRUE(result);
    // A chat result carries its chat's menu.
    QTest::mouseClick(&window, Qt::RightButton, {}, result->mapToScene(QPointF(100, 20)).toPoint());
    // The menu is optional and is read on the next line, so the test has to stop here when there
    // is none.
    ASSERT_TRUE(app->overlays()->ctxMenu());
    EXPECT_EQ(app->overlays()->ctxMenu()->chatId, QStringLiteral("a"));
}

TEST_F(SidebarViewTest, PreSearchSurfaceListsRecentPicksUntilRemoved)
{
    loadChats({timed(QStringLiteral("a"), 2), timed(QStringLiteral("b"), 1)});
    show(332);
    settle();
    auto *model = sidebar->findChild<sidebar::SidebarModel *>();
    // The recent pick is recorded first; the surface appears only once the search field counts as
    // focused.
    app->search()->pushRecent(QStringLiteral("a"));
    model->setSearchFocused(true);
    settle();
    EXPECT_TRUE(find(QStringLiteral("preSearchSurface"))->isVisible());
    ASSERT_TRUE(find(QStringLiteral("surfaceRow_a")));
    app->search()->removeRecent(QStringLiteral("a"));
    settle();
    // The chat itself is still loaded, so the row went because of the removal from the recent
    // picks.
    EXPECT_FALSE(find(QStringLiteral("surfaceRow_a")));
}

TEST_F(SidebarViewTest, ANewMessageMovesItsRowToTheTopWithoutAReset)
{
    loadChats({timed(QStringLiteral("a"), 3), timed(QStringLiteral("b"), 2), timed(QStringLiteral("c"), 1)});
    show(332);
    settle();
    auto *source = app->order()->folderModel();
    // The spies are attached after the column is up, so the resets and moves of the first load are
    // not counted.
    QSignalSpy resets(source, &QAbstractItemModel::modelReset);
    QSignalSpy moves(source, &QAbstractItemModel::rowsMoved);
    QQuickItem *rowC = find(QStringLiteral("chatRow_c"));
    ASSERT_TRUE(rowC);

    // The time rises from 1 to 9, which takes c from the last row to the first.
    auto c = timed(QStringLiteral("c"), 9);
    c.unread = 3;
    c.prev = QStringLiteral("new");
    // The whole list is handed over again, although only c differs. The model has to work out the
    // single move itself, since a reset would make the view build its rows anew.
    app->chatList()->setChats({timed(QStringLiteral("a"), 3), timed(QStringLiteral("b"), 2), c});
    settle();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(moves.size(), 1);
    EXPECT_EQ(source->rowOf(QStringLiteral("c")), 0);
    // The same pointer as before means that the delegate was kept, and the badge below is read
    // from that very item.
    EXPECT_EQ(find(QStringLiteral("chatRow_c")), rowC) << "the row moved, it was not made again";
    auto *badge = findItem(rowC, QStringLiteral("unreadBadge"));
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->property("count").toInt(), 3);
}

TEST_F(SidebarViewTest, PushPromptSlotTakesNoSpace)
{
    loadChats({timed(QStringLiteral("a"), 1)});
    show(332);
    settle();
    // The top areas measured with the slot and again with it taken out of the layout.
    for (const auto &[slotName, areaName] :
        {std::pair{"widePushPrompt", "sidebarTopPanel"}, std::pair{"compactPushPrompt", "compactTopBar"}}) {
        QQuickItem *slot = find(QString::fromLatin1(slotName));
        QQuickItem *area = find(QString::fromLatin1(areaName));
        ASSERT_TRUE(slot && area) << slotName;
        // A size of zero alone is not enough, as a layout may still put its spacing around a
        // visible empty item. Comparing the heights with the slot shown and hidden catches that.
        EXPECT_EQ(slot->size(), QSizeF(0, 0)) << slotName;
        const double withSlot = area->height();
        slot->setVisible(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(area->height(), withSlot) << areaName;
        // Shown again, so that the second pair is measured with the first slot back in place.
        slot->setVisible(true);
    }
}

TEST_F(SidebarViewTest, DraggingAPinnedRowReordersThePins)
{
    loadChats({timed(QStringLiteral("p1"), 4, true), timed(QStringLiteral("p2"), 3, true),
        timed(QStringLiteral("p3"), 2, true), timed(QStringLiteral("x"), 1)});
    show(332);
    settle();
    // Stops here if the pins do not start in this order, since the results below are permutations
    // of it.
    ASSERT_EQ(visible().mid(0, 3), (QStringList{"p1", "p2", "p3"}));
    QQuickItem *first = find(QStringLiteral("chatRow_p1"));
    QQuickItem *third = find(QStringLiteral("chatRow_p3"));
    ASSERT_TRUE(first && third);

    // Both points are taken once and serve two gestures, which works because the first one must
    // leave the rows where they were.
    const QPoint from = first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint();
    const QPoint to = third->mapToScene(QPointF(third->width() / 2, third->height() / 2)).toPoint();
    // Covers the move and the release but not the press, so the quick gesture and the held one
    // differ only in what happens before it.
    const auto moveTo = [&](QPoint end) {
        for (int y = from.y(); y < end.y(); y += 8)
            QTest::mouseMove(&window, QPoint(from.x(), y));
        QTest::mouseMove(&window, end);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, end);
        settle();
    };

    // Moved at once, without the long press, the pointer does not lift the row.
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    moveTo(to);
    EXPECT_EQ(visible(), (QStringList{"p1", "p2", "p3", "x"}));
    EXPECT_FALSE(first->property("armed").toBool());
    QQuickItem *list = find(QStringLiteral("chatList"));
    // The quick gesture may have set the list scrolling. Until it comes to rest, the saved point
    // might not lie on the first row.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->property("moving").toBool(); }, 3000)) << "the list settles";

    // Held on the first pin until it lifts, then let go over the third in small steps as a hand moves.
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->property("armed").toBool(); }, 3000));
    moveTo(to);
    // p1 goes from place 0 to place 2 of the three pins, so p2 and p3 each move up by one, and x
    // stays below the block.
    EXPECT_EQ(visible(), (QStringList{"p2", "p3", "p1", "x"}));
    EXPECT_FALSE(first->property("armed").toBool());
    EXPECT_NE(app->nav()->active(), QStringLiteral("p1")) << "a drag is not a tap";
    // The row is looked up anew, and its offset must be back at zero; otherwise it would be drawn
    // away from its new place.
    EXPECT_EQ(find(QStringLiteral("chatRow_p1"))->property("dragOffset").toDouble(), 0);

    // The next tap on a pinned row is a tap again.
    QQuickItem *second = find(QStringLiteral("chatRow_p2"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, second->mapToScene(QPointF(40, second->height() / 2)).toPoint());
    settle();
    EXPECT_EQ(app->nav()->active(), QStringLiteral("p2"));
}

TEST_F(SidebarViewTest, ATypingEventShowsTheTypingLineInTheRow)
{
    auto g = timed(QStringLiteral("g"), 2);
    g.group = true;
    g.prev = QStringLiteral("last words");
    loadChats({g, timed(QStringLiteral("d"), 1)});
    show(332);
    settle();
    auto *preview = findItem(find(QStringLiteral("chatRow_g")), QStringLiteral("rowPreview"));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->property("text").toString(), QStringLiteral("last words"));

    app->live()->onRemoteTyping(QStringLiteral("g"), QStringLiteral("Bob"), QStringLiteral("u2"), QString());
    settle();
    // The item found before the event is read again, so this also shows that the line changes in
    // place.
    EXPECT_EQ(preview->property("text").toString(), QStringLiteral("Bob печатает..."));
    // The row must show the same words as the shared label, not a wording of its own.
    EXPECT_EQ(preview->property("text").toString(), app->labels()->typingLine(QStringLiteral("g")));
    // The other chat got no event and has no preview, so it keeps the "…" that stands for an empty
    // line.
    EXPECT_EQ(findItem(find(QStringLiteral("chatRow_d")), QStringLiteral("rowPreview"))->property("text").toString(),
        QStringLiteral("…"));
}

TEST_F(SidebarViewTest, PinnedChatsSitInAnOutlinedBlock)
{
    // One pin is a group and the other a direct chat, so each chip used below leaves exactly one
    // pinned row.
    auto g = timed(QStringLiteral("p2"), 3, true);
    g.group = true;
    loadChats({timed(QStringLiteral("p1"), 4, true), g, timed(QStringLiteral("x"), 2), timed(QStringLiteral("y"), 1)});
    show(332);
    settle();
    auto *block = find(QStringLiteral("pinnedBlock"));
    ASSERT_TRUE(block);
    ASSERT_TRUE(block->isVisible());
    const auto sceneRect
        = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
    // The visible tile of a row: the item without its side and top padding, 48 px high. Gaps are
    // measured between tiles because the items themselves include the spacing.
    const auto face = [&](const char *id) {
        QQuickItem *row = find(QStringLiteral("chatRow_") + QString::fromLatin1(id));
        return row->mapRectToScene(QRectF(row->property("padSide").toDouble(), row->property("padTop").toDouble(),
            row->width() - 2 * row->property("padSide").toDouble(), 48));
    };
    const QRectF outline = sceneRect(block);
    // 3 px inside the outline, 2 px under each pinned row, 8 px between the block and the next row.
    EXPECT_EQ(face("p1").top() - outline.top(), 3);
    EXPECT_EQ(face("p1").left() - outline.left(), 3);
    EXPECT_EQ(outline.right() - face("p1").right(), 3);
    EXPECT_EQ(face("p2").top() - face("p1").bottom(), 2);
    // The 2 px that follow each pinned row also follow the last one, and the 3 px inset comes on
    // top, so 5 px in all.
    EXPECT_EQ(outline.bottom() - face("p2").bottom(), 2 + 3);
    EXPECT_EQ(face("x").top() - outline.bottom(), 8);
    // An unpinned tile lines up with the outline, not with the pinned tiles, which sit 3 px
    // further in.
    EXPECT_EQ(face("x").left(), outline.left());
    EXPECT_EQ(block->property("radius").toDouble(), 16);

    // Under "Личные" the block holds the one pinned direct chat and cannot be dragged; without pins it goes.
    auto *model = sidebar->findChild<sidebar::SidebarModel *>();
    model->setFilter(int(sidebar::ChatFilter::Dm));
    settle();
    EXPECT_EQ(model->pinnedCount(), 1);
    // One tile of 48, the 2 px under it and the inset of 3 px above and below: 56 px.
    EXPECT_EQ(sceneRect(block).height(), 48 + 2 + 6);
    // With a single pin in view there is no other place to drop it, so dragging is off although p1
    // is still pinned.
    EXPECT_FALSE(find(QStringLiteral("chatRow_p1"))->property("draggable").toBool());
    model->setFilter(int(sidebar::ChatFilter::Group));
    settle();
    EXPECT_EQ(model->pinnedCount(), 1);
    // p1 stays pinned but is filtered out here. The block must therefore go by the pins in view,
    // not by all pins.
    app->chatList()->togglePinChat(QStringLiteral("p2"));
    settle();
    EXPECT_FALSE(block->isVisible());
}

TEST_F(SidebarViewTest, ARightClickOnARowOpensItsMenuNotTheChat)
{
    loadChats({timed(QStringLiteral("a"), 2), timed(QStringLiteral("b"), 1)});
    show(332);
    settle();
    QQuickItem *row = find(QStringLiteral("chatRow_b"));
    ASSERT_TRUE(row);
    // Kept as a whole-pixel point, since the menu is expected to carry exactly the position of the
    // click.
    const QPoint p = row->mapToScene(QPointF(60, 20)).toPoint();
    QTest::mouseClick(&window, Qt::RightButton, {}, p);
    const auto &menu = app->overlays()->ctxMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(
        *menu, (state::CtxMenu{QStringLiteral("chat"), double(p.x()), double(p.y()), -1, QStringLiteral("b"), false}));
    // Nothing was open before the click, so an empty id shows that the row did not also take it as
    // a tap.
    EXPECT_TRUE(app->nav()->active().isEmpty());
}

TEST_F(SidebarViewTest, TheComposeMenuOpensUnderItsButtonAndClosesOnAnyTapOutside)
{
    loadChats({timed(QStringLiteral("a"), 2), timed(QStringLiteral("b"), 1)});
    show(332);
    settle();
    QQuickItem *button = find(QStringLiteral("composeButton"));
    ASSERT_TRUE(button);
    const QPoint onButton = button->mapToScene(QPointF(16, 16)).toPoint();
    // Gives null both when the entry does not exist and when it is hidden, so one check serves for
    // opening and for closing. It is looked up on each call because the menu may build its items
    // anew.
    const auto menuItem = [&] {
        QQuickItem *item = find(QStringLiteral("composeItem_group"));
        return item && item->isVisible() ? item : nullptr;
    };

    QTest::mouseClick(&window, Qt::LeftButton, {}, onButton);
    // Opening and closing may take some time, so the menu is polled for up to two seconds and not
    // read right after the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuItem() != nullptr; }, 2000));
    // Right-aligned under the button, 6 px below it.
    const QRectF b = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
    const QPointF item = find(QStringLiteral("composeItem_compose"))->mapToScene(QPointF());
    // The first entry's corner stands for the menu's: 220 px left of the button's right edge. The
    // tolerance of 1.5 px leaves room for rounding.
    EXPECT_NEAR(item.x(), b.right() - 220, 1.5);
    EXPECT_NEAR(item.y(), b.bottom() + 6, 1.5);

    // A tap on a row outside the menu only closes it; a second tap on the button does the same.
    QQuickItem *row = find(QStringLiteral("chatRow_a"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, row->mapToScene(QPointF(60, 20)).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuItem() == nullptr; }, 2000));
    // The tap landed on a chat row, yet no chat opened: the open menu takes the tap for itself.
    EXPECT_TRUE(app->nav()->active().isEmpty());
    QTest::mouseClick(&window, Qt::LeftButton, {}, onButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuItem() != nullptr; }, 2000));
    // The button lies outside the menu, so one tap might close it and open it again at once; it
    // has to end up closed.
    QTest::mouseClick(&window, Qt::LeftButton, {}, onButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuItem() == nullptr; }, 2000));
    // Closing the menu in either way must not have run one of its entries.
    EXPECT_TRUE(app->nav()->modal().isEmpty());

    // Escape closes it too.
    QTest::mouseClick(&window, Qt::LeftButton, {}, onButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuItem() != nullptr; }, 2000));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuItem() == nullptr; }, 2000));

    // An item closes the menu and runs its operation.
    QTest::mouseClick(&window, Qt::LeftButton, {}, onButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menuItem() != nullptr; }, 2000));
    // The item is looked up once more for its position; the wait just above guarantees that it is
    // not null.
    QTest::mouseClick(&window, Qt::LeftButton, {}, menuItem()->mapToScene(QPointF(40, 10)).toPoint());
    EXPECT_EQ(app->nav()->modal(), QStringLiteral("group"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return menuItem() == nullptr; }, 2000));
}

TEST_F(SidebarViewTest, RowsShowTheComputedPreviewAndTheLocalDrafts)
{
    auto locked = timed(QStringLiteral("a"), 4);
    locked.prev = QStringLiteral("🔒 Сообщение");
    auto spaces = timed(QStringLiteral("s"), 1);
    spaces.prev = QStringLiteral("last words");
    spaces.draft = QStringLiteral("   ");
    loadChats({locked, timed(QStringLiteral("b"), 3), timed(QStringLiteral("c"), 2), spaces});
    show(332);
    settle();
    EXPECT_EQ(previewText("a"), QStringLiteral("🔒 Сообщение"));
    EXPECT_EQ(previewText("s"), QStringLiteral("last words")) << "a draft of spaces is no draft";
    EXPECT_FALSE(draftMarkShown("s"));

    auto mine = message(QStringLiteral("m1"), 1, QStringLiteral("hello"));
    mine.out = true;
    // The history is put into the backend before the chat is opened, because opening is what loads
    // it.
    backend.history[QStringLiteral("a")] = {mine};
    open(QStringLiteral("a"));
    settle();
    // The loaded message replaces the preview that came with the chat list, and "Ты: " marks it as
    // one's own.
    EXPECT_EQ(previewText("a"), QStringLiteral("Ты: hello"));

    // Typed in one chat, shown key by key on its row, and kept there after another chat opens.
    open(QStringLiteral("b"));
    // The draft belongs to the open chat, so b has to be opened first. The line break becomes a
    // space and the one at the end is trimmed, just for the row.
    app->composer()->setDraft(QStringLiteral("see you\nsoon "));
    settle();
    EXPECT_TRUE(draftMarkShown("b"));
    EXPECT_EQ(previewText("b"), QStringLiteral("see you soon"));
    open(QStringLiteral("c"));
    settle();
    // Opening c must neither drop the draft of b nor carry it over to c.
    EXPECT_TRUE(draftMarkShown("b"));
    EXPECT_EQ(previewText("b"), QStringLiteral("see you soon"));
    EXPECT_FALSE(draftMarkShown("c"));
    // Emptied again: the message preview comes back.
    open(QStringLiteral("b"));
    // b is opened again first, as setDraft would otherwise clear the draft of c and leave this one
    // alone.
    app->composer()->setDraft(QString());
    settle();
    EXPECT_FALSE(draftMarkShown("b"));
    EXPECT_EQ(previewText("b"), QStringLiteral("…"));
}

TEST_F(SidebarViewTest, APinnedRowDragsInTheCompactSidebarToo)
{
    loadChats({timed(QStringLiteral("p1"), 4, true), timed(QStringLiteral("p2"), 3, true),
        timed(QStringLiteral("p3"), 2, true), timed(QStringLiteral("x"), 1)});
    // One pixel under the limit, so the rows are laid out in their narrow form, where the drag has
    // to work just the same.
    show(149);
    settle();
    ASSERT_TRUE(find(QStringLiteral("compactTopBar"))->isVisible());
    QQuickItem *first = find(QStringLiteral("chatRow_p1"));
    QQuickItem *third = find(QStringLiteral("chatRow_p3"));
    ASSERT_TRUE(first && third);
    // Three pins are in view, so a row can be dragged; with a single one it could not.
    EXPECT_TRUE(first->property("draggable").toBool());
    liftAndDrop(first, third);
    EXPECT_EQ(visible(), (QStringList{"p2", "p3", "p1", "x"}));
    EXPECT_NE(app->nav()->active(), QStringLiteral("p1")) << "a drag is not a tap";
}

TEST_F(SidebarViewTest, APickOnThePreSearchSurfaceLetsGoOfTheField)
{
    loadChats({timed(QStringLiteral("a"), 2), timed(QStringLiteral("b"), 1)});
    app->search()->pushRecent(QStringLiteral("a"));
    show(332);
    settle();
    // An item has active focus only while its window is the active one, so the focus checks below
    // depend on this request.
    window.requestActivate();
    auto *model = sidebar->findChild<sidebar::SidebarModel *>();
    QQuickItem *input = find(QStringLiteral("searchInput"));
    ASSERT_TRUE(input);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(input));
    settle();
    ASSERT_TRUE(input->hasActiveFocus());
    // The mode was reached by a real click into the field, not by setting the focus flag on the
    // model as another test does.
    EXPECT_EQ(model->mode(), QStringLiteral("presearch"));

    QQuickItem *pick = find(QStringLiteral("surfaceRow_a"));
    ASSERT_TRUE(pick);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(pick));
    settle();
    EXPECT_EQ(app->nav()->active(), QStringLiteral("a"));
    EXPECT_FALSE(input->hasActiveFocus()) << "the keyboard left the field";
    // The mode follows the focus, so a field that held on to it would leave the surface on top of
    // the chat list.
    EXPECT_EQ(model->mode(), QStringLiteral("chats"));

    // A click into the field brings the recent and suggested chats back.
    QTest::mouseClick(&window, Qt::LeftButton, {}, centreOf(input));
    settle();
    EXPECT_TRUE(input->hasActiveFocus());
    EXPECT_EQ(model->mode(), QStringLiteral("presearch"));
    EXPECT_TRUE(find(QStringLiteral("surfaceRow_a")));
}

TEST_F(SidebarViewTest, ACustomEmojiStatusDrawsTheUsersOwnEmojiAndKeepsItsPlaceForAnothersOne)
{
    const model::CustomEmoji mine
        = app->stickers()->createCustomEmoji(QStringLiteral("emoji"), QStringLiteral("🦊"), QStringLiteral("лиса"));
    auto own = timed(QStringLiteral("d1"), 3);
    // The status refers to the emoji by its id, so the picture has to be looked up among the
    // user's own ones.
    own.emojiStatus = QStringLiteral("custom:") + mine.id;
    auto foreign = timed(QStringLiteral("d2"), 2);
    // This id is not among the user's emoji, so the lookup finds nothing to draw.
    foreign.emojiStatus = QStringLiteral("custom:someone-elses");
    auto group = timed(QStringLiteral("g"), 1);
    group.group = true;
    group.emojiStatus = QStringLiteral("custom:") + mine.id;
    loadChats({own, foreign, group});
    show(332);
    settle();
    // Looks the item up on each call, as a change of the emoji may replace what is inside it.
    const auto status = [&](const char *chatId) {
        return findItem(
            find(QStringLiteral("chatRow_") + QString::fromLatin1(chatId)), QStringLiteral("rowEmojiStatusCustom"));
    };
    ASSERT_TRUE(status("d1") && status("d2") && status("g"));
    EXPECT_TRUE(status("d1")->isVisible());
    QQuickItem *sticker = findItem(status("d1"), QStringLiteral("rowEmojiStatusSticker"));
    ASSERT_TRUE(sticker);
    EXPECT_EQ(sticker->property("stickerData").toString(), QStringLiteral("🦊"));
    EXPECT_EQ(sticker->size(), QSizeF(16, 16));
    EXPECT_TRUE(status("d2")->isVisible());
    // The place stays open with no sticker in it, so the row is laid out as if the status were
    // known.
    EXPECT_GT(status("d2")->width(), 0);
    EXPECT_FALSE(findItem(status("d2"), QStringLiteral("rowEmojiStatusSticker")));
    // The group carries the same valid id as d1, so it is the kind of chat that hides the status,
    // not a failed lookup.
    EXPECT_FALSE(status("g")->isVisible()) << "a group shows no status";
    // The emoji deleted: the row keeps the place and draws nothing.
    app->stickers()->removeCustomEmoji(mine.id);
    settle();
    // `sticker` may be gone by now, so the item is searched for again and the old pointer is left
    // alone.
    EXPECT_FALSE(findItem(status("d1"), QStringLiteral("rowEmojiStatusSticker")));
    EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
}

TEST_F(SidebarViewTest, ThePreviewLineIsDrawnAsWrittenAndCutWithAnEllipsis)
{
    auto c = timed(QStringLiteral("c"), 1);
    c.prev = QStringLiteral("0x1F 2x3");
    auto d = timed(QStringLiteral("d"), 2);
    // 200 letters cannot fit a column of 332 px, while the text of the other row does, so both
    // outcomes are covered.
    d.prev = QString(200, QChar(u'ж'));
    loadChats({c, d});
    show(332);
    settle();
    QQuickItem *preview = findItem(find(QStringLiteral("chatRow_c")), QStringLiteral("rowPreview"));
    ASSERT_TRUE(preview);
    // Ties the row to this label class, whose shownText property tells what is really drawn after
    // cutting; the checks below rely on it.
    EXPECT_STREQ(preview->metaObject()->className(), "widgets::AsWrittenLabel");
    // The text has to come out character for character, with the x between digits left as it was
    // typed.
    EXPECT_EQ(preview->property("shownText").toString(), QStringLiteral("0x1F 2x3"));
    EXPECT_FALSE(preview->property("truncated").toBool());
    QQuickItem *longLine = findItem(find(QStringLiteral("chatRow_d")), QStringLiteral("rowPreview"));
    ASSERT_TRUE(longLine);
    EXPECT_TRUE(longLine->property("truncated").toBool());
    const QString shown = longLine->property("shownText").toString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
    // An upper limit of 4000 px, that is 20 for each of the 200 letters, which only rules out a
    // runaway width.
    EXPECT_LE(longLine->implicitWidth(), 200 * 20);
    // The ellipsis must follow a real part of the text; a line cut down to little more than the
    // mark would fail here.
    EXPECT_GT(shown.size(), 10);
    EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
}
