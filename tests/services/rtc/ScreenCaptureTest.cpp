// Screens and windows to share: the X11 listing with its late thumbnails on an Xvfb of the test's own, the
// capture pipelines chosen for each kind of source, and the desktop portal's request and answer pieces.
#include "services/rtc/DesktopCapturer.h"
#include "services/rtc/ScreenCastPortal.h"
#include "support/SpinUntil.h"
#include "support/Wait.h"
#include "support/XvfbDisplay.h"

#ifdef TALVIK_RTC_REAL
#include "services/rtc/gst/GstMedia.h"
#endif

#include <QImage>

#include <gtest/gtest.h>

namespace {

using testsupport::XvfbDisplay;

// Checks which screens and windows a user is offered to share and how a chosen source becomes a
// capture description. Tests with the fixture run against an Xvfb server of their own with two
// screens; they open plain coloured windows, list sources through a capturer opened by display
// name, and gather its thumbnailChanged signals in a local list. A listing answers first and its
// pictures follow as signals, so the handler is connected before the listing is requested. The
// pipeline and portal tests need no display and compare returned values only.
class XcbCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT in SetUp keeps googletest from running the test body, so the
        // tests can use m_x without checking it.
        if (!XvfbDisplay::available())
            GTEST_SKIP() << "Xvfb is not installed";
        // The screens differ in size but share the 4:3 shape, which is why both thumbnails come
        // out equally large.
        ASSERT_TRUE(m_x.start({QStringLiteral("800x600x24"), QStringLiteral("640x480x24")}));
    }
    XvfbDisplay m_x;
};

TEST_F(XcbCaptureTest, ListsScreensAndNamedWindowsAndSendsTheirThumbnailsLater)
{
    // The id is kept because the listing must report this same window. Each window has its own
    // pure colour, so one pixel tells whose picture arrived.
    const xcb_window_t red = m_x.window(QStringLiteral("Заметки — черновик"), {40, 30, 400, 200}, 0xFF0000);
    m_x.window(QString(), {500, 400, 50, 50}, 0x00FF00); // no name: nothing a user could pick
    m_x.window(QStringLiteral("Второй экран"), {0, 0, 100, 100}, 0x0000FF, 1);
    auto capturer = rtc::createX11Capturer(m_x.name());
    QList<rtc::CaptureSource> thumbs;
    QObject::connect(capturer.get(), &rtc::DesktopCapturer::thumbnailChanged, capturer.get(),
        [&](const rtc::CaptureSource &s) { thumbs.append(s); });

    const auto screens = wait(capturer->listSources(rtc::CaptureKind::Screen, {320, 180}));
    ASSERT_TRUE(screens.ok()) << screens.message.toStdString();
    // ASSERT, not EXPECT: the at() calls below need both entries to exist.
    ASSERT_EQ(screens.value->size(), 2);
    EXPECT_EQ(screens.value->at(0).id, QStringLiteral("screen:0"));
    EXPECT_EQ(screens.value->at(1).id, QStringLiteral("screen:1"));
    EXPECT_EQ(screens.value->at(1).index, 1);
    // The listing does not wait for pixels.
    EXPECT_TRUE(screens.value->at(0).thumbnail.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return thumbs.size() == 2; }, 5000));
    QImage screen0 = QImage::fromData(thumbs[0].thumbnail, "PNG");
    EXPECT_EQ(thumbs[0].id, QStringLiteral("screen:0"));
    // The smaller ratio decides: 320/800 is 0.4 and 180/600 is 0.3, so 800×600 becomes 240×180. At
    // that scale the red window covers x 12 to 132 and y 9 to 69, and the point probed below is
    // (48, 36).
    EXPECT_EQ(screen0.size(), QSize(240, 180)); // 800×600 fitted into 320×180
    EXPECT_EQ(QImage::fromData(thumbs[1].thumbnail, "PNG").size(), QSize(240, 180));
    // The red window sits at (40, 30) of screen 0: a tenth of the way in, the thumbnail is red.
    EXPECT_EQ(screen0.pixelColor(int(screen0.width() * 0.2), int(screen0.height() * 0.2)), QColor(255, 0, 0));

    // Without this the two screen pictures would still be in the list, and the wait for two window
    // pictures could end at once on the wrong ones.
    thumbs.clear();
    const auto windows = wait(capturer->listSources(rtc::CaptureKind::Window, {320, 180}));
    ASSERT_TRUE(windows.ok()) << windows.message.toStdString();
    QStringList names;
    for (const rtc::CaptureSource &w : *windows.value) {
        names << w.name;
        EXPECT_EQ(w.kind, rtc::CaptureKind::Window);
    }
    // One listing covers the windows of both screens, and the nameless green one is left out. The
    // Cyrillic names and the dash must come through unchanged.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Заметки — черновик"), QStringLiteral("Второй экран")}));
    EXPECT_EQ(windows.value->at(0).id, QStringLiteral("window:%1").arg(red));
    ASSERT_TRUE(spinUntil([&] { return thumbs.size() == 2; }, 5000));
    const QImage window = QImage::fromData(thumbs[0].thumbnail, "PNG");
    // Here the width limits: 320/400 is 0.8 and 180/200 is 0.9, so 0.8 gives 320×160.
    EXPECT_EQ(window.size(), QSize(320, 160)); // 400×200 keeps its shape
    EXPECT_EQ(window.pixelColor(160, 80), QColor(255, 0, 0));
    EXPECT_EQ(QImage::fromData(thumbs[1].thumbnail, "PNG").pixelColor(10, 10), QColor(0, 0, 255));
}

