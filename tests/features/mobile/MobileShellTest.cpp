// The narrow shell's navigation rules and state over an application state answered from memory (back, edge
// drag, tab bar, request counters, search debounce), the home list's quick filters, the rows' swipe rules and
// the drawer's entries; then the shell itself on a real window driven by mouse and keys.
#include "AppStateFixture.h"
#include "features/common/AppEnv.h"
#include "features/mobile/MobileChatRowRules.h"
#include "features/mobile/MobileChatRowSwipe.h"
#include "features/mobile/MobileDrawerEntries.h"
#include "features/mobile/MobileHomeList.h"
#include "features/mobile/MobileShellState.h"
#include "state/profiles/OwnProfileState.h"
#include "support/QmlHarness.h"
#include "support/SpinUntil.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The drawer's module; the shared imports of this folder name the others.
Q_IMPORT_QML_PLUGIN(Zelmor_Features_DrawerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_AdminPlugin)

namespace {

using mobile::MobileShellState;
using Step = MobileShellState::BackStep;
using Tab = MobileShellState::MobileTab;

TEST(MobileShellRules, BackClosesTheTopmostThingFirst)
{
    // Each row's condition, in priority order, with the step it gives. With every condition from a row on
    // set, that row's step must win over all those below it.
    using In = MobileShellState::BackInputs;
    const std::vector<std::pair<std::function<void(In &)>, Step>> order{
        {[](In &in) { in.report = true; }, Step::CloseReport},
        {[](In &in) { in.myNotices = true; }, Step::CloseMyNotices},
        {[](In &in) { in.myReports = true; }, Step::CloseMyReports},
        {[](In &in) { in.staffQueue = true; }, Step::CloseStaffQueue},
        {[](In &in) { in.staffDesk = true; }, Step::CloseStaffDesk},
        {[](In &in) { in.staffAdmin = true; }, Step::CloseStaffAdmin},
        {[](In &in) { in.news = true; }, Step::LeaveToNews},
        {[](In &in) { in.inThread = true; }, Step::CloseThread},
        {[](In &in) { in.selecting = true; }, Step::ExitSelect},
        {[](In &in) { in.folderMenu = true; }, Step::CloseFolderMenu},
        {[](In &in) { in.sheet = true; }, Step::CloseSheet},
        {[](In &in) { in.drawer = true; }, Step::CloseDrawer},
        {[](In &in) { in.overlay = true; }, Step::CloseTopOverlay},
        {[](In &in) { in.folderEditor = true; }, Step::CloseFolderEditor},
        {[](In &in) { in.folderManage = true; }, Step::CloseFolderManage},
        {[](In &in) { in.subPage = true; }, Step::CloseSubPage},
        {[](In &in) { in.chatOpen = true; }, Step::BackHome},
        {[](In &in) { in.archiveView = true; }, Step::LeaveArchive},
        {[](In &in) { in.searchOpen = true; }, Step::CloseSearch},
    };
    for (size_t first = 0; first < order.size(); ++first) {
        In in;
        in.tab = Tab::Profile;
        for (size_t i = first; i < order.size(); ++i)
            order[i].first(in);
        EXPECT_EQ(MobileShellState::backStep(in), order[first].second) << "row " << first;
    }
    In none;
    EXPECT_EQ(MobileShellState::backStep(none), Step::LeaveApp);
    none.tab = Tab::Servers;
    EXPECT_EQ(MobileShellState::backStep(none), Step::ChatsTab);
    In recording;
    recording.chatOpen = recording.chatHoldsBack = recording.searchOpen = true;
    EXPECT_EQ(MobileShellState::backStep(recording), Step::KeepRecording); // the chat stays, nothing below acts
}

TEST(MobileShellRules, DragEndAndTabBar)
{
    using End = MobileShellState::DragEnd;
    struct Case
    {
        double value, velocity;
        bool reduce;
        End end;
    };
    const Case cases[] = {{0.6, 400, false, End::StayOpen}, {0.59, 0, false, End::Close},
        {0.95, 401, false, End::Close}, {0.8, -900, false, End::StayOpen}, {0.0, 0, false, End::Close},
        {0.1, 251, true, End::Close}, {0.9, 250, true, End::Nothing}, {0.9, -600, true, End::Nothing}};
    for (const Case &c : cases)
        EXPECT_EQ(MobileShellState::dragEnd(c.value, c.velocity, c.reduce), c.end)
            << c.value << " at " << c.velocity << (c.reduce ? " reduced" : "");

    using Sub = MobileShellState::SubPage;
    struct Bar
    {
        bool chat;
        Sub sub;
        bool editor, manage, shown;
    };
    const Bar bars[] = {{false, Sub::None, false, false, true}, {true, Sub::None, false, false, false},
        {false, Sub::Profile, false, false, false}, {false, Sub::Appearance, false, false, false},
        {false, Sub::None, true, false, false}, {false, Sub::None, false, true, false}};
    for (const Bar &b : bars)
        EXPECT_EQ(MobileShellState::tabBarVisible(b.chat, b.sub, b.editor, b.manage), b.shown);
}

TEST(MobileRowRules, SwipeThresholdsAndGesture)
{
    using S = mobile::MobileChatRowRules;
    struct End
    {
        double offset, velocity;
        bool open;
    };
    // Slow releases open past half the panel; flings decide by direction whatever the offset.
    const End ends[] = {{-70, 0, false}, {-80, 0, true}, {-76, 0, false}, {-10, -401, true}, {-170, 401, false},
        {-170, 400, true}, {-50, -400, false}};
    for (const End &e : ends)
        EXPECT_EQ(S::endsOpen(e.offset, e.velocity), e.open) << e.offset << " at " << e.velocity;
    EXPECT_EQ(S::dragTo(-150, -60), -182);
    EXPECT_EQ(S::dragTo(-10, 30), 0);
    EXPECT_EQ(S::panelWidth(-182), 152);
    EXPECT_EQ(S::panelWidth(-40), 40);

    mobile::MobileChatRowSwipe swipe;
    // A drag that starts to the right is refused: an open row is never dragged shut.
    swipe.press(QStringLiteral("a"), 100);
    EXPECT_EQ(swipe.moveAt(160, -152, 10), -152);
    EXPECT_FALSE(swipe.dragging());
    EXPECT_EQ(swipe.tap(QStringLiteral("a"), -152), QStringLiteral("close"));
    // A slow drag of 80 px opens; the tap that ends it does not open the chat.
    swipe.press(QStringLiteral("a"), 300);
    double offset = swipe.moveAt(295, 0, 0); // within the slop
    EXPECT_EQ(offset, 0);
    for (int step = 1; step <= 8; ++step)
        offset = swipe.moveAt(300 - 10 * step, offset, 100 * step);
    EXPECT_TRUE(swipe.dragging());
    EXPECT_EQ(swipe.release(offset), S::kOpen);
    EXPECT_EQ(swipe.openId(), QStringLiteral("a"));
    EXPECT_EQ(swipe.tap(QStringLiteral("a"), S::kOpen), QString());
    // Opening another row takes the open id; a tap on a closed row opens its chat.
    swipe.open(QStringLiteral("b"));
    EXPECT_EQ(swipe.openId(), QStringLiteral("b"));
    swipe.press(QStringLiteral("c"), 10);
    EXPECT_EQ(swipe.tap(QStringLiteral("c"), 0), QStringLiteral("open"));

    EXPECT_EQ(S::rowSize(0).value(QStringLiteral("avatar")).toInt(), 42);
    EXPECT_EQ(S::rowSize(2).value(QStringLiteral("top")).toInt(), 12);
    EXPECT_EQ(S::rowSize(7).value(QStringLiteral("initials")).toInt(), 18);
}

// The narrow row shows a message's text as the wide list does: no formatting marks, one line.
TEST(MobileRowRules, PreviewLosesItsFormattingMarks)
{
    EXPECT_EQ(mobile::MobileChatRowRules::previewText(QStringLiteral("Макеты **готовы**, см. `v2`")),
        QStringLiteral("Макеты готовы, см. v2"));
    EXPECT_EQ(mobile::MobileChatRowRules::previewText(QStringLiteral("a\nb")), QStringLiteral("a b"));
}

TEST(MobileDrawerRules, EntriesFollowRightsAndLists)
{
    const auto labels = [](bool queue, bool admin, bool reports, bool notices) {
        QStringList out;
        for (const auto &e : mobile::MobileDrawerEntries::visible(queue, admin, reports, notices))
            out << e.label;
        return out;
    };
    EXPECT_EQ(labels(false, false, false, false),
        (QStringList{"Мой профиль", "Создать сервер", "Избранное", "Папки", "Настройки", "Выйти из аккаунта"}));
    EXPECT_EQ(labels(true, true, true, true),
        (QStringList{"Мой профиль", "Создать сервер", "Избранное", "Папки", "Настройки", "Стол", "Мои жалобы",
            "От модерации", "Модераторы", "Администрирование", "Выйти из аккаунта"}));
    EXPECT_EQ(labels(true, false, false, false).filter(QStringLiteral("Стол")).size(), 1);
    EXPECT_FALSE(labels(true, false, false, false).contains(QStringLiteral("Модераторы")));
}

class MobileShell : public AppStateTest
{
protected:
    void SetUp() override
    {
        AppStateTest::SetUp();
        model::Chat dm = chat(QStringLiteral("d1"), QStringLiteral("u2"));
        dm.unread = 2;
        dm.timeUnix = 1'700'000'300;
        model::Chat group = chat(QStringLiteral("g1"), {}, true);
        group.timeUnix = 1'700'000'200;
        model::Chat channel = chat(QStringLiteral("c1"), {}, true);
        channel.kind = QStringLiteral("channel");
        channel.timeUnix = 1'700'000'100;
        model::Chat pinned = chat(QStringLiteral("p1"), QStringLiteral("u3"));
        pinned.pin = true;
        pinned.timeUnix = 1'700'000'000;
        loadChats({dm, group, channel, pinned});
    }

