// The desktop shell driven through its real window: mode by width, the sidebar handle, the drawer, the
// title bar and the hidden appearance page.
#include "app/AppStartup.h"
#include "app/SessionGate.h"
#include "app/ShellLayout.h"
#include "app/windows/WindowControls.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/drawer/DrawerModel.h"
#include "state/AppState.h"
#include "state/messages/JumpState.h"
#include "state/navigation/NavigationState.h"
#include "state/settings/PreferencesState.h"
#include "state/settings/SettingsState.h"
#include "support/QmlHarness.h"
#include "widgets/ViewEnv.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using app::ShellLayout;

TEST(ShellLayout, ModeRuleTable)
{
    const struct
    {
        double width;
        int sidebar;
        bool desktop;
    } cases[] = {
        {1000, 332, true}, // 1000 - 332 - 28 = 640
        {860, 332, false}, // 500 left for the chat
        {860, 300, true}, // a narrower sidebar brings the desktop back
        {719, 84, false}, // below 720 always narrow
        {720, 84, true}, {880, 332, true}, // exactly 520
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShellLayout::isDesktop(c.width, 0, c.sidebar), c.desktop) << c.width << " " << c.sidebar;
    EXPECT_FALSE(ShellLayout::isDesktop(1000, 200, 332)); // window padding counts
}

TEST(ShellLayout, SidebarBoundsAndPreviousFrameMode)
{
    ShellLayout layout(nullptr);
    int stored = 0;
    layout.setStore([&stored](int width) { stored = width; });
    for (const auto &[asked, kept] : {std::pair{600, 520}, {10, 84}, {-5, 84}, {333, 333}}) {
        layout.setSidebarWidth(asked);
        EXPECT_EQ(layout.sidebarWidth(), kept);
    }
    EXPECT_EQ(stored, 333);
    layout.resetSidebar();
    EXPECT_EQ(layout.sidebarWidth(), 332);

    QSignalSpy was(&layout, &ShellLayout::wasDesktopChanged);
    layout.setWindowWidth(1180);
    EXPECT_TRUE(layout.desktop());
    EXPECT_FALSE(layout.wasDesktop()); // one frame behind
    ASSERT_TRUE(was.wait(1000));
    EXPECT_TRUE(layout.wasDesktop());
    layout.setWindowWidth(700);
    layout.setWindowWidth(1180); // back before the frame ended: nothing to follow
    QCoreApplication::processEvents();
    EXPECT_EQ(was.size(), 1);
}

// The handle stops where the chat beside the sidebar would fall below its minimum, so a drag never narrows the
// layout; a window wide enough keeps the upper bound.
TEST(ShellLayout, SidebarDragNeverTurnsTheWindowNarrow)
{
    const struct
    {
        double window;
        double pointer;
        int width;
    } cases[] = {{940, 400, 392}, {940, -400, 84}, {1180, 400, 520}, {900, 40, 352}, {880, 40, 332}};
    for (const auto &c : cases) {
        ShellLayout layout(nullptr);
        layout.setWindowWidth(c.window);
        ASSERT_TRUE(layout.desktop()) << c.window;
        layout.beginSidebarDrag(500);
        layout.dragSidebarTo(500 + c.pointer);
        EXPECT_EQ(layout.sidebarWidth(), c.width) << c.window << " " << c.pointer;
        EXPECT_TRUE(layout.desktop()) << c.window << " " << c.pointer;
        layout.endSidebarDrag();
    }
}

TEST(ShellLayout, EachLayoutKeepsTheSizeItLastShowedAt)
{
    ShellLayout layout(nullptr);
    // Read as the mode changes: the layout about to show already has its size.
    std::vector<std::pair<bool, QSizeF>> seen;
    QObject::connect(&layout, &ShellLayout::layoutChanged,
        [&] { seen.emplace_back(layout.desktop(), layout.desktop() ? layout.desktopSize() : layout.narrowSize()); });
    const struct
    {
        QSizeF window;
        int sidebar;
        QSizeF desktop, narrow;
    } steps[] = {
        {{1180, 760}, 332, {1180, 760}, {}}, {{420, 800}, 332, {1180, 760}, {420, 800}},
        {{1000, 700}, 332, {1000, 700}, {420, 800}},
        {{1000, 700}, 520, {1000, 700}, {1000, 700}}, // a wider sidebar hands the same window to the narrow one
    };
    for (const auto &step : steps) {
        layout.setSidebarWidth(step.sidebar);
        layout.setWindowSize(step.window);
        EXPECT_EQ(layout.desktopSize(), step.desktop) << step.window.width() << " " << step.sidebar;
        EXPECT_EQ(layout.narrowSize(), step.narrow) << step.window.width() << " " << step.sidebar;
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().second, step.window);
    }
    layout.setWindowWidth(430); // the height stays
    EXPECT_EQ(layout.narrowSize(), QSizeF(430, 700));
}

