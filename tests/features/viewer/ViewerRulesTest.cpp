// The viewer's numbers and texts: the pager's wrap and range, the wheel zoom, keys, the chrome, the menu clamp,
// save names, the video controls, the capsule, the floating circle, the two picture-in-picture frames and the
// equaliser.
#include "features/viewer/ViewerRules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace viewer;

TEST(ViewerRules, PagesWrapAndStayInRangeForLargeChats)
{
    struct Case
    {
        qint64 page;
        int n;
        int want;
    };
    // The page number is taken modulo n and brought back above zero: -4 with 3 items leaves -1,
    // which becomes 2. No items at all gives 0 instead of a division by zero.
    const Case cases[] = {{0, 0, 0}, {5, 1, 0}, {3, 3, 0}, {-1, 3, 2}, {-4, 3, 2}, {7, 3, 1}};
    for (const Case &c : cases)
        EXPECT_EQ(realIndex(c.page, c.n), c.want) << c.page << " of " << c.n;

    // 3,000 items: a 32-bit n·2^20 would overflow at 2,048; the page numbers stay in range both ways.
    const int n = 3000;
    // 3,000·2^20 is 3,145,728,000, while a 32-bit int ends at 2,147,483,647; page numbers
    // therefore have to stay qint64 all the way.
    const qint64 start = startPage(2999, n);
    EXPECT_GT(start, qint64(std::numeric_limits<int>::max()));
    EXPECT_EQ(realIndex(start, n), 2999);
    EXPECT_EQ(realIndex(start + 1, n), 0) << "right of the last comes the first";
    // The other end of the ring: left of the first item comes the last.
    EXPECT_EQ(realIndex(startPage(0, n) - 1, n), 2999);
    EXPECT_EQ(startPage(0, 1), 0) << "one item: one page";

    // A filmstrip tap lands on the item in the same lap.
    const qint64 at = startPage(4, 12);
    EXPECT_EQ(realIndex(pageOfItemNear(at, 12, 11), 12), 11);
    // From item 4 to item 11 is seven pages forward. A page from another lap would show the same
    // item but make the pager run through thousands of pages.
    EXPECT_EQ(pageOfItemNear(at, 12, 11) - at, 7);
}

TEST(ViewerRules, WheelZoomStepsClampsAndSnapsBack)
{
    const QSizeF window(1600, 900);
    QTransform m;
    std::vector<double> scales;
    for (int i = 0; i < 3; ++i) {
        // A delta of -1 zooms in by a factor of 1.3. Feeding each target into the next step gives
        // 1.3, 1.69 and 2.197, so the steps multiply rather than add.
        const ZoomStep step = wheelZoom(m, -1, window);
        ASSERT_EQ(step.action, ZoomStep::Action::Animate);
        m = step.target;
        scales.push_back(axisScale(m));
    }
    EXPECT_NEAR(scales[0], 1.3, 1e-9);
    EXPECT_NEAR(scales[1], 1.69, 1e-9);
    EXPECT_NEAR(scales[2], 2.197, 1e-9);
    // Zooming keeps the window centre in place.
    EXPECT_NEAR(m.map(QPointF(800, 450)).x(), 800, 1e-6);

    // Zooming out divides by the same factor: 1.69 / 1.3 is 1.3 again.
    const ZoomStep down = wheelZoom(QTransform::fromScale(1.69, 1.69), 1, window);
    EXPECT_NEAR(axisScale(down.target), 1.3, 1e-9);
    // 1.3 / 1.3 is 1, inside the snapping range. The target is then the exact identity, so no
    // small shift from earlier zooming stays behind.
    const ZoomStep back = wheelZoom(QTransform::fromScale(1.3, 1.3), 1, window);
    EXPECT_EQ(back.action, ZoomStep::Action::Animate);
    EXPECT_TRUE(back.target.isIdentity()) << "1.0 is at most 1.02: back to the centred picture";
    EXPECT_EQ(wheelZoom(QTransform(), 1, window).action, ZoomStep::Action::None) << "at 1 a wheel down does nothing";
    EXPECT_EQ(wheelZoom(QTransform::fromScale(6, 6), -1, window).action, ZoomStep::Action::None) << "6× is the most";
    // A scale of 0 or NaN cannot be repaired by multiplying, since it stays 0 or NaN; such a
    // matrix is reset instead of animated.
    EXPECT_EQ(wheelZoom(QTransform::fromScale(0, 0), -1, window).action, ZoomStep::Action::Reset);
    EXPECT_EQ(wheelZoom(QTransform::fromScale(NAN, NAN), -1, window).action, ZoomStep::Action::Reset);
}

