// The call screen and its tiles on a real window over a scripted room: what a tile draws (cover, letterbox,
// mirror, avatar), layouts switched with the mouse, the control bar and the keyboard, the compact bar, and
// the state views.
#include "CallRoomFixture.h"
#include "features/calls/CallPalette.h"
#include "features/calls/CallScreenModel.h"
#include "features/calls/CallTileSpec.h"
#include "features/calls/CallVideoItem.h"
#include "storage/PrefsStore.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cstring>
#include <memory>

using calls::CallScreenModel;
using Layout = calls::CallScreenModel::Layout;

// QtTest's QTRY macros report to QtTest, not to GoogleTest: these wait and fail here.
#define WAIT_TRUE(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << #cond
// Both arguments are evaluated again on each poll, so they must have no side effects. The wait
// runs the event loop for up to 5 seconds, and a failure returns from the calling function, which
// therefore has to return void.
#define WAIT_EQ(a, b) WAIT_TRUE((a) == (b))

namespace {

// A frame of the image, as the room delivers it.
QVideoFrame frameOf(const QImage &picture)
{
    // The frame below is declared as RGBA8888, so the image must have the same byte order, at 4
    // bytes a pixel, before its rows can be copied as raw memory.
    const QImage image = picture.convertToFormat(QImage::Format_RGBA8888);
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBA8888));
    // When the frame's memory cannot be mapped the caller gets an invalid frame, not a half-filled
    // one.
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Copied row by row because the frame and the image may pad their rows differently; one copy
    // of the whole block would skew the picture.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), size_t(image.width()) * 4);
    frame.unmap();
    return frame;
}

// Red on the left half, blue on the right, square.
QImage halves()
{
    // Being square, the picture must be either cropped or letterboxed in a wide tile, and its two
    // colours tell left from right once it is mirrored.
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 100; ++x)
            image.setPixelColor(x, y, Qt::blue);
    return image;
}

// Each channel may differ by up to 39, which allows for scaling and blending but keeps red, blue
// and the dark tile apart. Alpha is not compared.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
        && std::abs(a.blue() - b.blue()) < 40;
}

// The screen model and its QML view over a scripted room. The model's time comes from the manual
// clock, while animations and rendering run in real time: tests advance the clock for the first
// and wait for the second.
struct CallScreenView : ::testing::Test
{
    CallRoom call;
    util::ManualClock clock;
    calls::CallPalette palette;
    std::unique_ptr<CallScreenModel> screen;
    std::unique_ptr<QQuickView> view;
    std::unique_ptr<QmlWarnings> warnings;
    // Null unless a test sets it, which has to happen before show(), where the model receives it.
    storage::PrefsStore *prefs = nullptr;
    int hangUps = 0;