TEST_F(XcbCaptureTest, AWindowPartlyOffTheScreenIsThumbnailedByItsVisiblePart)
{
    // On the 800×600 screen only x 700 to 800 and y 500 to 600 of this window can be seen.
    m_x.window(QStringLiteral("Наполовину"), {700, 500, 400, 400}, 0x00FF00);
    auto capturer = rtc::createX11Capturer(m_x.name());
    QList<rtc::CaptureSource> thumbs;
    QObject::connect(capturer.get(), &rtc::DesktopCapturer::thumbnailChanged, capturer.get(),
        [&](const rtc::CaptureSource &s) { thumbs.append(s); });
    const auto windows = wait(capturer->listSources(rtc::CaptureKind::Window, {320, 180}));
    ASSERT_TRUE(windows.ok());
    ASSERT_EQ(windows.value->size(), 1);
    ASSERT_TRUE(spinUntil([&] { return thumbs.size() == 1; }, 5000));
    const QImage image = QImage::fromData(thumbs[0].thumbnail, "PNG");
    // Small pictures are enlarged too: the ratios are 3.2 and 1.8, and 1.8 turns 100×100 into
    // 180×180.
    EXPECT_EQ(image.size(), QSize(180, 180)); // the visible 100×100
    EXPECT_EQ(image.pixelColor(90, 90), QColor(0, 255, 0));
}

TEST_F(XcbCaptureTest, ARefreshTakesTheThumbnailsAgainWithWhatTheScreenShowsNow)
{
    auto capturer = rtc::createX11Capturer(m_x.name());
    QList<rtc::CaptureSource> thumbs;
    QObject::connect(capturer.get(), &rtc::DesktopCapturer::thumbnailChanged, capturer.get(),
        [&](const rtc::CaptureSource &s) { thumbs.append(s); });
    const auto screens = wait(capturer->listSources(rtc::CaptureKind::Screen, {320, 180}));
    ASSERT_TRUE(screens.ok());
    ASSERT_TRUE(spinUntil([&] { return thumbs.size() == 2; }, 5000));
    // At the scale of 0.3 this is the screen point (400, 300), inside the window opened below,
    // which spans 300 to 500 by 200 to 400.
    const QPoint middle(120, 90);
    // The starting state has to differ from green, or the last colour check would pass on an old
    // picture.
    EXPECT_NE(QImage::fromData(thumbs[0].thumbnail, "PNG").pixelColor(middle), QColor(0, 255, 0));

    // A window opens over the middle of screen 0; only the first screen is refreshed.
    m_x.window(QStringLiteral("Новое"), {300, 200, 200, 200}, 0x00FF00);
    thumbs.clear();
    capturer->refreshThumbnails({screens.value->at(0)}, {320, 180});
    ASSERT_TRUE(spinUntil([&] { return thumbs.size() == 1; }, 5000));
    EXPECT_EQ(thumbs[0].id, QStringLiteral("screen:0"));
    EXPECT_EQ(QImage::fromData(thumbs[0].thumbnail, "PNG").pixelColor(middle), QColor(0, 255, 0));
    // Waits for something that must not happen: a picture of the second screen, which was not in
    // the refresh list. A passing run spends the whole wait here.
    EXPECT_FALSE(spinUntil([&] { return thumbs.size() > 1; }, 300));
}

