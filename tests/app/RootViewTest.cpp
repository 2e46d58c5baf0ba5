// Start-up of the main window: the root view by session status, and the start-up error view before the first
// frame (with a restart that makes a new application state) versus plain logging after it.
#include "app/AppStartup.h"
#include "app/SessionGate.h"
#include "app/StartupGuard.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/auth/AuthSignInState.h"
#include "features/auth/SignInSession.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/stores/OverlayState.h"
#include "support/QmlHarness.h"
#include "widgets/SceneDefaults.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Whether a shared library whose file name contains `part` is mapped into this process (each test runs in a
// process of its own).
bool libraryLoaded(const char *part)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

// The threads of this process whose name starts with `prefix`.
int threadsNamed(const QByteArray &prefix)
{
    int count = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith(prefix))
            ++count;
    }
    return count;
}

struct MainWindow : ::testing::Test
{
    MainWindow()
        : startup([this] {
            ++statesMade;
            return app::AppStartup::offlineState();
        })
    {
        facility.setMainEntry([this](app::WindowHost &host, const QJsonObject &) { return startup.runMain(host); });
    }

    // A view that fails while it is built, in the window's own engine.
    void failAView()
    {
        QQmlComponent broken(host->engine());
        broken.setData("import QtQuick\nItem { Component.onCompleted: missingFunction() }", QUrl("qrc:/Broken.qml"));
        delete broken.create();
    }
    QQuickItem *find(const char *name) const
    {
        return view->rootObject()->findChild<QQuickItem *>(QLatin1String(name));
    }

    int statesMade = 0;
    app::AppStartup startup;
    app::WindowFacility facility;
    app::WindowHost *host = nullptr;
    QQuickView *view = nullptr;
};

} // namespace

TEST_F(MainWindow, SplashUntilTheStatusIsKnownThenTheGate)
{
    host = facility.startMain();
    view = host->view();
    ASSERT_EQ(statesMade, 1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    EXPECT_EQ(common::AppEnv::of(host->engine())->appState(), startup.appState());
    auto *gate = app::SessionGate::of(host->engine());
    EXPECT_EQ(gate->screen(), app::SessionGate::Screen::Splash);
    EXPECT_FALSE(findItem(view->contentItem(), QStringLiteral("authTitleBar")));

    gate->setStatus(app::SessionGate::Status::PermanentlyBanned);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return findText(view->contentItem(), QStringLiteral("Ваши профили навсегда")); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return findItem(view->contentItem(), QStringLiteral("authTitleBar")); }, 2000));
    EXPECT_TRUE(findItem(view->contentItem(), QStringLiteral("authTitleBar"))->isVisible());

    // Below 720 the title bar goes and the gesture guard comes.
    view->setMinimumSize(QSize(100, 100));
    view->resize(700, 600);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !findItem(view->contentItem(), QStringLiteral("authTitleBar"))->isVisible(); }, 2000));
    EXPECT_TRUE(findItem(view->contentItem(), QStringLiteral("gestureGuard"))->isVisible());
}

TEST_F(MainWindow, ErrorBeforeTheFirstFrameShowsTheErrorViewAndRestartMakesANewState)
{
    host = facility.startMain();
    view = host->view();
    app::StartupGuard *guard = app::StartupGuard::of(host->engine());
    ASSERT_FALSE(guard->firstFrame()); // nothing drawn yet: the loop has not turned
    failAView();
    EXPECT_TRUE(guard->failed());
    EXPECT_TRUE(guard->message().contains(QStringLiteral("missingFunction")));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    state::AppState *first = startup.appState();

    // Find the restart button by its text and press it with the mouse.
    QQuickItem *button = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QQuickItem *item : view->rootObject()->findChildren<QQuickItem *>())
                if (item->property("text").toString() == QStringLiteral("Перезагрузить"))
                    button = item;
            return button != nullptr;
        },
        2000));
    QTest::mouseClick(
        view, Qt::LeftButton, {}, button->mapToScene({button->width() / 2, button->height() / 2}).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return statesMade == 2; }, 2000));
    EXPECT_NE(startup.appState(), first);
    EXPECT_FALSE(guard->failed());
    EXPECT_EQ(common::AppEnv::of(host->engine())->appState(), startup.appState());
}

TEST_F(MainWindow, ErrorAfterTheFirstFrameIsOnlyLogged)
{
    host = facility.startMain();
    view = host->view();
    app::StartupGuard *guard = app::StartupGuard::of(host->engine());
    ASSERT_TRUE(QTest::qWaitFor([&] { return guard->firstFrame(); }, 3000));
    failAView();
    EXPECT_FALSE(guard->failed());
    EXPECT_EQ(statesMade, 1);
}

