// A round video's frames reach the Qt Quick item through the real libmpv, on both scene graphs the app draws
// with: OpenGL (under Xvfb, through Mesa) and the software one (QT_QUICK_BACKEND=software, as on a machine
// without a GPU). The same cases run in one registration per backend.
#include "services/playback/MpvVideoOutput.h"
#include "services/playback/PlaybackService.h"
#include "services/playback/quick/MpvVideoItem.h"

#include "support/Wait.h"

#include <QProcess>
#include <QQuickFramebufferObject>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace services;

namespace {

bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

bool isBlue(QColor c)
{
    return c.blue() > 200 && c.green() < 60 && c.red() < 60;
}

bool isBlack(QColor c)
{
    return c.red() < 40 && c.green() < 40 && c.blue() < 40;
}

// The scene graph this run asks for: the software one when the registration says so, else OpenGL.
QSGRendererInterface::GraphicsApi wantedApi()
{
    return qEnvironmentVariable("QT_QUICK_BACKEND") == QLatin1String("software") ? QSGRendererInterface::Software
                                                                                 : QSGRendererInterface::OpenGL;
}

// A window with one video item and a player whose video output the item takes as soon as it is announced.
class VideoItem : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (wantedApi() == QSGRendererInterface::OpenGL)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }

    MpvVideoItem *show(QQuickView &view, QSize windowSize, QSizeF itemSize)
    {
        view.resize(windowSize);
        auto *item = new MpvVideoItem(view.contentItem());
        item->setSize(itemSize);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // A run that falls back to another scene graph would test the wrong drawing.
        EXPECT_EQ(view.rendererInterface()->graphicsApi(), wantedApi());
        // Under OpenGL the frames go through a framebuffer object, never through the CPU's image.
        const bool framebuffer = !item->findChildren<QQuickFramebufferObject *>().isEmpty();
        EXPECT_EQ(framebuffer, wantedApi() == QSGRendererInterface::OpenGL);
        return item;
    }

    void play(MpvVideoItem *item, const QString &path)
    {
        PlaybackService::Options options;
        options.playerOptions = {{"ao", "null"}, {"keep-open", "yes"}};
        m_service = std::make_unique<PlaybackService>(options);
        model::Message message;
        message.id = QStringLiteral("c");
        model::CircleVideo circle;
        circle.path = path;
        message.circle = circle;
        // The view binds the item to the output as soon as the service announces it, before the file opens.
        QObject::connect(m_service.get(), &PlaybackService::changed, item,
            [this, item] { item->setOutput(m_service->videoController()); });
        wait(m_service->playCircle(QStringLiteral("chat"), message, QString()));
    }

    void TearDown() override
    {
        if (m_service)
            m_service->stop();
    }

    static QString topRedClip(const QTemporaryDir &dir)
    {
        const QString clip = dir.filePath(QStringLiteral("top-red.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", "color=red:size=64x32:rate=25", "-f", "lavfi", "-i",
                "color=blue:size=64x32:rate=25", "-filter_complex", "[0][1]vstack", "-t", "2", "-pix_fmt", "yuv420p",
                clip});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000));
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return clip;
    }

    std::unique_ptr<PlaybackService> m_service;
};

} // namespace

TEST_F(VideoItem, DrawsTheFramesOfARoundVideo)
{
    QQuickView view;
    MpvVideoItem *item = show(view, QSize(64, 64), QSizeF(64, 64));
    play(item, QStringLiteral(TALVIK_TEST_DATA_DIR "/red.mp4"));
    ASSERT_NE(m_service->videoController(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_service->videoController()->attached(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return isRed(view.grabWindow().pixelColor(32, 32)); }, 10000));
    item->setOutput(nullptr);
}

// A clip whose top half is red and bottom half blue is drawn with red at the top: the frames reach the item the
// right way up (every video of the window, the tile, the viewer and the floating window, draws through it).
TEST_F(VideoItem, DrawsTheFrameTheRightWayUp)
{
    QTemporaryDir dir;
    const QString clip = topRedClip(dir);
    QQuickView view;
    MpvVideoItem *item = show(view, QSize(64, 64), QSizeF(64, 64));
    play(item, clip);
    QColor top, bottom;
    const bool drawn = QTest::qWaitFor(
        [&] {
            const QImage frame = view.grabWindow();
            top = frame.pixelColor(32, 8);
            bottom = frame.pixelColor(32, 56);
            return (isRed(top) || isBlue(top)) && (isRed(bottom) || isBlue(bottom));
        },
        10000);
    ASSERT_TRUE(drawn) << "no frame: " << top.name().toStdString() << " " << bottom.name().toStdString();
    EXPECT_TRUE(isRed(top)) << "top " << top.name().toStdString();
    EXPECT_TRUE(isBlue(bottom)) << "bottom " << bottom.name().toStdString();
    item->setOutput(nullptr);
}