// Tests run side by side, each with displays of its own: a second display is a server of its own, not the
// first one answering on a number both picked, and it stays when the first goes.
TEST(XvfbDisplayTest, TwoDisplaysAtOnceAreTwoServersAndOneOutlivesTheOther)
{
    if (!XvfbDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed";
    // Held by pointer so that it can be destroyed in mid-test while the second display lives on.
    auto first = std::make_unique<XvfbDisplay>();
    XvfbDisplay second;
    ASSERT_TRUE(first->start({QStringLiteral("320x240x24")}));
    ASSERT_TRUE(second.start({QStringLiteral("320x240x24")}));
    EXPECT_NE(first->name(), second.name());
    first->window(QStringLiteral("Первый"), {10, 10, 100, 100}, 0xFF0000);
    first.reset();
    second.window(QStringLiteral("Второй"), {10, 10, 100, 100}, 0x00FF00);
    // If both objects had shared one server, its end would have broken this connection.
    ASSERT_FALSE(xcb_connection_has_error(second.connection()));
    auto capturer = rtc::createX11Capturer(second.name());
    const auto windows = wait(capturer->listSources(rtc::CaptureKind::Window, {64, 64}));
    ASSERT_TRUE(windows.ok()) << windows.message.toStdString();
    QStringList names;
    for (const rtc::CaptureSource &w : *windows.value)
        names << w.name;
    // A window of the first display in this list would mean that both names led to the same
    // server.
    EXPECT_EQ(names, QStringList{QStringLiteral("Второй")});
}

TEST(XcbCaptureFailure, ADisplayThatCannotBeOpenedIsAFailureNotACrash)
{
    // The failure has to arrive through the awaited result, with the display's name in its
    // message.
    auto capturer = rtc::createX11Capturer(QStringLiteral(":4093"));
    const auto listed = wait(capturer->listSources(rtc::CaptureKind::Screen, {320, 180}));
    EXPECT_FALSE(listed.ok());
    EXPECT_TRUE(listed.message.contains(QStringLiteral(":4093")));
}

#ifdef TALVIK_RTC_REAL
TEST(ScreenCapturePipeline, EachSourceKindIsCapturedByItsOwnElementAtTheCaptureRate)
{
    struct Case
    {
        const char *id;
        const char *display;
        QString expected; // empty: refused
    };
    // The source's screen number replaces the one in the display name: screen:0 on ":5.1" gives
    // ":5.0". The refused rows are a screen without a display, a number that is not one, window 0,
    // a negative descriptor and an unknown kind.
    const Case cases[] = {
        {"screen:1", ":5", QStringLiteral("display-name=\":5.1\" ! video/x-raw,framerate=30/1")},
        {"screen:0", ":5.1", QStringLiteral("display-name=\":5.0\" ! video/x-raw,framerate=30/1")},
        {"screen:0", "host:7.0", QStringLiteral("display-name=\"host:7.0\"")},
        {"window:4194305", ":5", QStringLiteral("xid=4194305 ! video/x-raw,framerate=30/1")},
        {"portal:17:42", "",
            QStringLiteral("pipewiresrc fd=17 path=42 do-timestamp=true ! videorate drop-only=true max-rate=30")},
        {"screen:0", "", {}},
        {"screen:x", ":5", {}},
        {"window:0", ":5", {}},
        {"portal:-1:42", "", {}},
        {"camera:0", ":5", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " on " + c.display);
        const QString description
            = rtc::screenCaptureDescription(QString::fromLatin1(c.id), 30, QString::fromLatin1(c.display));
        // Refusals need their own branch, because every string contains the empty string and
        // contains() would accept any description.
        if (c.expected.isEmpty())
            EXPECT_TRUE(description.isEmpty()) << description.toStdString();
        else
            EXPECT_TRUE(description.contains(c.expected)) << description.toStdString();
    }
}
#endif

TEST(ScreenCastPortal, RequestsAndAnswers)
{
    using namespace rtc::portal;
    // The bus name loses its leading colon and its dot becomes an underscore, so ":1.42" turns
    // into "1_42" in the path.
    EXPECT_EQ(requestPath(QStringLiteral(":1.42"), QStringLiteral("t7")),
        QStringLiteral("/org/freedesktop/portal/desktop/request/1_42/t7"));
    EXPECT_EQ(answerOf(0), Answer::Granted);
    EXPECT_EQ(answerOf(1), Answer::Cancelled);
    EXPECT_EQ(answerOf(2), Answer::Failed);

    // The last argument is a bit mask of the cursor modes on offer. With 1, 2 and 4 available, the
    // request must carry 2 alone.
    const QVariantMap screens = selectSourcesOptions(rtc::CaptureKind::Screen, QStringLiteral("t1"), 1 | 2 | 4);
    EXPECT_EQ(screens.value(QStringLiteral("types")).toUInt(), 1u);
    EXPECT_EQ(screens.value(QStringLiteral("handle_token")).toString(), QStringLiteral("t1"));
    EXPECT_FALSE(screens.value(QStringLiteral("multiple")).toBool());
    EXPECT_EQ(screens.value(QStringLiteral("cursor_mode")).toUInt(), 2u);
    const QVariantMap windows = selectSourcesOptions(rtc::CaptureKind::Window, QStringLiteral("t2"), 1);
    EXPECT_EQ(windows.value(QStringLiteral("types")).toUInt(), 2u);
    // A portal without an embedded cursor is not asked for one.
    EXPECT_FALSE(windows.contains(QStringLiteral("cursor_mode")));

    // A capture id must survive the round trip with descriptor and node in the same order.
    const auto target = parseCaptureId(captureId(9, 77));
    ASSERT_TRUE(target);
    EXPECT_EQ(target->fd, 9);
    EXPECT_EQ(target->node, 77u);
    // Refused are a missing node, a descriptor that is not a number, a negative one, another kind
    // of source and a surplus part.
    for (const char *bad : {"portal:9", "portal:a:1", "portal:-3:1", "screen:0", "portal:1:2:3"})
        EXPECT_FALSE(parseCaptureId(QString::fromLatin1(bad))) << bad;
}

} // namespace