TEST(ViewerRules, EscapeClosesTheMenuThenFullScreenThenTheViewer)
{
    struct Case
    {
        int key;
        KeyContext context;
        KeyAction want;
    };
    // The context's first flag is the open menu, the second full screen. The first row sets both,
    // and a single Escape takes only the menu. The last two flags are set together in the rows
    // where Space and F act; without them both keys are left unhandled.
    const Case cases[] = {
        {Qt::Key_Escape, {true, true, false, false}, KeyAction::CloseMenu},
        {Qt::Key_Escape, {false, true, false, false}, KeyAction::LeaveFullScreen},
        {Qt::Key_Escape, {false, false, false, false}, KeyAction::Close},
        {Qt::Key_Right, {}, KeyAction::Next},
        {Qt::Key_Left, {}, KeyAction::Previous},
        {Qt::Key_Space, {false, false, true, true}, KeyAction::TogglePlay},
        {Qt::Key_Space, {false, false, false, false}, KeyAction::Ignore},
        {Qt::Key_F, {false, false, true, true}, KeyAction::ToggleFullScreen},
        {Qt::Key_F, {false, false, false, false}, KeyAction::Ignore},
        {Qt::Key_A, {}, KeyAction::Ignore},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keyAction(c.key, c.context), c.want) << c.key;

    // The chrome hides only while a registered video plays with no menu open.
    EXPECT_TRUE(chromeMayHide(true, true, false));
    // This check and the next two each break one of the three conditions, and any one of them is
    // enough to keep the chrome visible.
    EXPECT_FALSE(chromeMayHide(true, false, false));
    EXPECT_FALSE(chromeMayHide(true, true, true));
    EXPECT_FALSE(chromeMayHide(false, true, false));
}

