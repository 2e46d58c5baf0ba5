// The in-window call overlay on a real window: hidden without the window's call room, and with one a panel
// laid out by its geometry that the header drags and the grip resizes, or a sheet dragged down to minimise.
#include "ViewWindow.h"

#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

void drag(QQuickWindow *window, QPoint from, QPoint by)
{
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window, from + by * step / 10, 10);
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + by, 10);
}

TEST(CallOverlayView, HiddenWithoutARoomAndMovedResizedAndMinimisedWithOne)
{
    QObject room;
    ViewWindow w;
    QQuickItem *overlay
        = w.show("CallOverlayWindow { width: 800; height: 700; group: true; title: \"Команда\" }", {}, {800, 700});
    ASSERT_TRUE(overlay);
    // The main window holds no call room: nothing is drawn.
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(w.item(QStringLiteral("callLobby")), nullptr);

    overlay->setProperty("room", QVariant::fromValue<QObject *>(&room));
    ASSERT_TRUE(overlay->isVisible());
    QQuickItem *panel = w.item(QStringLiteral("overlayFloating"));
    ASSERT_TRUE(panel);
    EXPECT_EQ(QRectF(panel->x(), panel->y(), panel->width(), panel->height()), QRectF(12, 30, 776, 640));
    EXPECT_NE(w.item(QStringLiteral("callLobby")), nullptr); // a group call not joined yet
    EXPECT_EQ(w.item(QStringLiteral("overlayTitle"))->property("text").toString(), QStringLiteral("Команда · Вызов…"));

    // The header drags the panel, held inside the window.
    drag(w.window.get(), w.at(w.item(QStringLiteral("overlayTitle")), {40, 8}), {-300, 200});
    EXPECT_EQ(panel->x(), 0);
    EXPECT_EQ(panel->y(), 700 - 640);
    // The grip shrinks it to no less than 480 × 360.
    drag(w.window.get(), w.centre(w.item(QStringLiteral("overlayGrip"))), {-600, -600});
    EXPECT_EQ(panel->width(), 480);
    EXPECT_EQ(panel->height(), 360);

    // The minimise chevron asks to minimise.
    QSignalSpy minimise(overlay, SIGNAL(minimiseRequested()));
    w.click(w.item(QStringLiteral("overlayMinimise")));
    EXPECT_EQ(minimise.size(), 1);

    // Narrow: a sheet; dragged 200 px down and let go, it asks to minimise and returns to the top.
    w.window->resize(600, 700);
    overlay->setWidth(600);
    QQuickItem *sheet = w.item(QStringLiteral("overlaySheet"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }, 1000));
    EXPECT_FALSE(panel->isVisible());
    drag(w.window.get(), w.at(sheet, {100, 18}), {0, 200});
    EXPECT_EQ(minimise.size(), 2);
    EXPECT_EQ(sheet->y(), 0);

    // Minimised: nothing shows.
    overlay->setProperty("minimized", true);
    EXPECT_FALSE(sheet->isVisible());
    w.expectNoWarnings();
}

} // namespace
