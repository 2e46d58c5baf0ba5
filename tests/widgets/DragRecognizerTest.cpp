// Horizontal drags that stay out of the system's gesture zones and keep to one direction.
#include "widgets/HorizontalDragRecognizer.h"

#include <gtest/gtest.h>

using widgets::HorizontalDragRecognizer;
using Outcome = HorizontalDragRecognizer::Outcome;
using Pointer = HorizontalDragRecognizer::Pointer;
using Direction = HorizontalDragRecognizer::Direction;

namespace {
const QSizeF kWindow(400, 800);
// With no margins reported, the left and right insets still come out at 32, so the cases below
// have side zones to hit.
const widgets::BackGestureInsets kInsets = widgets::systemBackGestureInsets(QMarginsF(), 0);
} // namespace

TEST(DragZones, InsetsAndZonesOfA400x800Window)
{
    EXPECT_EQ(kInsets, (widgets::BackGestureInsets{32, 0, 32, 0}));
    // The left margin of 48 replaces the 32 minimum, the right margin of 0 is raised to it, and
    // the bottom takes the 20 over the margin's 12.
    EXPECT_EQ(
        widgets::systemBackGestureInsets(QMarginsF(48, 10, 0, 12), 20), (widgets::BackGestureInsets{48, 10, 32, 20}));
    // The right zone starts at 400 - 32 = 368. Points exactly on an inner border, x = 32 or x =
    // 368, are already outside.
    const struct
    {
        QPointF at;
        bool zone;
    } cases[] = {{{20, 400}, true}, {{390, 400}, true}, {{100, 400}, false}, {{32, 400}, false}, {{368, 790}, false}};
    for (const auto &c : cases)
        EXPECT_EQ(widgets::inSystemBackGestureZoneFor(c.at, kWindow, kInsets), c.zone) << c.at.x();
    // The bottom inset alone decides here: 800 - 20 = 780, so y = 790 is inside although x = 100
    // is clear of both sides.
    EXPECT_TRUE(widgets::inSystemBackGestureZoneFor({100, 790}, kWindow, {32, 0, 32, 20}));
    EXPECT_FALSE(widgets::inSystemBackGestureZoneFor({0, 0}, QSizeF(0, 800), kInsets)); // no area, no zones
}

TEST(DragZones, PressesInZonesAndBeyondTheEdgeWidthAreIgnored)
{
    HorizontalDragRecognizer drag;
    drag.configure(kInsets, kWindow, std::nullopt, std::nullopt);
    EXPECT_EQ(drag.press({20, 400}, Pointer::Touch), Outcome::Ignored);
    EXPECT_EQ(drag.press({390, 400}, Pointer::Touch), Outcome::Ignored);
    EXPECT_EQ(drag.press({100, 400}, Pointer::Touch), Outcome::Tracking);
    drag.configure(kInsets, kWindow, 40.0, std::nullopt);
    EXPECT_EQ(drag.direction(), Direction::Right); // an edge width means rightwards
    EXPECT_EQ(drag.press({50, 400}, Pointer::Touch), Outcome::Tracking);
    // The edge width counts from the inset, not the window border: 32 + 40 = 72 is the first x
    // refused.
    EXPECT_EQ(drag.press({72, 400}, Pointer::Touch), Outcome::Ignored);
}

TEST(DragZones, WrongSideMovesDropOrGiveUp)
{
    HorizontalDragRecognizer drag;
    drag.configure(kInsets, kWindow, std::nullopt, Direction::Left);
    drag.press({200, 400}, Pointer::Touch);
    EXPECT_EQ(drag.move(10), Outcome::Dropped); // under the slop: dropped, travel stays 0
    EXPECT_EQ(drag.travel(), 0);
    EXPECT_EQ(drag.move(-10), Outcome::Tracking);
    EXPECT_EQ(drag.move(-10), Outcome::Accepted); // 20 beyond the 18 slop
    EXPECT_EQ(drag.move(-5), Outcome::Updated);
    // -25 + 40 = 15 lies right of the start, so the whole move is refused rather than clamped to
    // 0.
    EXPECT_EQ(drag.move(40), Outcome::Dropped); // would carry the travel past the start
    EXPECT_EQ(drag.travel(), -25);
    EXPECT_TRUE(drag.release());

    // Travel must restart at 0: from the old -25, a move of 18 would end at -7, still on the left.
    drag.press({200, 400}, Pointer::Touch);
    EXPECT_EQ(drag.move(18), Outcome::GaveUp);
    EXPECT_FALSE(drag.tracking());
    drag.press({200, 400}, Pointer::Mouse);
    EXPECT_EQ(drag.move(1), Outcome::GaveUp); // a mouse gives up at one pixel
}