    // A shell state made as the view makes it: the app first, then completion.
    std::unique_ptr<MobileShellState> makeShell(bool startInChat = false)
    {
        auto shell = std::make_unique<MobileShellState>();
        shell->setApp(app.get());
        shell->setStartInChat(startInChat);
        shell->componentComplete();
        return shell;
    }
    void reduceMotion() { app->settings()->setReduceMotion(true); }
};

TEST_F(MobileShell, CountersAboveZeroAtCreationActOnTheFirstFrame)
{
    app->nav()->openChat(QStringLiteral("d1")); // opened on the desktop: the chat-open counter is 1
    app->lookup()->requestMobileServersTab();
    app->setChatVisible(false);
    auto shell = makeShell();
    EXPECT_FALSE(shell->chatOpen()); // not before the frame
    ASSERT_TRUE(spinUntil([&] { return shell->chatOpen() && shell->chatProgress() == 1; }));
    EXPECT_TRUE(app->chatVisible());
    EXPECT_EQ(shell->currentTab(), Tab::Servers);

    // Started in the chat: in front at once, no slide, the home covered.
    auto inChat = makeShell(true);
    EXPECT_TRUE(inChat->chatOpen());
    EXPECT_EQ(inChat->chatProgress(), 1);
    EXPECT_TRUE(inChat->homeCovered());
    EXPECT_FALSE(inChat->tabBarShown());
}

TEST_F(MobileShell, ARequestBringsTheChatForwardAndAnEmptiedActiveChatGoesHome)
{
    reduceMotion();
    auto shell = makeShell();
    QCoreApplication::processEvents();
    EXPECT_FALSE(shell->chatOpen());
    app->nav()->openChat(QStringLiteral("d1")); // opened from anywhere: a search result, a link
    ASSERT_TRUE(spinUntil([&] { return shell->chatOpen(); }));
    app->chatList()->deleteChat(QStringLiteral("d1"));
    ASSERT_TRUE(app->nav()->active().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return !shell->chatOpen(); }));
    EXPECT_EQ(shell->chatProgress(), 0);
    EXPECT_FALSE(app->chatVisible());
    EXPECT_TRUE(shell->tabBarShown());
}

