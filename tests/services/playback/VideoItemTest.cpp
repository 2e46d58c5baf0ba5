// Runs under Xvfb (OpenGL through Mesa): a round video's frames reach the Qt Quick item.
#include "services/playback/MpvVideoOutput.h"
#include "services/playback/PlaybackService.h"
#include "services/playback/quick/MpvVideoItem.h"

#include "support/Wait.h"

#include <QProcess>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace services;

TEST(VideoItem, DrawsTheFramesOfARoundVideo)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickView view;
    view.resize(64, 64);
    auto *item = new MpvVideoItem(view.contentItem());
    item->setSize(QSizeF(64, 64));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

    PlaybackService::Options options;
    options.playerOptions = {{"ao", "null"}, {"keep-open", "yes"}};
    PlaybackService service(options);
    model::Message message;
    message.id = QStringLiteral("c");
    model::CircleVideo circle;
    circle.path = QStringLiteral(TALVIK_TEST_DATA_DIR "/red.mp4");
    message.circle = circle;
    // The view binds the item to the output as soon as the service announces it, before the file opens.
    QObject::connect(&service, &PlaybackService::changed, item, [&] { item->setOutput(service.videoController()); });
    wait(service.playCircle(QStringLiteral("chat"), message, QString()));
    ASSERT_NE(service.videoController(), nullptr);
    EXPECT_TRUE(service.videoController()->attached());

    const bool red = QTest::qWaitFor(
        [&] {
            const QColor c = view.grabWindow().pixelColor(32, 32);
            return c.red() > 200 && c.green() < 60 && c.blue() < 60;
        },
        10000);
    EXPECT_TRUE(red);
    item->setOutput(nullptr);
    service.stop();
}

// A clip whose top half is red and bottom half blue is drawn with red at the top: the frames reach the item the
// right way up (every video of the window, the tile, the viewer and the floating window, draws through it).
TEST(VideoItem, DrawsTheFrameTheRightWayUp)
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("top-red.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=64x32:rate=25", "-f", "lavfi", "-i",
            "color=blue:size=64x32:rate=25", "-filter_complex", "[0][1]vstack", "-t", "2", "-pix_fmt", "yuv420p",
            clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();

    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickView view;
    view.resize(64, 64);
    auto *item = new MpvVideoItem(view.contentItem());
    item->setSize(QSizeF(64, 64));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    PlaybackService::Options options;
    options.playerOptions = {{"ao", "null"}, {"keep-open", "yes"}};
    PlaybackService service(options);
    model::Message message;
    message.id = QStringLiteral("v");
    model::CircleVideo circle;
    circle.path = clip;
    message.circle = circle;
    QObject::connect(&service, &PlaybackService::changed, item, [&] { item->setOutput(service.videoController()); });
    wait(service.playCircle(QStringLiteral("chat"), message, QString()));
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    auto blue = [](QColor c) { return c.blue() > 200 && c.green() < 60 && c.red() < 60; };
    QColor top, bottom;
    const bool drawn = QTest::qWaitFor(
        [&] {
            const QImage frame = view.grabWindow();
            top = frame.pixelColor(32, 8);
            bottom = frame.pixelColor(32, 56);
            return (red(top) || blue(top)) && (red(bottom) || blue(bottom));
        },
        10000);
    ASSERT_TRUE(drawn) << "no frame: " << top.name().toStdString() << " " << bottom.name().toStdString();
    EXPECT_TRUE(red(top)) << "top " << top.name().toStdString();
    EXPECT_TRUE(blue(bottom)) << "bottom " << bottom.name().toStdString();
    item->setOutput(nullptr);
    service.stop();
}

TEST(VideoItem, HandsTheVideoToAnotherItem)
{
    QQuickView first, second;
    MpvVideoItem *items[2];
    QQuickView *views[2] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
        views[i]->resize(64, 64);
        items[i] = new MpvVideoItem(views[i]->contentItem());
        items[i]->setSize(QSizeF(64, 64));
        views[i]->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(views[i]));
    }
    PlaybackService::Options options;
    options.playerOptions = {{"ao", "null"}, {"keep-open", "yes"}};
    PlaybackService service(options);
    model::Message message;
    model::CircleVideo circle;
    circle.path = QStringLiteral(TALVIK_TEST_DATA_DIR "/red.mp4");
    message.circle = circle;
    QObject::connect(
        &service, &PlaybackService::changed, items[0], [&] { items[0]->setOutput(service.videoController()); });
    wait(service.playCircle(QStringLiteral("chat"), message, QString()));
    auto isRed = [](QQuickView &view) {
        const QColor c = view.grabWindow().pixelColor(32, 32);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return isRed(first); }, 10000));
    QObject::disconnect(&service, nullptr, items[0], nullptr);
    items[0]->setOutput(nullptr); // the bubble scrolls away
    EXPECT_TRUE(QTest::qWaitFor([&] { return !service.videoController()->attached(); }, 5000));
    items[1]->setOutput(service.videoController()); // the floating window takes over
    EXPECT_TRUE(QTest::qWaitFor([&] { return isRed(second); }, 10000));
    items[1]->setOutput(nullptr);
    service.stop();
}
