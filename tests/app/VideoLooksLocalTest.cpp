// A video whose top half is red and bottom half blue, in a real window on an X display (a second app process on
// an Xvfb of the test's own), drawn with OpenGL and, as on a machine without a GPU, with the software scene graph:
// its inline tile, the viewer opened by a click on the tile and the picture-in-picture window all draw it with
// red at the top.
#include "AppPeer.h"
#include "LocalAppHarness.h"

#include "features/viewer/VideoPlayer.h"
#include "state/AppState.h"
#include "state/composer/MediaSendState.h"
#include "state/stores/HistoryState.h"
#include "support/QmlHarness.h"
#include "support/XvfbDisplay.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <string>

using namespace apptest;

namespace {

constexpr auto kPeerFilter = "VideoLooksPeer.DISABLED_Serve";

state::MessagePtr newest(LocalApp &app, const QString &chatId)
{
    const auto *list = app.appState().history()->list(chatId);
    return list && !list->empty() ? list->back() : nullptr;
}

// "top bottom": the colours drawn at 30 % and 70 % of the item's height on its vertical middle line, once both
// are strongly red or blue (a frame is up), else "none".
std::string sample(QQuickWindow *window, QQuickItem *item)
{
    std::string answer = "none";
    (void)QTest::qWaitFor(
        [&] {
            const QImage shot = window->grabWindow();
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            const qreal r = shot.devicePixelRatio();
            const auto name = [&](qreal fy) -> std::string {
                const QColor c
                    = shot.pixelColor(QPointF(box.center().x() * r, (box.top() + box.height() * fy) * r).toPoint());
                if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                    return "red";
                if (c.blue() > 180 && c.green() < 80 && c.red() < 80)
                    return "blue";
                return "";
            };
            const std::string top = name(0.3);
            const std::string bottom = name(0.7);
            if (top.empty() || bottom.empty())
                return false;
            answer = top + " " + bottom;
            return true;
        },
        20000);
    return answer;
}

// The sender's window. Commands, one answer line each:
//   send <path>   sends the file and waits until it is stored          -> sent | failed
//   api           the scene graph the window draws with                 -> opengl | software | other
//   tile          the inline tile's colours                             -> <top> <bottom> | none
//   viewer        clicks the tile; the viewer's video page's colours    -> <top> <bottom> | none
//   pip           the picture-in-picture button; that window's colours  -> <top> <bottom> | none
void servePeer()
{
    viewer::VideoPlayer::setTestOptions({{"ao", "null"}});
    const std::unique_ptr<LocalApp> peer = peerAppInChat(kAnnaBorisChat);
    if (!peer)
        return;
    LocalApp &app = *peer;
    servePeerVerbs([&](const QString &verb, const QString &arg) {
        if (verb == QLatin1String("send")) {
            app.appState().media()->uploads()->addLocalFiles({arg});
            app.click(app.find(QStringLiteral("previewSend")));
            const bool stored = QTest::qWaitFor(
                [&] {
                    const auto m = newest(app, kAnnaBorisChat);
                    return m && m->id && !m->id->isEmpty() && m->uploadStatus() == QLatin1String("done");
                },
                60000);
            peerSay(stored ? "sent" : "failed");
        } else if (verb == QLatin1String("api")) {
            peerSay(peerSceneGraph(app.window()));
        } else if (verb == QLatin1String("tile")) {
            QQuickItem *video = app.find(QStringLiteral("inlineVideo"), 20000);
            peerSay(video ? sample(app.window(), video) : "none");
        } else if (verb == QLatin1String("viewer")) {
            app.window()->requestActivate();
            (void)QTest::qWaitForWindowActive(app.window());
            QQuickItem *tile = app.find(QStringLiteral("albumTile0"));
            if (!tile) {
                peerSay("none");
                return;
            }
            app.click(tile);
            QQuickItem *page = app.find(QStringLiteral("viewerVideo"), 20000);
            // Its frames, not the poster shown until the first one.
            viewer::VideoPlayer *player = page ? page->parentItem()->findChild<viewer::VideoPlayer *>() : nullptr;
            if (!player || !QTest::qWaitFor([&] { return player->playing() && player->positionMs() > 1000; }, 20000)) {
                peerSay("none");
                return;
            }
            peerSay(sample(app.window(), page));
        } else if (verb == QLatin1String("pip")) {
            QQuickItem *button = app.find(QStringLiteral("pipButton"));
            if (!button) {
                peerSay("none");
                return;
            }
            app.click(button);
            QQuickView *pip = nullptr;
            (void)QTest::qWaitFor(
                [&] {
                    for (QWindow *window : QGuiApplication::topLevelWindows()) {
                        auto *view = qobject_cast<QQuickView *>(window);
                        if (view && view != app.window() && view->isVisible() && view->rootObject()
                            && view->rootObject()->findChild<viewer::VideoPlayer *>())
                            pip = view;
                    }
                    return pip != nullptr;
                },
                20000);
            peerSay(pip ? sample(pip, pip->contentItem()) : "none");
        } else {
            peerSay("failed unknown");
        }
    });
}

} // namespace

TEST(VideoLooksPeer, DISABLED_Serve)
{
    servePeer();
}

namespace {

// The inline tile, the viewer and the picture-in-picture window of a peer whose window draws with `sceneGraph`.
void looksRightWith(const QString &sceneGraph)
{
    if (!testsupport::XvfbDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir files;
    const QString clip = files.filePath(QStringLiteral("top-red.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=320x120:rate=25", "-f", "lavfi", "-i",
            "color=blue:size=320x120:rate=25", "-filter_complex", "[0][1]vstack", "-t", "8", "-c:v", "libx264",
            "-pix_fmt", "yuv420p", clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();

    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.start({QStringLiteral("1280x800x24")}));
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    Peer anna;
    anna.env.insert(QStringLiteral("DISPLAY"), display.name());
    anna.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (sceneGraph == QLatin1String("software")) {
        anna.env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    } else {
        // This process's scene settings named the software renderer for itself on a machine without a GPU.
        anna.env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        anna.env.insert(QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl"));
    }
    ASSERT_TRUE(anna.start(service, kAnna, kPeerFilter));
    const QString api = anna.ask(QStringLiteral("api"), 10000);
    if (sceneGraph == QLatin1String("opengl") && api != sceneGraph)
        GTEST_SKIP() << "the display gives no OpenGL";
    ASSERT_EQ(api, sceneGraph);
    ASSERT_EQ(anna.ask(QStringLiteral("send ") + clip, 90000), QStringLiteral("sent"));

    EXPECT_EQ(anna.ask(QStringLiteral("tile"), 60000), QStringLiteral("red blue")) << "the inline tile";
    EXPECT_EQ(anna.ask(QStringLiteral("viewer"), 60000), QStringLiteral("red blue")) << "the viewer";
    EXPECT_EQ(anna.ask(QStringLiteral("pip"), 60000), QStringLiteral("red blue")) << "the picture-in-picture window";
}

} // namespace

TEST(VideoLooksLocal, AVideoWithARedTopIsDrawnRedAtTheTopInItsTileTheViewerAndThePictureInPicture)
{
    looksRightWith(QStringLiteral("opengl"));
}

TEST(VideoLooksLocal, AVideoWithARedTopIsDrawnRedAtTheTopUnderTheSoftwareSceneGraphToo)
{
    looksRightWith(QStringLiteral("software"));
}
