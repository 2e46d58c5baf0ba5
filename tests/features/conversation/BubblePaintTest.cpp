// The bubble's outline with its tail, the spoiler veil's particles and the column that lines up what hangs
// under a bubble.
#include "features/conversation/BubbleShape.h"
#include "features/conversation/EqBars.h"
#include "features/conversation/FollowWidthColumn.h"
#include "features/conversation/SpoilerPaint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace conversation;

namespace {

// Swaps left with right. The values are positional, so they rely on Radii listing its corners as
// top-left, top-right, bottom-right, bottom-left; reordering those fields would silently put radii
// on the wrong corners.
Radii mirrored(const Radii &r)
{
    return {r.topRight, r.topLeft, r.bottomLeft, r.bottomRight};
}

} // namespace

TEST(BubblePathTest, TailReachesSevenPixelsOutsideOnTheSendersSide)
{
    const QSizeF size(200, 60);
    struct Case
    {
        bool outgoing;
        bool tail;
        QRectF bounds;
    };
    // The tail widens the outline on one side and leaves the height alone. QRectF's right edge is
    // x + width, so the incoming case starting at -7 with width 207 still ends at 200, the plain
    // bubble's edge.
    const Case cases[] = {
        {true, true, QRectF(0, 0, 207, 60)},
        {false, true, QRectF(-7, 0, 207, 60)},
        {true, false, QRectF(0, 0, 200, 60)},
        {false, false, QRectF(0, 0, 200, 60)},
    };
    for (const Case &c : cases) {
        // The second argument of bubbleRadii says whether the bubble is the first of its run,
        // which decides the size of the top corner on the sender's side. It stays true here
        // because only the tail's effect on the bounds is measured.
        const QPainterPath path = buildBubblePath(size, bubbleRadii(c.outgoing, true), c.outgoing, c.tail);
        const QRectF b = path.boundingRect();
        EXPECT_NEAR(b.left(), c.bounds.left(), 0.01) << c.outgoing << c.tail;
        EXPECT_NEAR(b.right(), c.bounds.right(), 0.01) << c.outgoing << c.tail;
        EXPECT_NEAR(b.top(), 0, 0.01);
        EXPECT_NEAR(b.bottom(), 60, 0.01);
    }
    // The tail fills the small corner and sticks out beside it; the big corners stay round.
    const QPainterPath out = buildBubblePath(size, bubbleRadii(true, true), true, true);
    EXPECT_TRUE(out.contains(QPointF(203, 58.5)));
    EXPECT_TRUE(out.contains(QPointF(199, 59.5)));
    // For a circular corner of radius r, a point 1 px in from both edges is √2 × (r − 1) from the
    // arc's centre, so it falls outside once r passes about 3.4. The check thus fails for a square
    // or nearly square corner.
    EXPECT_FALSE(out.contains(QPointF(1, 1)));
    EXPECT_FALSE(out.contains(QPointF(1, 59)));
    EXPECT_TRUE(out.contains(QPointF(100, 30)));
    const QPainterPath plain = buildBubblePath(size, bubbleRadii(true, false), true, false);
    EXPECT_FALSE(plain.contains(QPointF(199.5, 59.5))) << "without the tail the corner is rounded";
    // The same point tells the two radii apart: 3 px in from both edges is inside a circular
    // corner up to a radius of about 10.2 and outside a larger one. Radii changed to lie on the
    // same side of that value would break one of the two checks.
    EXPECT_TRUE(plain.contains(QPointF(197, 3))) << "a joined bubble has a small top-right corner";
    EXPECT_FALSE(out.contains(QPointF(197, 3))) << "the first of a run has a round one";
    // QPainterPath fills by the odd-even rule unless told otherwise, so a tail merely added as a
    // second subpath would cut a hole wherever it overlaps the rectangle. This point would then
    // count as outside.
    EXPECT_TRUE(out.contains(QPointF(178, 40))) << "where tail and rectangle overlap stays filled";
}