// A square clip in a wide item keeps its shape: red in the middle, black bars at the sides. A larger item than
// the clip draws it scaled up, the whole item covered; the picture follows the item when it grows while playing.
TEST_F(VideoItem, KeepsTheVideosShapeAtAnyItemSize)
{
    QQuickView view;
    MpvVideoItem *item = show(view, QSize(256, 128), QSizeF(128, 64));
    play(item, QStringLiteral(TALVIK_TEST_DATA_DIR "/red.mp4"));
    const auto shape = [&](int width, int height) {
        const QImage frame = view.grabWindow();
        const qreal r = frame.devicePixelRatio();
        const auto at = [&](qreal x, qreal y) { return frame.pixelColor(QPointF(x * r, y * r).toPoint()); };
        const int bar = (width - height) / 2;
        return isRed(at(width / 2.0, height / 2.0)) && isRed(at(bar + 4, 4)) && isRed(at(width - bar - 4, height - 4))
            && isBlack(at(bar / 2.0, height / 2.0)) && isBlack(at(width - bar / 2.0, height / 2.0));
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return shape(128, 64); }, 10000)) << "128x64";
    item->setSize(QSizeF(256, 128)); // four times the clip's height
    EXPECT_TRUE(QTest::qWaitFor([&] { return shape(256, 128); }, 10000)) << "256x128";
    item->setOutput(nullptr);
}

// The software scene graph draws no layer effects, so a round note's item cuts its picture's corners itself: the
// corner shows the window behind, the middle and the edges' midpoints the video.
TEST_F(VideoItem, CutsTheCornersItIsGivenUnderTheSoftwareSceneGraph)
{
    if (wantedApi() != QSGRendererInterface::Software)
        GTEST_SKIP() << "under OpenGL a layer clips the picture";
    QQuickView view;
    view.setColor(Qt::white);
    MpvVideoItem *item = show(view, QSize(64, 64), QSizeF(64, 64));
    item->setSoftwareRadius(32);
    play(item, QStringLiteral(TALVIK_TEST_DATA_DIR "/red.mp4"));
    const auto round = [&] {
        const QImage frame = view.grabWindow();
        const QColor corner = frame.pixelColor(2, 2);
        return isRed(frame.pixelColor(32, 32)) && isRed(frame.pixelColor(32, 2)) && isRed(frame.pixelColor(2, 32))
            && corner.red() > 240 && corner.green() > 240 && corner.blue() > 240;
    };
    EXPECT_TRUE(QTest::qWaitFor(round, 10000));
    item->setOutput(nullptr);
}

// An item without a size yet (a delegate before its layout) has nothing to draw into and leaves the output free;
// once sized it takes the output up.
TEST_F(VideoItem, AnItemWithoutASizeTakesTheOutputOnlyOnceSized)
{
    QQuickView view;
    MpvVideoItem *item = show(view, QSize(64, 64), QSizeF(0, 0));
    play(item, QStringLiteral(TALVIK_TEST_DATA_DIR "/red.mp4"));
    ASSERT_NE(m_service->videoController(), nullptr);
    QTest::qWait(300);
    EXPECT_FALSE(m_service->videoController()->attached());
    item->setSize(QSizeF(64, 64));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_service->videoController()->attached(); }, 5000));
    item->setOutput(nullptr);
}

// The bubble scrolls away, the floating window takes over; an item taken out of its window lets go as well.
TEST_F(VideoItem, HandsTheVideoToAnotherItem)
{
    QQuickView first, second;
    MpvVideoItem *items[2] = {show(first, QSize(64, 64), QSizeF(64, 64)), show(second, QSize(64, 64), QSizeF(64, 64))};
    play(items[0], QStringLiteral(TALVIK_TEST_DATA_DIR "/red.mp4"));
    MpvVideoOutput *output = m_service->videoController();
    ASSERT_NE(output, nullptr);
    const auto red = [](QQuickView &view) { return isRed(view.grabWindow().pixelColor(32, 32)); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return red(first); }, 10000));
    QObject::disconnect(m_service.get(), nullptr, items[0], nullptr);
    items[0]->setOutput(nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !output->attached(); }, 5000));
    items[1]->setOutput(output);
    EXPECT_TRUE(QTest::qWaitFor([&] { return red(second); }, 10000));

    items[1]->setParentItem(nullptr); // out of the window, the output still set
    EXPECT_TRUE(QTest::qWaitFor([&] { return !output->attached(); }, 5000));
    items[1]->setParentItem(second.contentItem());
    EXPECT_TRUE(QTest::qWaitFor([&] { return red(second); }, 10000));
    items[1]->setOutput(nullptr);
}