    void TearDown() override
    {
        // This runs even when a test ended before show(), so there may be no collector yet. Any
        // QML warning gathered during a test fails it.
        if (warnings) {
            EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
        }
        // The view goes first because its items hold a pointer to the screen model, and the model
        // in turn refers to the room, the clock and the palette.
        view.reset();
        screen.reset();
    }
    // Builds the model and the view and returns once the window is exposed. On a QML error it
    // records a failure and returns null, so callers wrap it in ASSERT_TRUE to stop there.
    QQuickItem *show(bool group = true, QSize size = {1000, 700})
    {
        calls::CallChrome chrome;
        chrome.chatId = QStringLiteral("c1");
        chrome.chatName = QStringLiteral("Борис Орлов");
        chrome.initials = QStringLiteral("БО");
        chrome.group = group;
        chrome.onHangUp = [this] { ++hangUps; };
        // The model is bound to the room that exists now. Tests that remake the room do so before
        // calling show().
        screen = std::make_unique<CallScreenModel>(*call.room, chrome, clock, prefs, &palette);
        view = std::make_unique<QQuickView>();
        warnings = std::make_unique<QmlWarnings>(*view->engine());
        QQmlComponent component(view->engine());
        component.setData("import QtQuick\nimport Zelmor.Features.Calls\nCallScreen {}", QUrl());
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        // The properties are set before the bindings are first evaluated. Set after creation, they
        // would leave the bindings reading a null screen for a moment, and the warnings from that
        // would fail the test in TearDown.
        auto *root = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("screen"), QVariant::fromValue<QObject *>(screen.get())},
                {QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&palette)}}));
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (!root)
            return nullptr;
        // The root follows the window's size, so resizing the view is enough to lay the screen out
        // anew.
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setContent(QUrl(), &component, root);
        view->resize(size);
        view->show();
        // Key events need an active window, and mouse events and grabs need an exposed one.
        view->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return root;
    }
    // Searches the tree on each call and gives null when there is no such item; tests use the null
    // to check that something is gone.
    QQuickItem *item(const QString &name) { return findItem(view->rootObject(), name); }
    // In scene coordinates, which are the window coordinates that the QTest mouse functions take.
    // The item must not be null.
    QPoint centreOf(QQuickItem *i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
    // Walks up to the root because opacity is not inherited as a value: a child of a fully faded
    // parent still reports 1. A missing item skips the loop and counts as not shown.
    bool shown(const QString &name)
    {
        for (QQuickItem *i = item(name); i; i = i->parentItem()) {
            if (!i->isVisible() || i->opacity() == 0)
                return false;
        }
        return item(name) != nullptr;
    }
    // The grab is in device pixels and the scene in logical ones. With a scale of 2, a view 1000
    // wide gives a shot 2000 wide, and scene x 100 is read at 200.
    QColor pixel(const QImage &shot, QQuickItem *tile, QPointF at)
    {
        const QPointF scene = tile->mapToScene(at);
        return shot.pixelColor(
            int(scene.x() * shot.width() / view->width()), int(scene.y() * shot.height() / view->height()));
    }
};