TEST_F(MainWindow, NewsScreenOverEverythingBelowTheTitleBar)
{
    host = facility.startMain();
    view = host->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    app::SessionGate::of(host->engine())->setStatus(app::SessionGate::Status::SignedOut);
    EXPECT_FALSE(findItem(view->contentItem(), QStringLiteral("newsScreen")));
    startup.appState()->overlays()->openNews();
    QQuickItem *screen = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (screen = findItem(view->contentItem(), QStringLiteral("newsScreen"))) != nullptr; }, 2000));
    EXPECT_DOUBLE_EQ(screen->mapToScene(QPointF(0, 0)).y(), 34);
    // "✕" closes it.
    QQuickItem *close = findItem(screen, QStringLiteral("newsCloseScreen"));
    ASSERT_TRUE(close);
    QTest::mouseClick(
        view, Qt::LeftButton, {}, close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
    EXPECT_FALSE(startup.appState()->overlays()->newsOpen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !findItem(view->contentItem(), QStringLiteral("newsScreen")); }, 2000));
}

// The glyph warm-up fills a cache per weight; the sign-in card has no use for it, the chat screens do.
TEST_F(MainWindow, GlyphWarmupComesWithTheSignedInShellNotTheSignInCard)
{
    host = facility.startMain();
    view = host->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    auto *gate = app::SessionGate::of(host->engine());
    gate->setStatus(app::SessionGate::Status::SignedOut);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findItem(view->contentItem(), QStringLiteral("authTitleBar")); }, 2000));
    QTest::qWait(200); // frames drawn: a warm-up would be under way
    EXPECT_FALSE(findItem(view->contentItem(), QStringLiteral("glyphWarmupText")));

    gate->setStatus(app::SessionGate::Status::SignedIn);
    QQuickItem *text = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (text = findItem(view->contentItem(), QStringLiteral("glyphWarmupText"))) != nullptr; }, 3000));
    // It runs once the shell is up, then rests.
    EXPECT_TRUE(QTest::qWaitFor([&] { return text->isVisible(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text->isVisible(); }, 3000));
}

// Under software GL the window draws with a few raster threads, however many cores there are: the setting is in
// place once a window is made, before its display opens (the threads count only where llvmpipe draws: the tests'
// offscreen platform draws without it).
TEST_F(MainWindow, SoftwareGlDrawsWithAFewRasterThreads)
{
    host = facility.startMain();
    view = host->view();
    const int set = qEnvironmentVariableIntValue("LP_NUM_THREADS");
    EXPECT_GE(set, 1);
    EXPECT_LE(set, widgets::SceneDefaults::kRasterThreads);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    app::SessionGate::of(host->engine())->setStatus(app::SessionGate::Status::SignedOut);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findItem(view->contentItem(), QStringLiteral("authSignIn")); }, 2000));
    QTest::qWait(100); // frames drawn
    EXPECT_LE(threadsNamed("llvmpipe-"), widgets::SceneDefaults::kRasterThreads);
}

// The sign-in card builds what it shows: the photo dialog (Qt Quick Dialogs and Controls), the challenges and
// the legal page come on first use, and a legal page opened from the card shows and closes in the gate.
TEST_F(MainWindow, TheSignInCardLeavesWhatItDoesNotShowForItsFirstUse)
{
    // Only what comes with the card counts: under the sanitizers the type checks link Qt Quick Controls (and
    // its templates) into the test program itself, so they are mapped before any window is made.
    const bool templatesLinked = libraryLoaded("libQt6QuickTemplates2");
    host = facility.startMain();
    view = host->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    app::SessionGate::of(host->engine())->setStatus(app::SessionGate::Status::SignedOut);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findItem(view->contentItem(), QStringLiteral("authSignIn")); }, 2000));
    QTest::qWait(100);
    EXPECT_FALSE(libraryLoaded("libQt6QuickDialogs2"));
    if (!templatesLinked)
        EXPECT_FALSE(libraryLoaded("libQt6QuickTemplates2"));
    EXPECT_FALSE(libraryLoaded("GraphicalEffects"));
    QQuickItem *legal = findItem(view->contentItem(), QStringLiteral("legalPage"));
    ASSERT_TRUE(legal);
    EXPECT_FALSE(legal->property("item").value<QObject *>());

    auth::SignInSession::of(host->engine())->card()->openLegalLink(QStringLiteral("privacy"));
    QQuickItem *title = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (title = findVisibleItem(view->contentItem(), QStringLiteral("legalTitle"))) != nullptr; }, 2000));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Политика конфиденциальности"));
    QQuickItem *back = findItem(legal, QStringLiteral("legalBack"));
    ASSERT_TRUE(back);
    ASSERT_TRUE(QTest::qWaitFor([&] { return legal->opacity() == 1.0; }, 2000));
    QTest::mouseClick(
        view, Qt::LeftButton, {}, back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint());
    EXPECT_FALSE(legal->property("shown").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !legal->property("item").value<QObject *>(); }, 2000));

    // The other document, opened again: the page comes back with it.
    auth::SignInSession::of(host->engine())->card()->openLegalLink(QStringLiteral("terms"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *shown = findVisibleItem(view->contentItem(), QStringLiteral("legalTitle"));
            return shown && shown->property("text").toString() == QStringLiteral("Условия использования");
        },
        2000));
}