TEST(BubblePathTest, IncomingIsTheMirrorImageOfOutgoing)
{
    const QSizeF size(180, 48);
    // The mirrored radii are built by hand and then compared with what bubbleRadii gives for an
    // incoming bubble, so the path comparison below tests the tail and outline rather than a
    // difference in the corners.
    const Radii outR = bubbleRadii(true, false);
    const QPainterPath out = buildBubblePath(size, outR, true, true);
    const QPainterPath in = buildBubblePath(size, mirrored(outR), false, true);
    EXPECT_EQ(mirrored(outR), bubbleRadii(false, false));
    int inside = 0;
    // Samples lie half a pixel apart, and the odd starting offsets keep them off whole and half
    // coordinates, where a point exactly on an edge could be judged differently in the two paths.
    // The x range runs past the tail on both sides.
    for (double y = 0.13; y < 48; y += 0.5) {
        for (double x = -9.63; x < 190; x += 0.5) {
            const bool a = out.contains(QPointF(x, y));
            // A bubble 180 wide mirrors about x = 90, so x maps to 180 − x: a tail point at 185 on
            // the outgoing bubble is looked up at -5 on the incoming one.
            const bool b = in.contains(QPointF(180 - x, y));
            ASSERT_EQ(a, b) << x << "," << y;
            inside += a;
        }
    }
    // Two empty paths would agree at every sample, so the count proves there was something to
    // compare. With four samples to a square pixel a full bubble gives about 34,560 hits, well
    // above the 8,640 asked for.
    EXPECT_GT(inside, 180 * 48);
}

TEST(BubblePathTest, PaintsTheTailOutsideItsBoxWithinTheMargin)
{
    BubbleShape shape;
    shape.setColor(Qt::red);
    shape.setOutgoing(true);
    shape.setTail(true);
    // The item is wider than its bubble by a margin on each side, which leaves the tail room
    // inside the item. The bubble itself covers x from margin to margin + 100.
    shape.setSize(QSizeF(100 + 2 * BubbleShape::margin(), 40));
    QImage image(int(shape.width()), 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting or the alpha
    // checks below would read leftovers.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    shape.paint(&painter);
    painter.end();
    const int m = int(BubbleShape::margin());
    // Row 39 is the lowest one, where the tail sticks out. The probe sits 4 px past the bubble's
    // right edge, and the next one 4 px before its left edge, both within the tail's reach of 7.
    EXPECT_GT(qAlpha(image.pixel(m + 100 + 4, 39)), 0) << "tail beyond the bubble's right edge";
    EXPECT_EQ(qAlpha(image.pixel(m - 4, 39)), 0) << "nothing on the other side";
    EXPECT_EQ(qAlpha(image.pixel(m + 50, 20)), 255);
}

// The window draws a bubble from a narrow picture shared by bubbles of its look and height: both ends as
// painted and the middle stretched (under the software scene graph the tests draw with, the middle filled
// instead). Whatever the width, it must look as the whole bubble painted at once.
TEST(BubblePathTest, DrawnBubbleLooksAsPaintedWhole)
{
    struct Case
    {
        double width;
        double height;
        bool outgoing;
        bool tail;
        bool first;
    };
    const Case cases[] = {
        {260, 40, true, true, true},
        {180, 58, false, true, false},
        {90, 34, false, false, true},
        {30, 30, true, true, false}, // narrower than both ends: painted whole
        // A height that follows the text's is seldom whole: the bubble ends on the pixel it rounds to.
        {260, 40.5, true, true, true},
        {180, 37.3, false, false, false},
        {30, 30.6, true, true, false},
    };
    QQuickWindow window;
    window.setColor(Qt::white);
    window.resize(320, 100);
    window.show();
    // Asserted because grabbing needs a window that is really on screen; without it each
    // comparison below would fail for a reason unrelated to the bubble.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Case &c : cases) {
        BubbleShape shape;
        shape.setColor(QColor(0x7C, 0x5C, 0xFF));
        shape.setOutgoing(c.outgoing);
        shape.setTail(c.tail);
        shape.setFirstOfGroup(c.first);
        shape.setSize(QSizeF(c.width + 2 * BubbleShape::margin(), c.height));
        shape.setPosition(QPointF(10, 10));
        // Only the visual parent is set, which puts the bubble in the window's scene; the item
        // itself stays on the stack. It leaves the scene right after the grab but is still needed
        // for paint() below.
        shape.setParentItem(window.contentItem());
        const QImage drawn = window.grabWindow().convertToFormat(QImage::Format_ARGB32);
        shape.setParentItem(nullptr);

        // The reference gets the grab's pixel size and device pixel ratio, so painting in logical
        // units lands on the same physical pixels. The translation by 10, 10 repeats the item's
        // position in the window.
        QImage painted(window.size() * drawn.devicePixelRatio(), QImage::Format_ARGB32);
        painted.setDevicePixelRatio(drawn.devicePixelRatio());
        painted.fill(Qt::white);
        QPainter painter(&painted);
        painter.translate(10, 10);
        shape.paint(&painter);
        painter.end();

        int worst = 0;
        QPoint at;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = painted.pixel(x, y);
                // A pixel's difference is that of its worst colour channel, so an error in one
                // channel isn't averaged away by the other two. Alpha is left out, since both
                // pictures have an opaque white ground.
                const int d = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                if (d > worst) {
                    worst = d;
                    at = QPoint(x, y);
                }
            }
        // Small differences are allowed because curve edges may be blended slightly differently by
        // the two ways of drawing; a shift of a whole pixel against white would exceed 8 of 255 by
        // far.
        EXPECT_LE(worst, 8) << c.width << "x" << c.height << " differs at " << at.x() << "," << at.y()
                            << " (graphics API " << int(window.rendererInterface()->graphicsApi()) << ")";
        // The bottom edge under the middle: the last row in the bubble's colour, the next one the ground's (a
        // narrow bubble's middle is its corners' curve).
        if (c.width < 60)
            continue;
        const int middle = 10 + int(BubbleShape::margin() + c.width / 2);
        // lround takes halves away from zero: a height of 40.5 becomes 41, so the last coloured
        // row is 10 + 41 − 1 = 50 and row 51 is white. A height of 37.3 becomes 37 and ends on row
        // 46.
        const int last = 10 + int(std::lround(c.height)) - 1;
        EXPECT_EQ(drawn.pixel(middle, last), QColor(0x7C, 0x5C, 0xFF).rgb()) << c.width << "x" << c.height;
        EXPECT_EQ(drawn.pixel(middle, last + 1), QColor(Qt::white).rgb()) << c.width << "x" << c.height;
    }
}