namespace {

// The main window as the runner makes it, signed in.
struct SignedInWindow : ::testing::Test
{
    SignedInWindow()
        : startup(&app::AppStartup::offlineState)
    {
        startup.setWiring(
            [](state::AppState &, app::SessionGate &gate) { gate.setStatus(app::SessionGate::Status::SignedIn); });
        facility.setMainEntry([this](app::WindowHost &host, const QJsonObject &) { return startup.runMain(host); });
        host = facility.startMain();
        warnings = std::make_unique<QmlWarnings>(*host->engine());
        view = host->view();
        (void)QTest::qWaitForWindowExposed(view);
    }

    QQuickItem *find(const char *name) const
    {
        QQuickItem *item = nullptr;
        (void)QTest::qWaitFor([&] { return (item = findItem(view->contentItem(), QLatin1String(name))); }, 2000);
        return item;
    }
    QPoint centreOf(QQuickItem *item) const
    {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    app::AppStartup startup;
    app::WindowFacility facility;
    app::WindowHost *host = nullptr;
    QQuickView *view = nullptr;
    std::unique_ptr<QmlWarnings> warnings;
};

} // namespace

TEST_F(SignedInWindow, HandleDragStopsAtTheBoundsAndDoubleClickResets)
{
    ShellLayout *layout = ShellLayout::of(host->engine());
    QQuickItem *handle = find("sidebarHandle");
    ASSERT_TRUE(handle);
    const QPoint start = centreOf(handle);
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start + QPoint(40, 0));
    EXPECT_EQ(layout->sidebarWidth(), 372);
    QTest::mouseMove(view, start + QPoint(400, 0));
    EXPECT_EQ(layout->sidebarWidth(), 520);
    QTest::mouseMove(view, start - QPoint(400, 0));
    EXPECT_EQ(layout->sidebarWidth(), 84);
    QTest::mouseRelease(view, Qt::LeftButton, {}, start - QPoint(400, 0));
    EXPECT_FALSE(layout->dragging());

    QQuickItem *sidebar = find("sidebar");
    EXPECT_EQ(sidebar->width(), 84);
    const QPoint at = centreOf(find("sidebarHandle"));
    QTest::mouseDClick(view, Qt::LeftButton, {}, at);
    EXPECT_EQ(layout->sidebarWidth(), 332);
    EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
}

TEST_F(SignedInWindow, SidebarWidthFollowsThePreferenceBothWays)
{
    ShellLayout *layout = ShellLayout::of(host->engine());
    state::PreferencesState *preferences = startup.appState()->preferences();
    preferences->setSidebarWidth(200);
    EXPECT_EQ(layout->sidebarWidth(), 200);
    QQuickItem *sidebar = find("sidebar");
    ASSERT_TRUE(sidebar);
    EXPECT_EQ(sidebar->width(), 200);

    const QPoint start = centreOf(find("sidebarHandle"));
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start + QPoint(60, 0));
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + QPoint(60, 0));
    EXPECT_EQ(preferences->sidebarWidth(), 260);
}

TEST_F(SignedInWindow, DrawerOpensClosesAndListsTheEntries)
{
    state::AppState *appState = startup.appState();
    QQuickItem *menu = find("menuButton");
    ASSERT_TRUE(menu);
    EXPECT_FALSE(findItem(view->contentItem(), QStringLiteral("drawerPanel"))) << "made when it first opens";
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(menu));
    EXPECT_TRUE(appState->nav()->drawerOpen());
    QQuickItem *panel = find("drawerPanel");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->x() > 0; }, 2000)); // slid in
    for (const char *entry :
        {"drawerEntry_profile", "drawerEntry_createGuild", "drawerEntry_saved", "drawerEntry_settings"})
        EXPECT_TRUE(find(entry)) << entry;
    EXPECT_FALSE(findItem(view->contentItem(), QStringLiteral("drawerEntry_staffQueue")));

    // A click on the panel keeps it open; a click on the scrim closes it.
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(panel) + QPoint(0, 40));
    EXPECT_TRUE(appState->nav()->drawerOpen());
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(900, 400));
    EXPECT_FALSE(appState->nav()->drawerOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 2000)) << "slid out, it is drawn no more";
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(menu));
    ASSERT_TRUE(appState->nav()->drawerOpen());
    // Slid in first: until its first frame the drawer (and its scrim) is not drawn and takes no click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible() && panel->x() > 0; }, 2000));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(900, 400));
    // While it slides out it takes no clicks: the menu button underneath gets this one.
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(menu));
    EXPECT_TRUE(appState->nav()->drawerOpen());

    QSignalSpy requested(drawer::DrawerModel::of(host->engine()), &drawer::DrawerModel::requested);
    (void)QTest::qWaitFor([&] { return panel->x() > 0; }, 2000);
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(find("drawerEntry_settings")));
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested[0][0].toString(), QStringLiteral("settings"));
    EXPECT_FALSE(appState->nav()->drawerOpen());
    EXPECT_TRUE(appState->settings()->settingsOpen()); // the desktop window opens the settings too
}