TEST(ViewerRules, MenuPlacementAndSaveNames)
{
    // A click near the bottom right corner is pulled back until the panel fits: its origin stays
    // 232 from the right edge and 260 from the bottom, 1280 - 232 = 1048 and 800 - 260 = 540.
    EXPECT_EQ(menuOrigin(QPointF(1279, 799), QSizeF(1280, 800)), QPointF(1048, 540));
    EXPECT_EQ(menuOrigin(QPointF(2, 3), QSizeF(1280, 800)), QPointF(8, 8));
    // Fitting by the right edge would give 200 - 232 = -32; the lower limit of 8 wins, so the
    // panel's top left stays reachable.
    EXPECT_EQ(menuOrigin(QPointF(100, 100), QSizeF(200, 200)), QPointF(8, 8)) << "a tiny window: the panel at 8";

    struct Case
    {
        const char *name;
        bool video;
        const char *want;
    };
    // Only the part after the last slash or backslash counts, then control characters, "?" and
    // leading dots go. "../../.bashrc" becomes ".bashrc" and then "bashrc"; "/etc/" and "..."
    // leave nothing, so the default name for the kind is used. The literal with \x01 is split
    // because the c after it would be read as another hex digit.
    const Case cases[] = {
        {"", true, "video.mp4"},
        {"", false, "image.jpg"},
        {"beach.jpg", false, "beach.jpg"},
        {"../../.bashrc", false, "bashrc"},
        {"..\\evil\\x.png", false, "x.png"},
        {"a\nb\x01"
         "c.mp4",
            true, "abc.mp4"},
        {"what?.png", false, "what.png"},
        {"/etc/", false, "image.jpg"},
        {"...", true, "video.mp4"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(suggestedSaveName(QString::fromUtf8(c.name), c.video), QString::fromUtf8(c.want)) << c.name;
    // 404 characters go in. The cut to at most 200 has to come out of the stem, because the next
    // check wants ".jpg" still at the end.
    EXPECT_LE(suggestedSaveName(QString(400, QLatin1Char('a')) + QStringLiteral(".jpg"), false).size(), 200);
    EXPECT_TRUE(suggestedSaveName(QString(400, QLatin1Char('a')) + QStringLiteral(".jpg"), false).endsWith(".jpg"));
}

TEST(ViewerRules, HeroFliesFromTheTileIntoTheFittedPlace)
{
    // The smaller of the two scales decides: 1600 / 800 = 2 and 900 / 600 = 1.5, so the picture is
    // 1200 by 900, centred at x = (1600 - 1200) / 2 = 200.
    const QRectF target = heroTarget(800, 600, QSizeF(1600, 900));
    EXPECT_EQ(target, QRectF(200, 0, 1200, 900));
    EXPECT_EQ(heroTarget(1000, 4000, QSizeF(1600, 900)), QRectF(687.5, 0, 225, 900)) << "tall: fitted by height";
    // Without a width there is no shape to fit, and the empty rectangle says so.
    EXPECT_TRUE(heroTarget(0, 600, QSizeF(1600, 900)).isEmpty());

    const QRectF tile(40, 500, 160, 120);
    const HeroFrame start = heroFrame(tile, target, 0);
    EXPECT_EQ(start.rect, tile);
    EXPECT_DOUBLE_EQ(start.radius, 13);
    // Position, size and corner radius all move in a straight line: halfway, x is (40 + 200) / 2 =
    // 120, the width (160 + 1200) / 2 = 680, and the radius half of 13.
    const HeroFrame mid = heroFrame(tile, target, 0.5);
    EXPECT_EQ(mid.rect, QRectF(120, 250, 680, 510));
    EXPECT_DOUBLE_EQ(mid.radius, 6.5);
    const HeroFrame end = heroFrame(tile, target, 1);
    EXPECT_EQ(end.rect, target);
    EXPECT_DOUBLE_EQ(end.radius, 0);

    struct Case
    {
        bool opened, closing, origin;
        int index, openIndex;
        double w, h;
        bool picture, flies;
    };
    // Closing flies only while the item shown is the one opened, since the tile belongs to that
    // item. The last three rows each change a single input of the first one, so each shows a
    // condition that stops the flight by itself.
    const Case cases[] = {
        {false, false, true, 4, 4, 800, 600, true, true}, // opening
        {true, false, true, 4, 4, 800, 600, true, false}, // open: the pages show
        {true, true, true, 4, 4, 800, 600, true, true}, // closing on the item opened
        {true, true, true, 5, 4, 800, 600, true, false}, // closing after paging: fade instead
        {false, false, false, 4, 4, 800, 600, true, false}, // no tile
        {false, false, true, 4, 4, 0, 600, true, false}, // no size
        {false, false, true, 4, 4, 800, 600, false, false}, // no picture
    };
    for (const Case &c : cases)
        EXPECT_EQ(heroFlies(c.opened, c.closing, c.origin, c.index, c.openIndex, c.w, c.h, c.picture), c.flies)
            << c.opened << c.closing << c.origin << c.index << c.w << c.picture;
}

TEST(ViewerRules, SwipesTurnPagesOrClose)
{
    const QSizeF window(1000, 800);
    struct Case
    {
        QPointF drag, velocity;
        int count;
        bool zoomed;
        SwipeAction want;
    };
    // The longer axis of the drag decides between paging and closing. In a window 1000 wide, 300
    // turns the page and 200 does not; of 800 in height, 200 closes and 100 does not. A fast
    // release makes up for a short way, as with 60 at speed 1500. Up and down both close, even
    // with one item.
    const Case cases[] = {
        {{-300, 10}, {0, 0}, 3, false, SwipeAction::Next},
        {{300, -10}, {0, 0}, 3, false, SwipeAction::Previous},
        {{-200, 0}, {0, 0}, 3, false, SwipeAction::Stay}, // short and slow: springs back
        {{-60, 0}, {-1500, 0}, 3, false, SwipeAction::Next}, // a flick
        {{-300, 0}, {0, 0}, 1, false, SwipeAction::Stay}, // one item: no paging
        {{-300, 0}, {0, 0}, 3, true, SwipeAction::Stay}, // zoomed: the drag pans
        {{10, 200}, {0, 0}, 3, false, SwipeAction::Close},
        {{10, -200}, {0, 0}, 1, false, SwipeAction::Close},
        {{0, 100}, {0, 0}, 3, false, SwipeAction::Stay},
        {{0, 40}, {0, 1200}, 3, false, SwipeAction::Close},
        {{0, 300}, {0, 0}, 3, true, SwipeAction::Stay},
    };
    for (const Case &c : cases)
        EXPECT_EQ(swipeAction(c.drag, c.velocity, window, c.count, c.zoomed), c.want)
            << c.drag.x() << "," << c.drag.y() << " v " << c.velocity.x() << "," << c.velocity.y();
}

TEST(ViewerRules, VideoControlsTimesRatesVolumeAndTapArea)
{
    struct TimeCase
    {
        qint64 ms;
        const char *want;
    };
    // Seconds are cut off, not rounded: 17500 ms is 00:17. Hours appear only when there are any,
    // without a leading zero, as 3725000 ms = 1 h 2 min 5 s shows. A negative time counts as 0.
    const TimeCase times[] = {{65000, "01:05"}, {3725000, "1:02:05"}, {12500, "00:12"}, {17500, "00:17"}, {0, "00:00"},
        {7200000, "2:00:00"}, {-5, "00:00"}};
    for (const TimeCase &c : times)
        EXPECT_EQ(fmtTime(c.ms), c.want) << c.ms;

    // Rates are rounded to two decimals and kept between 0.5 and 2, as the checks with 3 and 0.1
    // show.
    EXPECT_DOUBLE_EQ(roundRate(1.234), 1.23);
    // 1.23 is 0.03 away from 1.2, inside the tolerance of 0.05, so that preset still shows as
    // chosen.
    EXPECT_TRUE(rateSelected(1.23, 1.2, 0.05));
    EXPECT_EQ(trimSpeed(1.23), "1.2");
    EXPECT_EQ(trimSpeed(1.0), "1");
    EXPECT_EQ(trimSpeed(2.0), "2");
    EXPECT_DOUBLE_EQ(roundRate(3), 2.0);
    EXPECT_DOUBLE_EQ(roundRate(0.1), 0.5);
    EXPECT_FALSE(rateSelected(1.25, 1.2, 0.01)) << "the capsule's tolerance is tighter";
    // The stored volume runs from 0 to 1 and the player's from 0 to 100. Muting gives 0 without
    // touching the stored value.
    EXPECT_DOUBLE_EQ(playerVolume(0.35, false), 35);
    EXPECT_DOUBLE_EQ(playerVolume(0.35, true), 0);
    // The controls leave 20 of the page's width free and stop growing at 560.
    EXPECT_DOUBLE_EQ(controlsWidth(300), 280);
    EXPECT_DOUBLE_EQ(controlsWidth(1920), 560);
    // The target is the duration times the fraction along the bar. A pointer past the end is held
    // at the duration, and an unknown duration of 0 gives 0.
    EXPECT_EQ(seekTarget(30000, 0.5), 15000);
    EXPECT_EQ(seekTarget(30000, 1.5), 30000);
    EXPECT_EQ(seekTarget(0, 0.5), 0);
    // The same place in the two tables carries different words, so the viewer and the capsule
    // cannot share one list of labels.
    EXPECT_EQ(viewerRatePresets()[5].label, std::string("Сверхбыстрая"));
    EXPECT_EQ(capsuleRatePresets()[5].label, std::string("Супербыстрая"));

    // A 9:16 video in a wide page: the black bars are outside the picture.
    const QRectF r = videoRect(QSizeF(1600, 900), 1080, 1920, 0, 0);
    EXPECT_FALSE(r.contains(QPointF(100, 450)));
    EXPECT_TRUE(r.contains(QPointF(800, 450)));
    EXPECT_EQ(videoRect(QSizeF(100, 50), 0, 0, 640, 480).height(), 50) << "the player's size when the file has none";
    // With no size from either source the whole page counts as the picture, so taps still work
    // before the size is known.
    EXPECT_EQ(videoRect(QSizeF(100, 50), 0, 0, 0, 0), QRectF(0, 0, 100, 50));
}

TEST(ViewerRules, CapsuleShowsAndChoosesItsTexts)
{
    // With the first flag off nothing shows. The last flag matters for a circle only: a voice note
    // keeps its capsule with it off.
    EXPECT_FALSE(capsuleVisible(false, ClipKind::Music, true));
    EXPECT_FALSE(capsuleVisible(true, ClipKind::Circle, false)) << "the round note's bubble is on screen";
    EXPECT_TRUE(capsuleVisible(true, ClipKind::Circle, true));
    EXPECT_TRUE(capsuleVisible(true, ClipKind::Voice, false));

    CapsuleInput voice;
    voice.kind = ClipKind::Voice;
    voice.label = QStringLiteral("Вы");
    voice.sentLabel = QStringLiteral("сегодня в 09:30");
    EXPECT_EQ(capsuleTexts(voice), (CapsuleTexts{"Вы", "сегодня в 09:30"}));

    // The first line is the tagged title, or else the file name. The second is the tagged artist
    // together with the file name, then the stream's artist, then the time sent. The sender's
    // label, used for voice notes, appears in none of the expected music texts.
    CapsuleInput music;
    music.kind = ClipKind::Music;
    music.hasFile = true;
    music.fileName = QStringLiteral("song.mp3");
    music.label = QStringLiteral("Анна");
    music.sentLabel = QStringLiteral("вчера");
    EXPECT_EQ(capsuleTexts(music), (CapsuleTexts{"song.mp3", "вчера"})) << "no tags, no stream metadata";
    music.tagTitle = QStringLiteral("Title");
    music.tagArtist = QStringLiteral("Artist");
    EXPECT_EQ(capsuleTexts(music), (CapsuleTexts{"Title", "Artist · song.mp3"}));
    // The tags have to go first, because they come before the stream's artist.
    music.tagTitle.reset();
    music.tagArtist.reset();
    music.streamArtist = QStringLiteral("Stream artist");
    EXPECT_EQ(capsuleTexts(music), (CapsuleTexts{"song.mp3", "Stream artist"}));
}

TEST(ViewerRules, FloatingCircleCornersClampAndTies)
{
    const QSizeF host(800, 600);
    EXPECT_EQ(circleCorner(0, host, 60, 80), QPointF(14, 60));
    // The circle is 110 across with a side margin of 14, and 60 and 80 are kept free at the top
    // and bottom. That puts corner 3 at (676, 410).
    EXPECT_EQ(circleCorner(3, host, 60, 80), QPointF(800 - 14 - 110, 600 - 80 - 110));
    // A host smaller than the circle: everything collapses to the left margin and the top inset.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(circleCorner(i, QSizeF(100, 100), 60, 80), QPointF(14, 60));
    std::array<QPointF, 4> corners;
    for (int i = 0; i < 4; ++i)
        corners[size_t(i)] = circleCorner(i, host, 60, 80);
    // Corners 0 and 1 are the top pair, 0 and 2 the left pair. With x at 14 and 676 the middle is
    // 345, equally far from both, so the choice rests on the tie rule alone.
    const QPointF middleTop((corners[0].x() + corners[1].x()) / 2, 60);
    EXPECT_EQ(nearestCorner(middleTop, corners), 0) << "a tie goes to the lower index";
    // The same tie in the other direction: y = (60 + 410) / 2 = 235.
    const QPointF middleLeft(14, (corners[0].y() + corners[2].y()) / 2);
    EXPECT_EQ(nearestCorner(middleLeft, corners), 0);
    EXPECT_EQ(nearestCorner(QPointF(700, 500), corners), 3);
}

TEST(ViewerRules, PictureInPictureFramesAndWindow)
{
    // The frame is 300 wide and its height follows the video within limits: 300 · 1920 / 1080 is
    // about 533 and is cut to 420, while 300 · 100 / 400 = 75 is raised to 90. With no size 16:9
    // is assumed, 300 · 9 / 16 = 168.75.
    EXPECT_DOUBLE_EQ(pipFrameHeight(1080, 1920), 420);
    EXPECT_DOUBLE_EQ(pipFrameHeight(400, 100), 90);
    EXPECT_DOUBLE_EQ(pipFrameHeight(0, 0), 168.75);
    EXPECT_EQ(pipFrameCorner(1, QSizeF(1280, 800), 168.75), QPointF(1280 - 14 - 300, 54));
    // 320 - 14 - 300 leaves 6, less than the margin, so the right corner falls back to the left
    // one.
    EXPECT_EQ(pipFrameCorner(1, QSizeF(320, 800), 168.75).x(), 14) << "narrower than 328: both sides at 14";
    EXPECT_EQ(clampPipFrame(QPointF(-50, 0), QSizeF(1280, 800), 168.75), QPointF(14, 14)) << "drags clamp at 14";

    // The separate window is 340 wide and has its own limit: about 604 is cut to 460. Without a
    // size it takes 340 · 9 / 16 = 191.25.
    EXPECT_EQ(pipWindowSize(1080, 1920), QSizeF(340, 460));
    EXPECT_EQ(pipWindowSize(0, 0), QSizeF(340, 191.25));
    struct Case
    {
        double rate;
        const char *label;
        double next;
    };
    // The label rounds to one decimal, but the cycle looks at the real rate: 1.2 is one of its
    // steps and goes on to 1.5, while 1.33 is not and starts over at 0.5. After 2.0 it starts over
    // as well.
    const Case cases[]
        = {{1.33, "1.3x", 0.5}, {1.2, "1.2x", 1.5}, {2.0, "2x", 0.5}, {1.0, "1x", 1.2}, {0.5, "0.5x", 1.0}};
    for (const Case &c : cases) {
        EXPECT_EQ(pipRateLabel(c.rate), c.label);
        EXPECT_DOUBLE_EQ(cycleRate(c.rate), c.next) << c.rate;
    }
}

TEST(ViewerRules, EqualiserLabelsSlidersAndPresets)
{
    struct Case
    {
        double gain;
        const char *label;
    };
    // The plus sign depends on the gain before rounding, the digits on the rounded one: 0.4 gives
    // "+0", but -0.4 rounds to zero without a sign.
    const Case cases[] = {{0, "+0"}, {0.4, "+0"}, {-0.4, "0"}, {-3, "-3"}, {12, "+12"}, {5.6, "+6"}};
    for (const Case &c : cases)
        EXPECT_EQ(eqGainLabel(c.gain), c.label) << c.gain;
    // The range from -12 to 12 is spread over 0 to 1, so (0 + 12) / 24 puts a flat band in the
    // middle.
    EXPECT_DOUBLE_EQ(eqSliderValue(12), 1);
    EXPECT_DOUBLE_EQ(eqSliderValue(-12), 0);
    EXPECT_DOUBLE_EQ(eqSliderValue(0), 0.5);
    // The pointer's y grows downwards while the gain grows upwards, so 0 of 88 is the highest gain
    // and 88 the lowest. A drag beyond the bottom, 200 of 88, stays at -12.
    EXPECT_DOUBLE_EQ(eqGainOf(eqSliderAt(0, 88)), 12) << "the top edge";
    EXPECT_DOUBLE_EQ(eqGainOf(eqSliderAt(88, 88)), -12);
    EXPECT_DOUBLE_EQ(eqGainOf(eqSliderAt(44, 88)), 0);
    EXPECT_DOUBLE_EQ(eqGainOf(eqSliderAt(200, 88)), -12);
    EXPECT_EQ(eqBandLabel(31), "31");
    // From a thousand on the band is shortened, 16000 to "16К"; smaller numbers stay as they are.
    EXPECT_EQ(eqBandLabel(1000), "1К");
    EXPECT_EQ(eqBandLabel(16000), "16К");
    EXPECT_EQ(eqPresets()[1].name, std::string("Бас"));
    // Index 9 is the tenth band, so a preset holds at least ten gains.
    EXPECT_EQ(eqPresets()[3].gains[9], 4);
}