// The shell is kept while the desktop layout shows: meanwhile it acts on nothing and writes nothing to the
// window's state; shown again it starts over as a new shell, the desktop's open chat in front at once.
TEST_F(MobileShell, AHiddenShellRestsAndStartsOverWhenShown)
{
    auto shell = makeShell();
    QSignalSpy flights(shell.get(), &MobileShellState::flightRequested);
    shell->openChat(QStringLiteral("g1"), QRectF(0, 100, 420, 72));
    shell->openDrawer();
    shell->openSearch();
    shell->searchQuery(QStringLiteral("bo"));
    shell->selectTab(Tab::Profile);
    ASSERT_EQ(flights.size(), 1);

    shell->setShown(false);
    EXPECT_FALSE(shell->chatOpen());
    EXPECT_FALSE(shell->chatBuilt());
    EXPECT_FALSE(shell->drawerOpen());
    EXPECT_EQ(shell->drawerProgress(), 0);
    EXPECT_FALSE(shell->searchOpen());
    EXPECT_TRUE(shell->searchText().isEmpty());
    EXPECT_EQ(shell->currentTab(), Tab::Chats);
    // The desktop's doings reach it no more: a chat opened, the active chat emptied, the servers tab asked.
    app->nav()->openChat(QStringLiteral("d1"));
    app->lookup()->requestMobileServersTab();
    app->chatList()->deleteChat(QStringLiteral("d1"));
    app->setChatVisible(true);
    QTest::qWait(120); // past the search's debounce too
    EXPECT_FALSE(shell->chatOpen());
    EXPECT_EQ(shell->currentTab(), Tab::Chats);
    EXPECT_TRUE(app->chatVisible());
    EXPECT_TRUE(app->search()->sidebarQuery().isEmpty());

    // Shown with the desktop's chat open: in front at once, no slide and no flight.
    app->nav()->openChat(QStringLiteral("g1"));
    shell->setStartInChat(true);
    app->setChatVisible(false);
    shell->setShown(true);
    EXPECT_TRUE(shell->chatOpen());
    EXPECT_EQ(shell->chatProgress(), 1);
    EXPECT_TRUE(shell->homeCovered());
    // Requests raised before count as fresh, as for a new shell: the servers tab is chosen after the frame.
    ASSERT_TRUE(spinUntil([&] { return app->chatVisible() && shell->currentTab() == Tab::Servers; }));
    EXPECT_EQ(flights.size(), 1);

    // Shown without a chat: the home.
    shell->setShown(false);
    app->nav()->setActive(QString());
    shell->setStartInChat(false);
    shell->setShown(true);
    EXPECT_FALSE(shell->chatOpen());
    EXPECT_TRUE(shell->tabBarShown());
    ASSERT_TRUE(spinUntil([&] { return !app->chatVisible(); }));
}