TEST_F(SignedInWindow, NightModeSwitchAnimatesTheTheme)
{
    widgets::ViewEnv *env = widgets::ViewEnv::of(host->engine());
    startup.appState()->nav()->openDrawer();
    QQuickItem *toggle = find("nightToggle");
    ASSERT_TRUE(toggle);
    (void)QTest::qWaitFor([&] { return toggle->mapToScene({0, 0}).x() > 0; }, 2000);
    ASSERT_TRUE(env->dark());
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(toggle));
    EXPECT_FALSE(env->dark());
    EXPECT_GT(env->themeDarkness(), 0.0); // not a jump
    EXPECT_TRUE(QTest::qWaitFor([&] { return env->themeDarkness() == 0.0; }, 2000));
    EXPECT_FALSE(env->tokens().dark());
    EXPECT_TRUE(startup.appState()->nav()->drawerOpen()); // the drawer stays open
}

TEST_F(SignedInWindow, TitleBarDoubleClickMaximisesAndRestores)
{
    app::WindowControls *controls = host->controls();
    EXPECT_EQ(view->size(), QSize(1180, 760));
    EXPECT_EQ(view->minimumSize(), QSize(360, 620));
    EXPECT_TRUE(view->flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(view->title(), QStringLiteral("Zelmor Chat"));
    const QPoint title(300, 17);
    QTest::mouseDClick(view, Qt::LeftButton, {}, title);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controls->maximized(); }, 2000));
    // Restored by the window system, not by us: the next double click still maximises.
    view->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controls->maximized(); }, 2000));
    // The maximised offscreen screen is narrow, so the desktop layout comes back with a new title bar.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *bar = findItem(view->contentItem(), QStringLiteral("titleBar"));
            return bar && bar->width() == view->width() && ShellLayout::of(host->engine())->desktop();
        },
        2000));
    // Elsewhere on the bar, so the press does not pair with the earlier clicks into another double click.
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(600, 17));
    EXPECT_TRUE(QTest::qWaitFor([&] { return controls->maximized(); }, 2000));
}

TEST_F(SignedInWindow, DraggingTheTitleMovesTheWindowButNotInFullScreen)
{
    app::WindowControls *controls = host->controls();
    QSignalSpy moves(controls, &app::WindowControls::moveRequested);
    const auto drag = [&](QPoint from) {
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(view, from + QPoint(10 * step, 0));
        QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(40, 0));
    };
    drag(QPoint(60, 17)); // on the title text
    EXPECT_EQ(moves.size(), 1);
    controls->setFullScreen(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controls->fullScreen(); }, 2000));
    EXPECT_FALSE(controls->startDrag());
    EXPECT_EQ(moves.size(), 1);
}