TEST_F(CallScreenView, CamerasCoverScreensLetterboxAndOnlyTheOwnCameraMirrors)
{
    call.connect();
    ASSERT_TRUE(show());
    auto *boris = call.join(QStringLiteral("boris"), QStringLiteral("Борис"));
    call.camera(call.local());
    call.camera(*boris);
    call.share(*boris);
    // a fresh share took the focus: back to the grid to see every tile
    ASSERT_EQ(screen->layout(), Layout::Focus);
    // Toggling the key that is already focused leaves the focus layout.
    screen->toggleFocus(screen->focusKey());
    WAIT_TRUE(item(QStringLiteral("tile_screen:boris")));

    struct Case
    {
        const char *tile;
        bool cover;
        bool mirror;
    };
    const Case cases[]
        = {{"tile_cam:self", true, true}, {"tile_cam:boris", true, false}, {"tile_screen:boris", false, false}};
    for (const Case &c : cases) {
        // Every tile has a child named tileVideo, so the search starts from the tile and not from
        // the root.
        auto *video = qobject_cast<calls::CallVideoItem *>(
            findItem(item(QString::fromLatin1(c.tile)), QStringLiteral("tileVideo")));
        ASSERT_TRUE(video) << c.tile;
        EXPECT_EQ(video->cover(), c.cover) << c.tile;
        EXPECT_EQ(video->mirror(), c.mirror) << c.tile;
        ASSERT_TRUE(video->track()) << c.tile << " follows its track";
        // The picture is put straight into the item's sink, so what is tested is the drawing and
        // not the delivery through the track.
        video->sink()->setVideoFrame(frameOf(halves()));
    }
    // Gives the scene time to render the new frames; a grab made too early could still show empty
    // tiles.
    QTest::qWait(50);
    const QImage shot = view->grabWindow();
    // Reads the shot at a fraction of the tile's width, halfway down.
    const auto at = [&](const char *tile, qreal fx) {
        QQuickItem *t = item(QString::fromLatin1(tile));
        return pixel(shot, t, QPointF(t->width() * fx, t->height() / 2));
    };
    // the square frame in a 16:9 tile: covered it is red to the left edge; letterboxed the edge is dark
    EXPECT_TRUE(near(at("tile_cam:boris", 0.03), Qt::red));
    // Letterboxed, the square is as wide as the tile is high, 9/16 or about 56% of the width, so
    // it spans roughly 22% to 78%. The point at 3% falls in the dark band, and the one at 45% in
    // the red half, left of the middle.
    EXPECT_TRUE(near(at("tile_screen:boris", 0.03), QColor(5, 5, 7)));
    EXPECT_TRUE(near(at("tile_screen:boris", 0.45), Qt::red));
    // mirrored, the own camera shows its right half on the left
    EXPECT_TRUE(near(at("tile_cam:self", 0.1), Qt::blue));
    // both cameras are cut to the tile's rounded corners: the corner pixels show the tile, not the picture
    for (const char *tile : {"tile_cam:self", "tile_cam:boris"}) {
        QQuickItem *t = item(QString::fromLatin1(tile));
        const QPointF corners[]
            = {{2.5, 2.5}, {t->width() - 2.5, 2.5}, {2.5, t->height() - 2.5}, {t->width() - 2.5, t->height() - 2.5}};
        for (const QPointF corner : corners) {
            const QColor c = pixel(shot, t, corner);
            EXPECT_FALSE(near(c, Qt::red) || near(c, Qt::blue))
                << tile << " at " << corner.x() << "," << corner.y() << ": " << qPrintable(c.name());
            // Not red and not blue would still allow a bright blend of the two with something
            // else, so every channel must also stay under 64.
            EXPECT_LT(std::max({c.red(), c.green(), c.blue()}), 0x40) << tile << " " << qPrintable(c.name());
        }
        // Fourteen pixels in, the picture is there again. This shows that the corners are dark
        // because they are cut, not because nothing was drawn.
        EXPECT_TRUE(near(pixel(shot, t, QPointF(14, 14)), Qt::red) || near(pixel(shot, t, QPointF(14, 14)), Qt::blue))
            << tile << " " << qPrintable(pixel(shot, t, QPointF(14, 14)).name());
    }

    // a later frame replaces the picture, of the same size or of another
    auto *borisVideo = qobject_cast<calls::CallVideoItem *>(
        findItem(item(QStringLiteral("tile_cam:boris")), QStringLiteral("tileVideo")));
    // (a frame in another pixel format in between, drawn through a texture of its own, and an RGBA frame after it)
    const auto shows = [&](const QVideoFrame &frame, QColor colour, const char *what) {
        // Each call grabs the window anew and looks at the middle of the tile, which the picture
        // covers whatever its size.
        borisVideo->sink()->setVideoFrame(frame);
        QTest::qWait(50);
        const QImage later = view->grabWindow();
        QQuickItem *tile = item(QStringLiteral("tile_cam:boris"));
        EXPECT_TRUE(near(pixel(later, tile, QPointF(tile->width() * 0.5, tile->height() / 2)), colour))
            << what << " " << qPrintable(colour.name());
    };
    const auto plain = [](QSize size, QColor colour) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    // The order gives both kinds of change: green to yellow keeps the size, and yellow at 100×100
    // to green at 64×36 alters it.
    for (const QSize size : {QSize(100, 100), QSize(64, 36)})
        for (const QColor colour : {QColor(Qt::green), QColor(Qt::yellow)})
            shows(frameOf(plain(size, colour)), colour, "rgba");
    // On a little-endian machine ARGB32 lies in memory as blue, green, red, alpha, which is the
    // byte order of the BGRA frame, so its rows can be copied unchanged.
    const QImage magenta = plain(QSize(64, 36), Qt::magenta).convertToFormat(QImage::Format_ARGB32);
    QVideoFrame bgra(QVideoFrameFormat(magenta.size(), QVideoFrameFormat::Format_BGRA8888));
    ASSERT_TRUE(bgra.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < magenta.height(); ++y)
        std::memcpy(bgra.bits(0) + y * bgra.bytesPerLine(0), magenta.constScanLine(y), size_t(magenta.width()) * 4);
    bgra.unmap();
    shows(bgra, Qt::magenta, "bgra");
    shows(frameOf(plain(QSize(64, 36), Qt::cyan)), Qt::cyan, "rgba after bgra");

    screen->setMirrorSelf(false);
    auto *own = qobject_cast<calls::CallVideoItem *>(
        findItem(item(QStringLiteral("tile_cam:self")), QStringLiteral("tileVideo")));
    EXPECT_FALSE(own->mirror());

    // a camera hidden for oneself shows the avatar; the sharer's camera tile has the chip, the share the badge
    EXPECT_FALSE(findItem(item(QStringLiteral("tile_cam:boris")), QStringLiteral("tileAvatar"))->isVisible());
    wait(call.room->setVideoHidden(boris, true));
    EXPECT_TRUE(findItem(item(QStringLiteral("tile_cam:boris")), QStringLiteral("tileAvatar"))->isVisible());
    // It is the item around the video that gets hidden, so the check is made on the parent.
    EXPECT_FALSE(
        findItem(item(QStringLiteral("tile_cam:boris")), QStringLiteral("tileVideo"))->parentItem()->isVisible());
    EXPECT_TRUE(findItem(item(QStringLiteral("tile_cam:boris")), QStringLiteral("sharingChip"))->isVisible());
    EXPECT_TRUE(findItem(item(QStringLiteral("tile_screen:boris")), QStringLiteral("liveBadge"))->isVisible());
    EXPECT_EQ(
        findItem(item(QStringLiteral("tile_screen:boris")), QStringLiteral("tileName"))->property("text").toString(),
        QStringLiteral("Борис · демонстрация"));
    EXPECT_EQ(findItem(item(QStringLiteral("tile_cam:self")), QStringLiteral("tileName"))->property("text").toString(),
        QStringLiteral("Вы"));
}