TEST_F(MobileShell, EdgeDragFollowsTheFingerAndSettles)
{
    auto shell = makeShell();
    shell->openChat(QStringLiteral("g1"));
    ASSERT_TRUE(spinUntil([&] { return shell->chatProgress() == 1; }));
    // Released at 0.6 of the way with 400 px/s: the chat springs back open.
    shell->dragStart();
    shell->dragUpdate(168, 420);
    EXPECT_NEAR(shell->chatProgress(), 0.6, 1e-9);
    shell->dragEnd(400);
    ASSERT_TRUE(spinUntil([&] { return shell->chatProgress() == 1; }));
    EXPECT_TRUE(shell->chatOpen());
    // A fling goes home; the chat-on-screen flag drops at once, the screen after the slide.
    shell->dragStart();
    shell->dragUpdate(20, 420);
    shell->dragEnd(900);
    EXPECT_FALSE(app->chatVisible());
    ASSERT_TRUE(spinUntil([&] { return !shell->chatOpen(); }));
    EXPECT_FALSE(shell->chatBuilt());
    EXPECT_EQ(app->nav()->active(), QStringLiteral("g1")); // the active chat stays

    // Under reduce-motion the finger does not move the chat; only a quick release goes home.
    reduceMotion();
    shell->foregroundChat();
    shell->dragStart();
    shell->dragUpdate(300, 420);
    EXPECT_EQ(shell->chatProgress(), 1);
    shell->dragEnd(200);
    EXPECT_TRUE(shell->chatOpen());
    shell->dragStart();
    shell->dragEnd(260);
    EXPECT_FALSE(shell->chatOpen());

    // A locked recording holds the chat against the drag and back.
    shell->foregroundChat();
    shell->setChatHoldsBack(true);
    shell->dragStart();
    EXPECT_FALSE(shell->dragging());
    EXPECT_TRUE(shell->handleBack());
    EXPECT_TRUE(shell->chatOpen());
}

TEST_F(MobileShell, BackWalksTheShellAndNeverLeavesOnItsOwn)
{
    reduceMotion();
    auto shell = makeShell();
    shell->openChat(QStringLiteral("d1"));
    shell->openSheet(MobileShellState::Sheet::Stickers);
    EXPECT_TRUE(shell->handleBack()); // the sheet first
    EXPECT_EQ(shell->sheet(), MobileShellState::Sheet::None);
    EXPECT_TRUE(shell->chatOpen());
    EXPECT_TRUE(shell->handleBack()); // then home
    EXPECT_FALSE(shell->chatOpen());

    // A layer of the window state (here the settings) closes before the shell's own pages.
    shell->openFolderEditor(QStringLiteral("all"));
    app->settings()->openSettings();
    EXPECT_TRUE(shell->handleBack());
    EXPECT_FALSE(app->settings()->settingsOpen());
    EXPECT_TRUE(shell->folderEditorOpen());
    EXPECT_TRUE(shell->handleBack());
    EXPECT_FALSE(shell->folderEditorOpen());

    // A moderation layer is closed by the root view.
    QSignalSpy layer(shell.get(), &MobileShellState::closeLayerRequested);
    shell->setMyReportsOpen(true);
    EXPECT_TRUE(shell->handleBack());
    ASSERT_EQ(layer.size(), 1);
    EXPECT_EQ(layer.at(0).at(0).toString(), QStringLiteral("closeMyReports"));
    shell->setMyReportsOpen(false);

    shell->selectTab(Tab::Profile);
    EXPECT_TRUE(shell->handleBack());
    EXPECT_EQ(shell->currentTab(), Tab::Chats);
    EXPECT_FALSE(shell->handleBack()); // nothing left: "leave the app", which the desktop ignores
    EXPECT_FALSE(shell->handleBack());

    // The folder editor opened from the manager closes the manager; back from the editor goes home.
    shell->openFolderManage();
    shell->openFolderEditor(QStringLiteral("all"), true);
    EXPECT_FALSE(shell->folderManageOpen());
    EXPECT_TRUE(shell->folderEditorAddChats());
    EXPECT_TRUE(shell->handleBack());
    EXPECT_TRUE(shell->tabBarShown());
}

