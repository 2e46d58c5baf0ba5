// Where the in-window call overlay sits: the floating panel's clamps (also in windows smaller than its least
// size, where the bounds cross), moving and resizing, and the narrow sheet's drag to minimise.
#include "features/calls/CallOverlayModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace {

using calls::CallOverlayModel;

TEST(CallOverlay, ThePanelIsHeldInsideTheWindowAndToItsLeastSize)
{
    struct Case
    {
        const char *name;
        double w, h;
        QSizeF stored;
        std::optional<QPointF> position;
        QRectF expected;
    };
    const Case cases[] = {
        {"800×700 centres a clamped 776×640", 800, 700, {960, 640}, std::nullopt, {12, 30, 776, 640}},
        {"a large window keeps the stored size", 1600, 1000, {960, 640}, std::nullopt, {320, 180, 960, 640}},
        {"a position past the corner is pulled back", 1600, 1000, {960, 640}, QPointF(900, 500), {640, 360, 960, 640}},
        {"a negative position is pulled to the edge", 1600, 1000, {960, 640}, QPointF(-50, -20), {0, 0, 960, 640}},
        {"a small size grows to the least", 1600, 1000, {100, 100}, QPointF(10, 10), {10, 10, 480, 360}},
        // H < 384: the height's upper bound (H − 24) is below 360, the least size wins and y sits at 0.
        {"height 300 keeps 360 at the top", 800, 300, {960, 640}, std::nullopt, {12, 0, 776, 360}},
        {"width 400 keeps 480 at the left", 400, 900, {960, 640}, QPointF(30, 40), {0, 40, 480, 640}},
        {"both below the least", 300, 200, {960, 640}, std::nullopt, {0, 0, 480, 360}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CallOverlayModel::panelFor(c.w, c.h, c.stored, c.position), c.expected);
    }
    EXPECT_EQ(CallOverlayModel::bound(5, 10, 2), 10); // crossed bounds: the lower one
}

TEST(CallOverlay, MovingAndResizingStoreWhatTheNextLayoutClamps)
{
    CallOverlayModel overlay;
    overlay.setWindowWidth(1200);
    overlay.setWindowHeight(800);
    EXPECT_FALSE(overlay.narrow());
    EXPECT_EQ(overlay.panel(), QRectF(120, 80, 960, 640));

    overlay.moveBy(500, 0);
    EXPECT_EQ(overlay.panel().x(), 240); // the stored 620 is held at W − w
    overlay.moveBy(-40, 0); // from where it is drawn, not from the stored 620
    EXPECT_EQ(overlay.panel().x(), 200);

    // Resizing past the window is held to the window; the panel is pulled back inside.
    overlay.resizeBy(5000, 5000);
    EXPECT_EQ(overlay.storedSize(), QSizeF(1200, 800));
    EXPECT_EQ(overlay.panel(), QRectF(24, 24, 1176, 776));
    overlay.resizeBy(-5000, -5000);
    EXPECT_EQ(overlay.storedSize(), QSizeF(480, 360));

    // The window shrinks: the next layout pulls the panel in.
    overlay.moveBy(2000, 2000);
    overlay.setWindowWidth(900);
    overlay.setWindowHeight(500);
    EXPECT_EQ(overlay.panel(), QRectF(420, 140, 480, 360));
}

TEST(CallOverlay, TheNarrowSheetMinimisesWhenDraggedFarOrFlung)
{
    struct Case
    {
        const char *name;
        double drag;
        double velocity;
        bool minimises;
    };
    const Case cases[] = {
        {"100 px let go slowly snaps back", 100, 50, false},
        {"130 px minimises", 130, 50, true},
        {"a short fast fling minimises", 30, 800, true},
        {"an upward drag stays at the top", -80, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CallOverlayModel overlay;
        overlay.setWindowWidth(600);
        overlay.setWindowHeight(900);
        ASSERT_TRUE(overlay.narrow());
        QSignalSpy minimise(&overlay, &CallOverlayModel::minimiseRequested);
        overlay.dragSheet(c.drag / 2);
        overlay.dragSheet(c.drag / 2);
        EXPECT_EQ(overlay.sheetOffset(), std::max(0.0, c.drag));
        EXPECT_EQ(overlay.releaseSheet(c.velocity), c.minimises);
        EXPECT_EQ(minimise.size(), c.minimises ? 1 : 0);
        EXPECT_EQ(overlay.sheetOffset(), 0);
    }
    // Never dragged past the window's height.
    CallOverlayModel overlay;
    overlay.setWindowWidth(600);
    overlay.setWindowHeight(400);
    overlay.dragSheet(1000);
    EXPECT_EQ(overlay.sheetOffset(), 400);
}

} // namespace