TEST_F(CallScreenView, TheMouseAndTheBarSwitchLayoutsAndSharesTakeTheFocus)
{
    call.connect();
    auto *boris = call.join(QStringLiteral("boris"));
    call.join(QStringLiteral("vera"));
    ASSERT_TRUE(show());
    QQuickItem *grid = item(QStringLiteral("callGrid"));
    ASSERT_TRUE(grid && grid->isVisible());
    // three tiles in a 976×588 box, laid as the geometry says
    QQuickItem *tile = item(QStringLiteral("tile_cam:boris"));
    ASSERT_TRUE(tile);
    // Just the size is compared, so index 0 will do wherever boris's tile stands in the grid.
    EXPECT_EQ(QSizeF(tile->width(), tile->height()), calls::tileRect(0, 3, grid->width(), grid->height()).size());

    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, centreOf(tile));
    EXPECT_EQ(screen->layout(), Layout::Focus);
    // The item's name tells its place: "tile_" in the grid, "spot:" for the focused tile and
    // "thumb:" in the strip, each followed by the tile's key. One camera is therefore looked up by
    // another name after a change of layout.
    WAIT_TRUE(shown(QStringLiteral("spot:cam:boris")));
    ASSERT_TRUE(item(QStringLiteral("thumb:cam:vera")));
    EXPECT_EQ(item(QStringLiteral("thumb:cam:vera"))->height(), 74);
    // A single click in the strip moves the focus and keeps the layout; a double click on the
    // focused tile goes back to the grid.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(QStringLiteral("thumb:cam:vera"))));
    WAIT_TRUE(item(QStringLiteral("spot:cam:vera")));
    EXPECT_EQ(screen->layout(), Layout::Focus);
    QTest::mouseDClick(view.get(), Qt::LeftButton, {}, centreOf(item(QStringLiteral("spot:cam:vera"))));
    EXPECT_EQ(screen->layout(), Layout::Grid);
    WAIT_TRUE(grid->isVisible());

    // the layout button goes grid → focus → auto → grid, highlighted in auto
    QQuickItem *button = item(QStringLiteral("pill_layout"));
    ASSERT_TRUE(button);
    const Layout rotation[] = {Layout::Focus, Layout::Auto, Layout::Grid};
    for (const Layout want : rotation) {
        // The button is looked up again on every pass, so the test does not depend on the same
        // item surviving a change of layout.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(QStringLiteral("pill_layout"))));
        EXPECT_EQ(screen->layout(), want);
        EXPECT_EQ(item(QStringLiteral("pill_layout"))->property("kind").toString(),
            want == Layout::Auto ? QStringLiteral("on") : QStringLiteral("normal"));
    }

    // a share takes the focus, its end gives the grid back
    auto *share = call.share(*boris);
    WAIT_TRUE(shown(QStringLiteral("spot:screen:boris")));
    EXPECT_FALSE(grid->isVisible());
    call.stop(share);
    WAIT_TRUE(grid->isVisible());
}

