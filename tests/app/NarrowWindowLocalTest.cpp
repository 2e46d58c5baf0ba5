// The narrow layout in a desktop window: the window narrows to it with its own controls above it, and the
// sidebar's handle never pushes a wide window into it.
#include "LocalAppHarness.h"

#include "app/AppInfo.h"
#include "app/ShellLayout.h"
#include "app/windows/WindowControls.h"
#include "state/AppState.h"
#include "state/settings/PreferencesState.h"
#include "state/settings/SettingsState.h"

#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

using namespace apptest;

namespace {

QQuickItem *visibleNamed(const LocalApp &app, const QString &name)
{
    return app.findWhere([&](QQuickItem *item) { return item->objectName() == name && item->isVisible(); });
}

} // namespace

TEST(NarrowWindowLocal, TheWindowNarrowsToTheNarrowLayoutWithItsControls)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    anna.appState().settings()->setReduceMotion(true);
    QQuickView *window = anna.window();
    app::ShellLayout *layout = app::ShellLayout::of(window->engine());

    // At 940 wide the handle stops where the chat keeps its width: the layout stays wide, and so does the width
    // kept for the next start.
    window->resize(940, 620);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout->windowWidth() == 940; }, 3000));
    QQuickItem *handle = visibleNamed(anna, QStringLiteral("sidebarHandle"));
    ASSERT_TRUE(handle);
    const QPoint start = anna.centreOf(handle);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    for (int dx = 20; dx <= 300; dx += 20)
        QTest::mouseMove(window, start + QPoint(dx, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(300, 0));
    EXPECT_EQ(layout->sidebarWidth(), 392);
    EXPECT_TRUE(layout->desktop());
    EXPECT_EQ(anna.appState().preferences()->sidebarWidth(), 392);
    EXPECT_TRUE(visibleNamed(anna, QStringLiteral("sidebar")));

    // The window goes down to a phone's width and shows the narrow layout under a title bar with the buttons.
    EXPECT_LE(window->minimumWidth(), 360);
    EXPECT_EQ(app::MainWindowInfo::minimumSize.width(), 360);
    window->resize(400, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout->windowWidth() == 400; }, 3000));
    EXPECT_FALSE(layout->desktop());
    QQuickItem *bar = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (bar = visibleNamed(anna, QStringLiteral("narrowTitleBar"))); }, 3000));
    QQuickItem *home = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (home = visibleNamed(anna, QStringLiteral("mobileHome"))); }, 5000));
    EXPECT_FALSE(visibleNamed(anna, QStringLiteral("sidebar")));
    const QRectF barRect = bar->mapRectToScene(bar->boundingRect());
    EXPECT_EQ(barRect, QRectF(0, 0, 400, 34));
    EXPECT_GE(home->mapToScene(QPointF(0, 0)).y(), barRect.bottom()) << "the narrow layout starts below the bar";
    for (const char *name : {"minimizeButton", "maximizeButton", "closeButton"}) {
        QQuickItem *button = anna.findWhere([&](QQuickItem *item) {
            return item->objectName() == QLatin1String(name) && item->isVisible() && item->parentItem()
                && item->parentItem()->parentItem() == bar;
        });
        ASSERT_TRUE(button) << name;
        EXPECT_TRUE(barRect.contains(button->mapRectToScene(button->boundingRect()))) << name;
    }
    // Drawn: the bar's colour at its free left part, and its caption. The shell may still be fading in over
    // the splash when a fast run gets here.
    const QColor barColour = bar->property("color").value<QColor>();
    QColor drawn;
    const auto barDrawn = [&] {
        drawn = window->grabWindow().pixelColor(200, 4);
        return std::abs(drawn.red() - barColour.red()) + std::abs(drawn.green() - barColour.green())
            + std::abs(drawn.blue() - barColour.blue())
            <= 12;
    };
    EXPECT_TRUE(QTest::qWaitFor(barDrawn, 3000))
        << drawn.name().toStdString() << " vs " << barColour.name().toStdString();
    EXPECT_TRUE(anna.findWhere([&](QQuickItem *item) {
        return item->isVisible() && item->property("text").toString() == QLatin1String("Zelmor Chat")
            && barRect.contains(item->mapToScene(QPointF(1, 1)));
    }));

    // Its maximise button works from there, and the maximised window is wide again.
    app::WindowControls *controls = app::WindowControls::of(window->engine());
    QQuickItem *maximize = anna.findWhere([&](QQuickItem *item) {
        return item->objectName() == QLatin1String("maximizeButton") && item->isVisible() && item->parentItem()
            && item->parentItem()->parentItem() == bar;
    });
    ASSERT_TRUE(maximize);
    anna.click(maximize);
    EXPECT_TRUE(QTest::qWaitFor([&] { return controls->maximized(); }, 3000));
    window->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controls->maximized(); }, 3000));

    // Back at the default size the desktop layout returns, with the sidebar as wide as it was left.
    window->resize(1180, 760);
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout->windowWidth() == 1180; }, 3000));
    EXPECT_TRUE(layout->desktop());
    EXPECT_TRUE(QTest::qWaitFor([&] { return visibleNamed(anna, QStringLiteral("sidebar")) != nullptr; }, 3000));
    EXPECT_FALSE(visibleNamed(anna, QStringLiteral("narrowTitleBar")));
    EXPECT_EQ(layout->sidebarWidth(), 392);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