TEST_F(MobileShell, SearchWaitsForQuietUnlessBlank)
{
    auto shell = makeShell();
    shell->openSearch();
    shell->searchQuery(QStringLiteral("Ch"));
    shell->searchQuery(QStringLiteral("Chat"));
    EXPECT_EQ(app->search()->sidebarQuery(), QString());
    ASSERT_TRUE(spinUntil([&] { return app->search()->sidebarQuery() == QLatin1String("Chat"); }, 1000));
    shell->searchQuery(QStringLiteral("Chat g"));
    shell->searchQuery(QStringLiteral("   ")); // blank: at once, and the pending text never lands
    EXPECT_EQ(app->search()->sidebarQuery(), QStringLiteral("   "));
    QTest::qWait(150);
    EXPECT_EQ(app->search()->sidebarQuery(), QStringLiteral("   "));
    // Opening a chat closes the search and empties it.
    shell->searchQuery(QStringLiteral("Chat d"));
    shell->openChat(QStringLiteral("d1"));
    EXPECT_FALSE(shell->searchOpen());
    EXPECT_EQ(shell->searchText(), QString());
    QTest::qWait(150);
    EXPECT_EQ(app->search()->sidebarQuery(), QString());
}

TEST_F(MobileShell, HomeListQuickFiltersChipsAndArchive)
{
    mobile::MobileHomeList list;
    QAbstractItemModelTester tester(list.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    list.setApp(app.get());
    const auto ids = [&] {
        QStringList out;
        for (int i = 0; i < list.rows()->rowCount(); ++i)
            out << list.rows()->chatAt(i).id;
        return out;
    };
    const auto chipKeys = [&] {
        QStringList out;
        for (const QVariant &chip : list.chips())
            out << chip.toMap().value(QStringLiteral("key")).toString();
        return out;
    };
    EXPECT_EQ(ids(), (QStringList{"p1", "d1", "g1", "c1"}));
    EXPECT_EQ(list.pinnedCount(), 1);
    EXPECT_EQ(chipKeys(), (QStringList{"all", "unread", "dm", "groups", "channels"}));
    struct Case
    {
        const char *key;
        QStringList ids;
    };
    const Case cases[] = {{"unread", {"d1"}}, {"dm", {"p1", "d1"}}, {"groups", {"g1"}}, {"channels", {"c1"}},
        {"other", {"p1", "d1", "g1", "c1"}}};
    for (const Case &c : cases) {
        list.setQuickFilter(QString::fromLatin1(c.key));
        EXPECT_EQ(ids(), c.ids) << c.key;
    }
    // The unread chip stays while chosen, even once nothing is unread; the list is then empty.
    list.setQuickFilter(QStringLiteral("unread"));
    app->nav()->openChat(QStringLiteral("d1")); // read
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.emptyText(), QStringLiteral("Нет чатов в этой папке"));
    EXPECT_TRUE(chipKeys().contains(QStringLiteral("unread")));
    const int revision = list.quickFilterRevision();
    list.setQuickFilter(QStringLiteral("all"));
    EXPECT_EQ(list.quickFilterRevision(), revision + 1);
    EXPECT_FALSE(chipKeys().contains(QStringLiteral("unread")));

    // The archive: an entry while it holds chats, its own list, its own empty text.
    EXPECT_FALSE(list.archiveEntryShown());
    app->chatList()->archiveChat(QStringLiteral("g1"));
    EXPECT_TRUE(list.archiveEntryShown());
    EXPECT_EQ(list.archivedCount(), 1);
    app->folders()->toggleArchivedView();
    EXPECT_EQ(ids(), (QStringList{"g1"}));
    EXPECT_FALSE(list.archiveEntryShown());
    list.setQuickFilter(QStringLiteral("channels")); // the filter applies in the archive too
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.emptyText(), QStringLiteral("Нет архивных чатов"));
    list.setQuickFilter(QStringLiteral("all"));
    app->folders()->toggleArchivedView();
    EXPECT_EQ(ids(), (QStringList{"p1", "d1", "c1"}));

    // A folder to the left slides the list in from the left, one to the right (or a missing one) from the right.
    const QStringList folders{"all", "work", "home"};
    EXPECT_EQ(mobile::MobileHomeList::slideDirection(folders, QStringLiteral("home"), QStringLiteral("work")), -1);
    EXPECT_EQ(mobile::MobileHomeList::slideDirection(folders, QStringLiteral("all"), QStringLiteral("home")), 1);
    EXPECT_EQ(mobile::MobileHomeList::slideDirection(folders, QStringLiteral("gone"), QStringLiteral("all")), 1);
    QSignalSpy slides(&list, &mobile::MobileHomeList::folderSlide);
    const model::Folder work = app->folders()->createFolder(QStringLiteral("Work"));
    app->folders()->setFolder(work.id);
    app->folders()->setFolder(QStringLiteral("all"));
    ASSERT_EQ(slides.size(), 2);
    EXPECT_EQ(slides.at(0).at(0).toInt(), 1);
    EXPECT_EQ(slides.at(1).at(0).toInt(), -1);
}