TEST_F(CallScreenView, KeysReachTheScreenAndPushToTalkFollowsSpace)
{
    QTemporaryDir dir;
    storage::PrefsStore stored(dir.filePath(QStringLiteral("p.json")));
    stored.setBool(QStringLiteral("call_ptt"), true);
    prefs = &stored;
    call.connect();
    call.join(QStringLiteral("boris"));
    ASSERT_TRUE(show());
    // Keys go to the item with the active focus, so pressing Space before the root has it would
    // test nothing.
    WAIT_TRUE(view->rootObject()->hasActiveFocus());

    EXPECT_FALSE(screen->micOn());
    // Press and release are sent apart so that the microphone can be checked while Space is down.
    QTest::keyPress(view.get(), Qt::Key_Space);
    EXPECT_TRUE(screen->micOn());
    QTest::keyRelease(view.get(), Qt::Key_Space);
    EXPECT_FALSE(screen->micOn());
    QTest::keyClick(view.get(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    WAIT_TRUE(screen->micOn());
    QTest::keyClick(view.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(screen->deafened());
}

TEST_F(CallScreenView, TheBarIsCompactUnder560)
{
    call.connect();
    call.join(QStringLiteral("boris"));
    // Starting above the limit proves that the invite button exists at all; otherwise its absence
    // at 540 would say nothing.
    ASSERT_TRUE(show(true, {900, 600}));
    EXPECT_TRUE(item(QStringLiteral("pill_invite")));
    view->resize(540, 600);
    // In the compact bar the buttons are removed, not just hidden, hence the test for null.
    WAIT_TRUE(!item(QStringLiteral("pill_invite")));
    EXPECT_FALSE(item(QStringLiteral("pill_layout")));
    EXPECT_TRUE(item(QStringLiteral("pill_more")));
    EXPECT_TRUE(item(QStringLiteral("pill_hangup")));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(QStringLiteral("pill_hangup"))));
    EXPECT_EQ(hangUps, 1);
}

TEST_F(CallScreenView, PointerMovementHidesTheControlsLaterAndBringsThemBack)
{
    call.connect();
    ASSERT_TRUE(show(false));
    auto *boris = call.join(QStringLiteral("boris"));
    call.camera(*boris);
    QQuickItem *controls = item(QStringLiteral("callControls"));
    ASSERT_TRUE(controls);
    // Longer than the 3 seconds that hide the controls below, and with video running, so the
    // missing pointer event is the one thing that keeps them.
    clock.advance(5000);
    EXPECT_TRUE(screen->chromeVisible()) << "nothing hides before the first pointer event";

    // Two different points, so at least one of them is a real movement wherever the pointer was
    // before.
    QTest::mouseMove(view.get(), QPoint(200, 200));
    QTest::mouseMove(view.get(), QPoint(210, 205));
    clock.advance(3000);
    EXPECT_FALSE(screen->chromeVisible());
    // The model has already changed with the manual clock, but the fade runs in real time and has
    // to be waited for.
    WAIT_EQ(controls->opacity(), 0.0);
    // In Qt Quick an item with opacity 0 still receives mouse events, so fading alone would leave
    // invisible buttons that can be clicked.
    EXPECT_FALSE(controls->isEnabled()) << "hidden controls ignore the pointer";

    QTest::mouseMove(view.get(), QPoint(300, 220));
    EXPECT_TRUE(screen->chromeVisible());
    WAIT_EQ(controls->opacity(), 1.0);
    // a press reaches the button under the watching layer and counts as a pointer event too
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(QStringLiteral("pill_mic"))));
    // The microphone was on after connecting, so one click that reaches the button turns it off.
    EXPECT_FALSE(screen->micOn());
}