TEST(SpoilerPaintTest, ParticleCountFollowsTheAreaWithinBounds)
{
    // The numbers fit one particle to 26 square px: 260 × 10 and 130 × 20 both give 2600 / 26 =
    // 100. A 4 × 4 box would get less than one and is raised to 6, while 1000 × 100 would get 3846
    // and is cut to 520.
    const std::tuple<double, double, int> cases[]
        = {{4, 4, 6}, {26, 1, 6}, {260, 10, 100}, {1000, 100, 520}, {130, 20, 100}};
    for (const auto &[w, h, n] : cases)
        EXPECT_EQ(spoilerParticleCount(w, h), n) << w << "x" << h;
    EXPECT_EQ(spoilerParticles(260, 10, 0.3, 0).size(), 100) << "every particle is bright enough before the reveal";
}

TEST(SpoilerPaintTest, ParticlesAreDeterministicAndStayInTheirBox)
{
    for (const double twinkle : {0.0, 0.37, 0.99}) {
        const auto a = spoilerParticles(120, 18, twinkle, 0);
        // Equal arguments must give an equal list, so positions can't come from a random source
        // that moves on between calls; otherwise the veil would jump on each repaint.
        EXPECT_EQ(a, spoilerParticles(120, 18, twinkle, 0));
        for (const auto &p : a) {
            EXPECT_GE(p.centre.x(), 0);
            EXPECT_LT(p.centre.x(), 120);
            EXPECT_GE(p.centre.y(), 0);
            EXPECT_LT(p.centre.y(), 18);
            EXPECT_GE(p.radius, 0.8);
            EXPECT_LT(p.radius, 1.3);
            EXPECT_GT(p.opacity, 0.01);
            EXPECT_LE(p.opacity, 0.9);
        }
    }
    // During the reveal they drift at most 3 px away from the middle and fade.
    for (const auto &p : spoilerParticles(120, 18, 0.5, 0.6)) {
        EXPECT_GE(p.centre.x(), -3);
        EXPECT_LE(p.centre.x(), 123);
        EXPECT_GE(p.centre.y(), -3);
        EXPECT_LE(p.centre.y(), 21);
        // At a reveal of 0.6 the brightest particle keeps 1 − 0.6 of its 0.9, that is 0.36. The
        // 1e-9 only absorbs floating-point rounding.
        EXPECT_LE(p.opacity, 0.9 * 0.4 + 1e-9);
    }
    // A finished reveal gives no particles at all, and neither does a box with a zero or negative
    // side, so callers need no check of their own before asking.
    EXPECT_TRUE(spoilerParticles(120, 18, 0.5, 1).isEmpty());
    EXPECT_TRUE(spoilerParticles(0, 18, 0.5, 0).isEmpty());
    EXPECT_TRUE(spoilerParticles(120, -1, 0.5, 0).isEmpty());
    EXPECT_NEAR(spoilerVeilOpacity(0), 0.16, 1e-9);
    EXPECT_NEAR(spoilerVeilOpacity(0.5), 0.08, 1e-9);
}