// Every view of the shell's family loads without a warning, over an empty state and over one with chats.
TEST_F(MobileShell, EveryShellViewLoadsWithoutWarnings)
{
    const QStringList files{"MobileShell", "MobileHome", "MobileHomeChats", "MobileHomeTopRow",
        "MobileHomeArchiveEntry", "MobileTabBar", "MobileDrawer", "MobileStoriesRail", "MobileShellSlideIn",
        "MobileShellFlight", "MobileShellLayers"};
    state::AppState empty(state::AppState::Ports{});
    for (state::AppState *state : {&empty, app.get()}) {
        for (const QString &file : files) {
            QQmlEngine engine;
            QmlWarnings warnings(engine);
            common::AppEnv::of(&engine)->setAppState(state);
            QQuickWindow window;
            window.resize(420, 800);
            QQmlComponent component(
                &engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Mobile/qml/") + file + QStringLiteral(".qml")));
            std::unique_ptr<QObject> made(component.create());
            ASSERT_TRUE(made) << file.toStdString() << component.errorString().toStdString();
            if (auto *item = qobject_cast<QQuickItem *>(made.get())) {
                item->setParentItem(window.contentItem());
                item->setSize(QSizeF(420, 800));
            }
            window.show();
            QTest::qWait(30);
            EXPECT_TRUE(warnings.lines().isEmpty()) << file.toStdString() << ": " << warnings.text().toStdString();
        }
    }
    // A row needs its chat's roles.
    QQmlEngine engine;
    QmlWarnings warnings(engine);
    common::AppEnv::of(&engine)->setAppState(app.get());
    QVariantMap roles;
    for (const char *name : {"chatId", "name", "avatarGradient", "initials", "avatarUrl", "previewLine", "preview",
             "timeText", "draftLine", "emojiStatus"})
        roles.insert(QString::fromLatin1(name), QStringLiteral("x"));
    for (const char *name : {"online", "pinned", "muted", "isGroup", "isSaved", "verified"})
        roles.insert(QString::fromLatin1(name), true);
    roles.insert(QStringLiteral("unread"), 3);
    roles.insert(QStringLiteral("marks"), 2);
    QQmlComponent row(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Mobile/qml/MobileChatRow.qml")));
    std::unique_ptr<QObject> made(row.createWithInitialProperties(roles));
    ASSERT_TRUE(made) << row.errorString().toStdString();
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

// The shell on a real window at a phone's size, driven by mouse and keys.
class MobileShellView : public MobileShell
{
protected:
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> shellObject;
    QQuickItem *root = nullptr;
    MobileShellState *nav = nullptr;

    void SetUp() override
    {
        MobileShell::SetUp();
        warnings = std::make_unique<QmlWarnings>(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
        reduceMotion();
        window = std::make_unique<QQuickWindow>();
        window->resize(420, 800);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Mobile/qml/MobileShell.qml")));
        shellObject.reset(component.create());
        ASSERT_TRUE(shellObject) << component.errorString().toStdString();
        root = qobject_cast<QQuickItem *>(shellObject.get());
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(420, 800));
        nav = root->property("shellState").value<MobileShellState *>();
        ASSERT_TRUE(nav);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
        shellObject.reset();
        window.reset();
        MobileShell::TearDown();
    }
    QQuickItem *shown(const QString &name) { return findVisibleItem(root, name); }
    QPoint centre(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void click(const QString &name)
    {
        QQuickItem *item = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (item = shown(name)) != nullptr; }, 3000)) << name.toStdString();
        waitForFrame(window.get());
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(item));
    }
};