TEST_F(CallScreenView, TheQualityChipNamesTheConnection)
{
    call.connect();
    ASSERT_TRUE(show());
    struct Case
    {
        rtc::ConnectionQuality quality;
        const char *text;
        QColor color;
    };
    const Case cases[] = {{rtc::ConnectionQuality::Excellent, "Отличная связь", palette.accent()},
        {rtc::ConnectionQuality::Good, "Средняя связь", QColor(0xE8, 0xC3, 0x4A)},
        {rtc::ConnectionQuality::Poor, "Слабая связь", QColor(0xFF, 0x7A, 0x8A)},
        {rtc::ConnectionQuality::Unknown, "Связь…", QColor(0x6B, 0x68, 0x78)},
        {rtc::ConnectionQuality::Lost, "Связь…", QColor(0x6B, 0x68, 0x78)}};
    for (const Case &c : cases) {
        // The quality is written into the fake participant directly; the screen learns of it from
        // notify().
        call.local().quality = c.quality;
        call.notify();
        QQuickItem *text = item(QStringLiteral("qualityText"));
        EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(c.text));
        // Compared as rgba values because QColor's own equality also looks at how the colour is
        // specified, and two equal colours can differ in that.
        EXPECT_EQ(text->property("color").value<QColor>().rgba(), c.color.rgba()) << c.text;
    }
}

TEST_F(CallScreenView, AOneToOneCallWaitsThenShowsTheOtherSide)
{
    rtcfake::Gate gate;
    // The gate keeps the connection pending, so the text shown while connecting can be read before
    // release() lets it go on.
    call.remake([&gate](rtcfake::FakeRoom &r) { r.holdConnect = &gate; });
    ASSERT_TRUE(show(false));
    // Started but not waited for, as it cannot finish while the gate is closed.
    auto connecting = call.room->connect();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(QStringLiteral("callingView")));
    EXPECT_EQ(item(QStringLiteral("callingState"))->property("text").toString(), QStringLiteral("Соединение…"));
    EXPECT_EQ(item(QStringLiteral("callingName"))->property("text").toString(), QStringLiteral("Борис Орлов"));
    gate.release();
    WAIT_EQ(item(QStringLiteral("callingState"))->property("text").toString(), QStringLiteral("Вызов…"));
    EXPECT_FALSE(item(QStringLiteral("participantCount"))->isVisible()) << "no count in a one-to-one call";
    call.join(QStringLiteral("boris"));
    // No wait is needed: the join has already switched the view by the time it returns.
    EXPECT_FALSE(shown(QStringLiteral("callingView")));
    EXPECT_TRUE(shown(QStringLiteral("tile_cam:boris")));
}

TEST_F(CallScreenView, AFailedCallShowsOnlyTheErrorAndClosesThroughTheHost)
{
    call.remake([](rtcfake::FakeRoom &r) { r.connectFailure = QStringLiteral("socket closed"); });
    ASSERT_TRUE(show());
    wait(call.room->connect());
    ASSERT_TRUE(screen->failed());
    WAIT_TRUE(shown(QStringLiteral("callError")));
    EXPECT_FALSE(shown(QStringLiteral("callControls")));
    EXPECT_FALSE(shown(QStringLiteral("callMain")));
    // Compared with the room's own text, so the test holds for any wording of the failure.
    EXPECT_EQ(item(QStringLiteral("errorMessage"))->property("text").toString(), call.room->error());
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(QStringLiteral("errorClose"))));
    EXPECT_EQ(hangUps, 1);

    // without a reason the view says the call is unavailable
    QQmlComponent bare(view->engine());
    // The error view is created alone, with no message passed in, to reach its default text.
    bare.setData("import QtQuick\nimport Zelmor.Features.Calls\nErrorState { width: 400; height: 300 }", QUrl());
    std::unique_ptr<QObject> error(bare.create());
    ASSERT_TRUE(error) << bare.errorString().toStdString();
    EXPECT_EQ(
        findItem(qobject_cast<QQuickItem *>(error.get()), QStringLiteral("errorMessage"))->property("text").toString(),
        QStringLiteral("Звонок недоступен"));
}