TEST_F(SignedInWindow, NarrowWidthsHandTheShellToTheNarrowLayout)
{
    ShellLayout *layout = ShellLayout::of(host->engine());
    view->setMinimumSize(QSize(100, 100));
    const struct
    {
        int width;
        bool desktop;
    } cases[] = {{1000, true}, {860, false}, {719, false}, {1180, true}};
    for (const auto &c : cases) {
        view->resize(c.width, 700);
        EXPECT_TRUE(QTest::qWaitFor([&] { return layout->windowWidth() == c.width; }, 2000)) << c.width;
        EXPECT_EQ(layout->desktop(), c.desktop) << c.width;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return bool(findVisibleItem(view->contentItem(), QStringLiteral("sidebar"))) == c.desktop; }, 2000))
            << c.width;
    }
    // The hidden layout keeps its size through switches: it is never laid out at the other one's width.
    QQuickItem *chatPanel = find("chatPanel");
    QQuickItem *narrowShell = find("narrowShell");
    ASSERT_TRUE(chatPanel && narrowShell);
    const double panelWidth = chatPanel->width();
    std::vector<double> panelWidths;
    std::vector<double> narrowWidths;
    QObject::connect(chatPanel, &QQuickItem::widthChanged, [&] { panelWidths.push_back(chatPanel->width()); });
    QObject::connect(narrowShell, &QQuickItem::widthChanged, [&] { narrowWidths.push_back(narrowShell->width()); });
    for (const int width : {420, 1180, 420, 1180}) {
        view->resize(width, 700);
        ASSERT_TRUE(QTest::qWaitFor([&] { return layout->windowWidth() == width; }, 2000)) << width;
    }
    EXPECT_TRUE(panelWidths.empty()) << panelWidths.front();
    EXPECT_EQ(narrowWidths, std::vector<double>({420})) << "only when first shown at 420";
    EXPECT_EQ(chatPanel->width(), panelWidth);
    EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
}

// The window's width reaches the layout only after the shell is made; until then no layout counts as shown, so
// a wide window never makes the narrow one. Made on the first narrow width, the narrow shell follows the mode
// by the bindings it was made with.
TEST_F(SignedInWindow, AWideWindowMakesTheNarrowLayoutOnlyOnceItNarrows)
{
    ShellLayout *layout = ShellLayout::of(host->engine());
    ASSERT_TRUE(find("sidebar"));
    ASSERT_TRUE(layout->desktop());
    QQuickItem *slot = find("narrowShell");
    ASSERT_TRUE(slot);
    const auto narrow = [&] { return slot->property("item").value<QObject *>(); };
    EXPECT_EQ(narrow(), nullptr);

    view->setMinimumSize(QSize(100, 100));
    view->resize(420, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return narrow() != nullptr; }, 3000));
    QObject *shell = narrow();
    EXPECT_TRUE(shell->property("shown").toBool());
    view->resize(1180, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout->desktop(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shell->property("shown").toBool(); }, 2000));
    EXPECT_EQ(narrow(), shell) << "kept for the next switch";
    EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
}

TEST_F(SignedInWindow, EscapeClosesTheTopmostOverlayAndOtherwisePassesOn)
{
    state::AppState *appState = startup.appState();
    ASSERT_TRUE(find("sidebar"));
    view->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    // True when the window took the key.
    const auto escape = [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &release);
        return press.isAccepted();
    };

    appState->nav()->showModal(QStringLiteral("profile"));
    appState->jumps()->openChatSearch();
    EXPECT_TRUE(escape());
    EXPECT_FALSE(appState->jumps()->inChatSearchOpen()) << "the in-chat search lies above the modal";
    EXPECT_EQ(appState->nav()->modal(), QStringLiteral("profile"));
    EXPECT_TRUE(escape());
    EXPECT_TRUE(appState->nav()->modal().isEmpty());
    EXPECT_FALSE(escape()) << "nothing open: the key goes on";

    // With the keyboard in the sidebar's search field the key still reaches the shell.
    QQuickItem *input = find("searchInput");
    ASSERT_TRUE(input);
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(input));
    ASSERT_TRUE(input->hasActiveFocus());
    appState->jumps()->openChatSearch();
    EXPECT_TRUE(escape());
    EXPECT_FALSE(appState->jumps()->inChatSearchOpen());
    EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
}

TEST_F(SignedInWindow, TheAppearancePageStaysMountedAndHiddenWithTheDesktopLayout)
{
    ShellLayout *layout = ShellLayout::of(host->engine());
    ASSERT_TRUE(find("sidebar"));
    QQuickItem *layer = find("appearanceLayer");
    ASSERT_TRUE(layer);
    QQuickItem *page = find("appearancePanel");
    ASSERT_TRUE(page) << "mounted while the desktop layout shows";
    EXPECT_FALSE(layer->isVisible());
    EXPECT_FALSE(page->isVisible());
    EXPECT_FALSE(find("previewMock")) << "its choices and mock-up are made when it first shows";
    // Nothing the state does opens it.
    startup.appState()->settings()->closeAppearance();
    QCoreApplication::processEvents();
    EXPECT_FALSE(layer->isVisible());

    // Kept, hidden, through the narrow layout: a switch neither makes nor drops it.
    view->setMinimumSize(QSize(100, 100));
    view->resize(700, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !layout->desktop(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(findItem(view->contentItem(), QStringLiteral("appearancePanel")), page);
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
}