TEST_F(MobileShellView, TabBarSwitchesTabsSearchesAndHidesUnderAChat)
{
    QQuickItem *bar = shown(QStringLiteral("mobileTabBar"));
    ASSERT_TRUE(bar);
    click(QStringLiteral("tab_1"));
    EXPECT_EQ(nav->currentTab(), Tab::Servers);
    EXPECT_TRUE(shown(QStringLiteral("serversBody"))->property("active").toBool());
    EXPECT_FALSE(shown(QStringLiteral("chatsBody"))->property("active").toBool());
    click(QStringLiteral("tab_2"));
    EXPECT_EQ(nav->currentTab(), Tab::Profile);
    EXPECT_TRUE(shown(QStringLiteral("profileAppBar")));
    click(QStringLiteral("tab_0"));

    // The round button opens search: the field takes the keys, the morph settles at exactly 1.
    click(QStringLiteral("searchButton"));
    EXPECT_TRUE(nav->searchOpen());
    EXPECT_TRUE(spinUntil([&] { return bar->property("morph").toDouble() == 1.0; }, 2000));
    EXPECT_TRUE(shown(QStringLiteral("searchBody"))->property("active").toBool());
    for (const char key : {'C', 'h', 'a', 't'})
        QTest::keyClick(window.get(), key);
    EXPECT_EQ(nav->searchText(), QStringLiteral("Chat"));
    ASSERT_TRUE(spinUntil([&] { return app->search()->sidebarQuery() == QLatin1String("Chat"); }, 1000));
    click(QStringLiteral("searchButton"));
    EXPECT_FALSE(nav->searchOpen());
    EXPECT_TRUE(spinUntil([&] { return bar->property("morph").toDouble() == 0.0; }, 2000));
    EXPECT_EQ(app->search()->sidebarQuery(), QString());

    // A row opens its chat; the tab bar goes while the chat is in front and Escape-like back returns.
    click(QStringLiteral("mobileChatRow_g1"));
    EXPECT_TRUE(nav->chatOpen());
    EXPECT_EQ(app->nav()->active(), QStringLiteral("g1"));
    EXPECT_FALSE(bar->isVisible());
    QTest::mouseClick(window.get(), Qt::BackButton, {}, QPoint(200, 400));
    EXPECT_FALSE(nav->chatOpen());
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(MobileShellView, DrawerOpensFromTheMenuAndClosesOnTheDimmedArea)
{
    model::AuthUser me;
    me.id = QStringLiteral("u1");
    me.name = QStringLiteral("Anna");
    me.username = QStringLiteral("anna");
    state::OwnProfileState::Ports ports;
    ports.account = [me] { return std::optional<model::AuthUser>(me); };
    app->ownProfile()->setPorts(std::move(ports));
    app->context()->announceAccount();
    click(QStringLiteral("homeMenuButton"));
    ASSERT_TRUE(nav->drawerOpen());
    ASSERT_TRUE(shown(QStringLiteral("mobileDrawerPanel")));
    // The handle shows with one "@", however the account spells it.
    QQuickItem *handle = shown(QStringLiteral("drawerHandle"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->property("text").toString(), QStringLiteral("@anna"));
    for (const char *key : {"profile", "createGuild", "saved", "folders", "settings", "logout"})
        EXPECT_TRUE(shown(QStringLiteral("mobileDrawerEntry_") + QLatin1String(key))) << key;
    EXPECT_FALSE(shown(QStringLiteral("mobileDrawerEntry_staffQueue")));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(380, 400)); // outside the 300 px panel
    EXPECT_FALSE(nav->drawerOpen());
    EXPECT_FALSE(shown(QStringLiteral("mobileDrawerPanel")));

    // "Папки" closes the drawer and opens the folder manager, which hides the tab bar.
    click(QStringLiteral("homeMenuButton"));
    click(QStringLiteral("mobileDrawerEntry_folders"));
    EXPECT_FALSE(nav->drawerOpen());
    EXPECT_TRUE(nav->folderManageOpen());
    EXPECT_FALSE(shown(QStringLiteral("mobileTabBar")));
    QTest::mouseClick(window.get(), Qt::BackButton, {}, QPoint(200, 400));
    EXPECT_FALSE(nav->folderManageOpen());
    // "Настройки" opens the window state's settings.
    click(QStringLiteral("homeMenuButton"));
    click(QStringLiteral("mobileDrawerEntry_settings"));
    EXPECT_TRUE(app->settings()->settingsOpen());
}

TEST_F(MobileShellView, RowsSwipeOpenToMuteAndDeleteAtOnce)
{
    const auto swipeOpen = [&](const QString &chatId) {
        QQuickItem *row = shown(QStringLiteral("mobileChatRow_") + chatId);
        ASSERT_TRUE(row);
        QPoint at = centre(row);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
        for (int step = 0; step < 12; ++step) {
            at.rx() -= 12;
            QTest::mouseMove(window.get(), at, 16);
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at, 16);
        ASSERT_TRUE(spinUntil([&] { return row->property("offset").toDouble() == -152; }, 2000));
    };
    swipeOpen(QStringLiteral("g1"));
    swipeOpen(QStringLiteral("c1"));
    // Opening the second closed the first.
    ASSERT_TRUE(
        spinUntil([&] { return shown(QStringLiteral("mobileChatRow_g1"))->property("offset").toDouble() == 0; }, 2000));

    // A tap on the open row only closes it.
    QQuickItem *channel = shown(QStringLiteral("mobileChatRow_c1"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, channel->mapToScene(QPointF(40, 20)).toPoint());
    ASSERT_TRUE(spinUntil([&] { return channel->property("offset").toDouble() == 0; }, 2000));
    EXPECT_FALSE(nav->chatOpen());

    swipeOpen(QStringLiteral("g1"));
    QQuickItem *group = shown(QStringLiteral("mobileChatRow_g1"));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, group->mapToScene(QPointF(group->width() - 114, 20)).toPoint());
    EXPECT_EQ(backend.callsStartingWith(QStringLiteral("setChatPrefs g1")).size(), 1);
    EXPECT_TRUE(app->chatList()->find(QStringLiteral("g1"))->mute);

    swipeOpen(QStringLiteral("d1"));
    QQuickItem *direct = shown(QStringLiteral("mobileChatRow_d1"));
    QTest::mouseClick(
        window.get(), Qt::LeftButton, {}, direct->mapToScene(QPointF(direct->width() - 38, 20)).toPoint());
    // Deleted at once, with no question asked.
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("mobileChatRow_d1")) == nullptr; }, 2000));
}