TEST_F(CallScreenView, TheMicrophoneBannerOffersEnableOnlyWhileTheMicrophoneIsOff)
{
    call.connect();
    call.join(QStringLiteral("boris"));
    ASSERT_TRUE(show());
    EXPECT_FALSE(shown(QStringLiteral("mediaErrorBanner")));

    // a failure while the microphone stays live: only ✕, which clears the error in the room
    ASSERT_TRUE(screen->micOn());
    // A queued failure is used up by one attempt. The microphone is already on and stays on when
    // this call fails, so there is an error but nothing to enable.
    call.local().micFailures << QStringLiteral("NotReadableError: busy");
    wait(call.room->setMicrophoneEnabled(true));
    WAIT_TRUE(shown(QStringLiteral("mediaErrorBanner")));
    EXPECT_FALSE(shown(QStringLiteral("bannerEnable")));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(QStringLiteral("bannerDismiss"))));
    EXPECT_TRUE(call.room->mediaError().isEmpty());
    WAIT_TRUE(!shown(QStringLiteral("mediaErrorBanner")));

    // turning the microphone on fails: "Включить" tries again and the banner goes with the success
    wait(call.room->setMicrophoneEnabled(false));
    call.local().micFailures << QStringLiteral("NotReadableError: busy");
    wait(call.room->setMicrophoneEnabled(true));
    ASSERT_FALSE(screen->micOn());
    WAIT_TRUE(shown(QStringLiteral("bannerEnable")));
    // The queue is empty by now, so this attempt succeeds.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(QStringLiteral("bannerEnable"))));
    WAIT_TRUE(screen->micOn());
    WAIT_TRUE(!shown(QStringLiteral("mediaErrorBanner")));
}

TEST_F(CallScreenView, AMicrophoneThatFailsToStartReadsOffOnTheButtonTheTileAndTheBanner)
{
    // a caller's microphone waits for the callee, then finds no device when she comes
    call.publishMicImmediately = false;
    call.remake({});
    call.connect();
    ASSERT_TRUE(show(false));
    // It reads on before the other side joins, although it has yet to start; the failure below has
    // to correct that.
    ASSERT_TRUE(screen->micOn());
    call.local().micFailures << QStringLiteral("NotFoundError: Requested device not found");
    auto *boris = call.join(QStringLiteral("boris"), QStringLiteral("Борис"));
    // Gives boris a live microphone, so that his tile carries no mark and the mark on the own tile
    // can be told from one drawn on every tile.
    boris->addPublication(rtc::TrackKind::Audio, rtc::TrackSource::Microphone);
    call.notify();
    WAIT_TRUE(shown(QStringLiteral("mediaErrorBanner")));
    EXPECT_EQ(
        call.room->mediaError(), QStringLiteral("Микрофон не найден. Подключите его и нажмите «Включить микрофон»."));
    EXPECT_FALSE(screen->micOn());
    // The button reads the model and the tiles read the room, so both are checked to agree that
    // the microphone is off.
    EXPECT_FALSE(call.room->micEnabledOf(&call.local()));
    EXPECT_TRUE(shown(QStringLiteral("bannerEnable")));
    WAIT_TRUE(item(QStringLiteral("tile_cam:self")));
    // The search is for a visible mark, since one that exists but is hidden must not count.
    EXPECT_TRUE(findVisibleItem(item(QStringLiteral("tile_cam:self")), QStringLiteral("micOffMark")));
    EXPECT_FALSE(findVisibleItem(item(QStringLiteral("tile_cam:boris")), QStringLiteral("micOffMark")));

    // "Включить" tries again; with the device back the microphone is on and the banner goes
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item(QStringLiteral("bannerEnable"))));
    WAIT_TRUE(screen->micOn());
    WAIT_TRUE(!shown(QStringLiteral("mediaErrorBanner")));
    EXPECT_FALSE(findVisibleItem(item(QStringLiteral("tile_cam:self")), QStringLiteral("micOffMark")));
}

} // namespace