TEST(SpoilerPaintTest, TwoPaintsWithTheSameValuesAreIdentical)
{
    const auto paint = [](double twinkle) {
        QImage image(80, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintSpoiler(painter, QRectF(0, 0, 80, 20), kSpoilerDefaultColour, twinkle, 0.2);
        return image;
    };
    EXPECT_EQ(paint(0.4), paint(0.4));
    // Guards the comparison above, which would also hold if twinkle were ignored or nothing were
    // painted.
    EXPECT_NE(paint(0.4), paint(0.9));
    QImage empty(80, 20, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QPainter painter(&empty);
    paintSpoiler(painter, QRectF(0, 0, 0, 20), kSpoilerDefaultColour, 0.4, 0);
    painter.end();
    QImage blank(80, 20, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    EXPECT_EQ(empty, blank) << "an empty box paints nothing";
}

namespace {

QQuickItem *child(QQuickItem *parent, double implicitW, double implicitH, double minimumW = -1, bool fill = false)
{
    auto *item = new QQuickItem;
    item->setImplicitWidth(implicitW);
    item->setImplicitHeight(implicitH);
    // The hints are dynamic properties on a plain item, so no QML type is needed. A negative
    // default means no minimum is set, which keeps a minimum of 0 expressible.
    if (minimumW >= 0)
        item->setProperty("minimumWidth", minimumW);
    if (fill)
        item->setProperty("fillWidth", true);
    // The child joins its parent last, with its sizes and hints already in place for a column that
    // reacts to new children.
    item->setParentItem(parent);
    return item;
}

} // namespace

TEST(FollowWidthColumnTest, LowerChildrenFollowTheBubble)
{
    struct Case
    {
        const char *name;
        bool alignEnd;
        double maxWidth;
        double bubbleW;
        double chipsMin;
        double chipsW;
        double wantW;
        double wantBubbleX;
        double wantChipsX;
        double wantChipsW;
    };
    // The column is as wide as the larger of bubble and chips' minimum, but at most maxWidth. With
    // a bubble of 80 and a minimum of 110 it is 110, and end alignment puts the bubble at 110 − 80
    // = 30. Chips wanting 300 are cut to the column's width.
    const Case cases[] = {
        {"chips narrower than the bubble", false, 400, 200, 40, 120, 200, 0, 0, 120},
        {"chips wider than the bubble wrap inside it", false, 400, 200, 60, 300, 200, 0, 0, 200},
        {"a chip wider than the bubble widens the column", true, 400, 80, 110, 300, 110, 30, 0, 110},
        {"never wider than offered", true, 100, 80, 150, 300, 100, 20, 0, 100},
        {"flush right when aligned to the end", true, 400, 200, 40, 120, 200, 0, 80, 120},
    };
    for (const Case &c : cases) {
        FollowWidthColumn column;
        column.setAlignEnd(c.alignEnd);
        column.setMaxWidth(c.maxWidth);
        QQuickItem *bubble = child(&column, c.bubbleW, 50);
        QQuickItem *chips = child(&column, c.chipsW, 20, c.chipsMin);
        column.layout();
        EXPECT_DOUBLE_EQ(column.implicitWidth(), c.wantW) << c.name;
        EXPECT_DOUBLE_EQ(column.implicitHeight(), 70) << c.name;
        EXPECT_DOUBLE_EQ(bubble->x(), c.wantBubbleX) << c.name;
        EXPECT_DOUBLE_EQ(bubble->width(), std::min(c.bubbleW, c.maxWidth)) << c.name;
        EXPECT_DOUBLE_EQ(chips->x(), c.wantChipsX) << c.name;
        EXPECT_DOUBLE_EQ(chips->width(), c.wantChipsW) << c.name;
        EXPECT_DOUBLE_EQ(chips->y(), 50) << c.name;
    }
}

TEST(FollowWidthColumnTest, FillingChildTakesTheColumnAndHiddenOrNoChildrenTakeNothing)
{
    FollowWidthColumn column;
    column.setMaxWidth(400);
    column.layout();
    EXPECT_DOUBLE_EQ(column.implicitWidth(), 0);
    EXPECT_DOUBLE_EQ(column.implicitHeight(), 0);
    child(&column, 150, 40);
    QQuickItem *bar = child(&column, 60, 30, 50, true);
    // Were the hidden child counted, its minimum of 500 would push the column to the limit of 400
    // and its height would bring the total to 100 instead of 70.
    QQuickItem *hidden = child(&column, 500, 30, 500);
    hidden->setVisible(false);
    column.layout();
    EXPECT_DOUBLE_EQ(column.implicitWidth(), 150);
    EXPECT_DOUBLE_EQ(bar->width(), 150);
    EXPECT_DOUBLE_EQ(column.implicitHeight(), 70);
}

// Hidden with what holds it, the column keeps its size through changes and lays them out once shown again.
TEST(FollowWidthColumnTest, AHiddenHolderKeepsTheSizeUntilShown)
{
    QQuickItem holder;
    FollowWidthColumn column;
    column.setParentItem(&holder);
    column.setMaxWidth(400);
    child(&column, 150, 40);
    QQuickItem *chips = child(&column, 60, 30);
    column.layout();
    ASSERT_DOUBLE_EQ(column.implicitHeight(), 70);

    // A QQuickItem reports itself invisible as soon as an ancestor is hidden, so here both
    // children look hidden although neither was hidden itself. Skipping them as individually
    // hidden ones would fold the column to zero.
    holder.setVisible(false);
    column.layout();
    EXPECT_DOUBLE_EQ(column.implicitWidth(), 150) << "not folded to nothing";
    EXPECT_DOUBLE_EQ(column.implicitHeight(), 70);
    chips->setImplicitHeight(50);
    EXPECT_DOUBLE_EQ(column.implicitHeight(), 70);

    // No layout() call follows: becoming visible must trigger it, giving 40 + 50 = 90.
    holder.setVisible(true);
    EXPECT_DOUBLE_EQ(column.implicitHeight(), 90) << "the change while hidden, laid out on showing";
}

// The equaliser bars of a shared setting on the card's 240 × 48 box: ten slots of 24, bars 7 wide centred in
// them, the zero line at 24, ±12 dB reaching 20 px from it and anything beyond drawn as ±12.
TEST(EqBarsTest, BarsRiseAndHangFromTheZeroLineClampedAtTwelveDecibels)
{
    struct Case
    {
        double gain;
        QRectF rect;
        bool active;
    };
    // Height is 20 px × gain / 12: 6 dB gives 10 px, from 14 to 24, and -3 dB hangs 5 px down from
    // 24. The bar's x is (24 − 7) / 2 = 8.5. NaN counts as a flat band, so it can't reach the
    // geometry.
    const Case cases[] = {
        {12, QRectF(8.5, 4, 7, 20), true},
        {-12, QRectF(8.5, 24, 7, 20), true},
        {30, QRectF(8.5, 4, 7, 20), true},
        {-40, QRectF(8.5, 24, 7, 20), true},
        {6, QRectF(8.5, 14, 7, 10), true},
        {-3, QRectF(8.5, 24, 7, 5), true},
        // Flat bands and tiny gains: 2.5 px stubs above the line, in the base colour below 0.05 dB.
        {0, QRectF(8.5, 21.5, 7, 2.5), false},
        {0.04, QRectF(8.5, 21.5, 7, 2.5), false},
        {-0.04, QRectF(8.5, 24, 7, 2.5), false},
        {0.05, QRectF(8.5, 21.5, 7, 2.5), true},
        {-0.05, QRectF(8.5, 24, 7, 2.5), true},
        {std::nan(""), QRectF(8.5, 21.5, 7, 2.5), false},
    };
    for (const Case &c : cases) {
        QList<double> gains(10, 1.0);
        gains[0] = c.gain;
        const EqBarsLayout layout = eqBarsLayout(gains, 240, 48);
        ASSERT_EQ(layout.bars.size(), 10) << c.gain;
        EXPECT_EQ(layout.bars[0].rect, c.rect) << c.gain;
        EXPECT_EQ(layout.bars[0].active, c.active) << c.gain;
        EXPECT_EQ(layout.bars[9].rect.x(), 9 * 24 + 8.5);
        // The line is 1 px high and centred on 24, hence the start at 23.5; the radius is half of
        // the bar's 7 px.
        EXPECT_EQ(layout.zeroLine, QRectF(0, 23.5, 240, 1));
        EXPECT_EQ(layout.radius, 3.5);
    }
}

TEST(EqBarsTest, SlotWidthFollowsTheCountAndEmptyOrLowBoxesDrawNothing)
{
    // One gain: one bar centred in the whole width, at most 7 wide.
    EqBarsLayout one = eqBarsLayout({12}, 240, 48);
    ASSERT_EQ(one.bars.size(), 1);
    EXPECT_EQ(one.bars[0].rect, QRectF(116.5, 4, 7, 20));
    // Narrow slots: bars 0.42 of the slot, never under 3.
    EqBarsLayout many = eqBarsLayout(QList<double>(10, 12), 100, 48);
    // A slot of 10 px gives 4.2. At 4 px the share would be 1.68, so the minimum of 3 applies.
    EXPECT_DOUBLE_EQ(many.bars[0].rect.width(), 4.2);
    EXPECT_DOUBLE_EQ(eqBarsLayout(QList<double>(10, 12), 40, 48).bars[0].rect.width(), 3);
    EXPECT_TRUE(eqBarsLayout({}, 240, 48).bars.isEmpty());
    // A height of 12 is still too low for bars, while 13, checked below, is enough.
    EXPECT_TRUE(eqBarsLayout({3}, 240, 12).bars.isEmpty());
    EXPECT_TRUE(eqBarsLayout({3}, 0, 48).bars.isEmpty());
    EXPECT_EQ(eqBarsLayout({3}, 240, 13).bars.size(), 1);
}

// What the painter draws: a +12 bar in the active colour up to the zero line, the flat stub in the base colour.
TEST(EqBarsTest, ThePainterFillsTheBarsInTheirColours)
{
    EqBarsPainter painter;
    painter.setWidth(240);
    painter.setHeight(48);
    painter.setGains({12, 0.0, -12});
    painter.setActiveColor(QColor(255, 0, 0));
    painter.setBaseColor(QColor(0, 0, 255));
    QImage image(240, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    painter.paint(&p);
    p.end();
    // Three slots of 80: bars 7 wide centred at 40, 120 and 200.
    EXPECT_EQ(image.pixelColor(40, 10), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(40, 2), QColor(Qt::white));
    // The first bar covers x from 36.5 to 43.5, so column 46 is clear of it.
    EXPECT_EQ(image.pixelColor(46, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(120, 22), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(120, 18), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(200, 40), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(200, 20), QColor(Qt::white));
    // The zero line, a pixel high across the middle (half on rows 23 and 24).
    for (int y : {23, 24}) {
        // Blending blue into white lowers red and leaves blue at 255, so these two checks
        // recognise a half-covered row without fixing its exact shade. Column 10 lies left of the
        // first bar.
        EXPECT_EQ(image.pixelColor(10, y).blue(), 255);
        EXPECT_LT(image.pixelColor(10, y).red(), 200);
    }
    EXPECT_EQ(image.pixelColor(10, 21), QColor(Qt::white));
    EXPECT_EQ(painter.barRects().size(), 3);
}