// A pull past the top by the spinner's reach fetches the chats again; a shorter pull does nothing.
TEST_F(MobileShellView, PullingTheListDownRefreshesTheChats)
{
    QQuickItem *list = shown(QStringLiteral("homeChatList"));
    ASSERT_TRUE(list);
    const auto pull = [&](int by) {
        QPoint at(200, 300);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
        for (int moved = 0; moved < by; moved += 10) {
            at.ry() += 10;
            QTest::mouseMove(window.get(), at, 16);
        }
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at, 16);
    };
    const auto fetches = [&] { return backend.callsStartingWith(QStringLiteral("fetchChats")).size(); };
    const qsizetype before = fetches();
    pull(60);
    ASSERT_TRUE(spinUntil([&] { return list->property("verticalOvershoot").toDouble() == 0; }, 3000));
    EXPECT_EQ(fetches(), before);

    pull(320);
    ASSERT_TRUE(spinUntil([&] { return fetches() == before + 1; }, 3000));
    ASSERT_TRUE(spinUntil([&] { return !shown(QStringLiteral("homeRefreshSpinner")); }, 3000));
}

// A long press on a row opens the peek over the whole window, the tab bar included; its card opens the chat.
TEST_F(MobileShellView, PeekCoversTheTabBarAndItsCardOpensTheChat)
{
    const auto longPress = [&](const QString &chatId) {
        QQuickItem *row = shown(QStringLiteral("mobileChatRow_") + chatId);
        ASSERT_TRUE(row);
        QTest::mousePress(window.get(), Qt::LeftButton, {}, centre(row));
        QTest::qWait(900);
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, centre(row));
    };
    const auto peekPart = [&](const char *name) {
        QQuickItem *found = nullptr;
        spinUntil(
            [&] { return (found = findVisibleItem(window->contentItem(), QLatin1String(name))) != nullptr; }, 2000);
        return found;
    };
    longPress(QStringLiteral("g1"));
    ASSERT_TRUE(peekPart("mobileChatPeekCard"));
    // A tap where the tab bar is lands on the peek's backdrop: the peek closes, the tab stays.
    QQuickItem *serversTab = shown(QStringLiteral("tab_1"));
    ASSERT_TRUE(serversTab);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(serversTab));
    EXPECT_EQ(nav->currentTab(), Tab::Chats);
    EXPECT_TRUE(spinUntil(
        [&] { return findVisibleItem(window->contentItem(), QStringLiteral("mobileChatPeekCard")) == nullptr; }, 2000));

    longPress(QStringLiteral("g1"));
    QQuickItem *card = peekPart("mobileChatPeekCard");
    ASSERT_TRUE(card);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(card));
    EXPECT_TRUE(spinUntil([&] { return nav->chatOpen(); }, 2000));
    EXPECT_EQ(app->nav()->active(), QStringLiteral("g1"));
    EXPECT_FALSE(findVisibleItem(window->contentItem(), QStringLiteral("mobileChatPeekCard")));
}

} // namespace

// A list resting at its top stays there when its header grows later (the folder strip comes with the first
// custom folder): the strip shows, it does not slide up under the top row.
TEST_F(MobileShellView, TheHomeListAtItsTopKeepsItsHeaderInSightWhenTheHeaderGrows)
{
    window->resize(360, 640);
    root->setSize(QSizeF(360, 640));
    std::vector<model::Chat> many;
    for (int i = 0; i < 30; ++i) {
        model::Chat c = chat(QStringLiteral("m%1").arg(i), QStringLiteral("u%1").arg(100 + i));
        c.timeUnix = 1'600'000'000 + i;
        many.push_back(c);
    }
    loadChats(many);
    QQuickItem *list = shown(QStringLiteral("homeChatList"));
    ASSERT_TRUE(list);
    const auto atTop = [&] { return list->property("atYBeginning").toBool(); };
    ASSERT_TRUE(spinUntil(atTop, 2000));
    app->folders()->createFolder(
        QStringLiteral("People"), QStringLiteral("#7C5CFF"), QStringLiteral("📁"), {QStringLiteral("contacts")});
    ASSERT_TRUE(spinUntil([&] { return shown(QStringLiteral("homeFolderStrip")) != nullptr; }, 2000));
    QTest::qWait(100);
    EXPECT_TRUE(atTop()) << "contentY " << list->property("contentY").toDouble() << " originY "
                         << list->property("originY").toDouble();
    QQuickItem *strip = shown(QStringLiteral("homeFolderStrip"));
    EXPECT_GE(strip->mapToScene(QPointF(0, 0)).y(), list->mapToScene(QPointF(0, 0)).y() + 50);

    // Scrolled down, a new folder brings the list in at its top, the strip with it.
    list->setProperty("contentY", 400);
    app->folders()->setFolder(app->folders()->folders().back().id);
    QTest::qWait(100);
    EXPECT_TRUE(atTop()) << "contentY " << list->property("contentY").toDouble() << " originY "
                         << list->property("originY").toDouble();
}
