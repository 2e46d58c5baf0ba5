// The call screen's figures on a real window (scripts/bench-call-grid.sh, Xvfb with software GL): a grid of six
// camera tiles, each fed 640×360 frames at 30 fps, drawn for a few seconds (frame intervals p50/p99 and the
// process's CPU), then the layout switched grid → focus → grid (time from the switch to the settled frame).
// Goals: p99 <= 16.7 ms, each switch <= 100 ms.
#include "CallRoomFixture.h"
#include "features/calls/CallPalette.h"
#include "features/calls/CallScreenModel.h"
#include "features/calls/CallVideoItem.h"
#include "widgets/SceneDefaults.h"

#include "support/FrameFigures.h"
#include "support/FrameLoop.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

// Builds a call with one local and five remote cameras, shows it in a real window and prints how
// smoothly it draws. A timer on the GUI thread feeds ready-made pictures to the tiles, while two
// window signals stamp the start of synchronisation and the swap of each frame into vectors
// guarded by a mutex. The steady grid is measured first, after a warm-up; the layout switches then
// reuse the same stamps with the feed still running. Each measurement clears the stamps before it
// starts.
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CallsPlugin)

namespace {

// CPU time of the whole process, summed over its threads, so over an interval it can exceed the
// wall time.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A test picture that moves from frame to frame, as the room delivers it.
QVideoFrame testFrame(int i)
{
    QImage image(640, 360, QImage::Format_RGBA8888);
    // Hue moves 12 degrees a picture, so 30 pictures make one full turn: picture 29 has hue 348
    // and picture 0 follows it without a jump in colour.
    image.fill(QColor::fromHsv((i * 12) % 360, 90, 120));
    QPainter p(&image);
    p.fillRect(QRect((i * 21) % 640, 0, 60, 360), Qt::white);
    p.setBrush(QColor::fromHsv((i * 12 + 180) % 360, 200, 220));
    p.drawEllipse(QPoint(320, 180), 80 + i % 20, 80 + i % 20);
    p.end();
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::Format_RGBA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    // Copied row by row because a mapped frame may pad its rows: the picture's own row is 640 * 4
    // = 2560 bytes, while bytesPerLine can be larger.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), size_t(image.width()) * 4);
    frame.unmap();
    return frame;
}

// The tiles' pictures, through the visual tree (a repeater's rows are not its QObject children).
void collectVideos(QQuickItem *item, std::vector<calls::CallVideoItem *> &out)
{
    // An item without a track, or one hidden itself or through a parent, is left out, so the count
    // reflects tiles that can really show video.
    if (auto *video = qobject_cast<calls::CallVideoItem *>(item); video && video->isVisible() && video->track())
        out.push_back(video);
    for (QQuickItem *child : item->childItems())
        collectVideos(child, out);
}

std::vector<QRectF> rectsOf(const std::vector<QQuickItem *> &items)
{
    std::vector<QRectF> out;
    // A hidden item yields an empty rectangle instead of being skipped. Positions in the result
    // therefore match the input, and a tile that appears or vanishes makes two snapshots differ.
    for (QQuickItem *i : items)
        out.push_back(i->isVisible() ? i->mapRectToScene(i->boundingRect()) : QRectF());
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);

    CallRoom call;
    call.connect();
    call.camera(call.local());
    const QStringList people = {QStringLiteral("boris"), QStringLiteral("vera"), QStringLiteral("gleb"),
        QStringLiteral("dina"), QStringLiteral("egor")};
    // Five remote cameras and the local one make the six tiles that the wait below requires.
    for (const QString &identity : people)
        call.camera(*call.join(identity, identity));

    util::ManualClock clock;
    calls::CallPalette palette;
    calls::CallChrome chrome;
    chrome.chatId = QStringLiteral("c1");
    chrome.chatName = QStringLiteral("Бенчмарк");
    chrome.group = true;
    calls::CallScreenModel screen(*call.room, chrome, clock, nullptr, &palette);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Zelmor.Features.Calls\nCallScreen {}", QUrl());
    if (!component.isReady()) {
        std::printf("FAILED: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    // The model and palette are given at creation, so the screen's bindings find them set when
    // they are first evaluated.
    auto *root = qobject_cast<QQuickItem *>(
        component.createWithInitialProperties({{QStringLiteral("screen"), QVariant::fromValue<QObject *>(&screen)},
            {QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&palette)}}));
    if (!root) {
        std::printf("FAILED: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setContent(QUrl(), &component, root);
    view.resize(1280, 800);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);

    std::vector<calls::CallVideoItem *> videos;
    (void)benchfig::waitFor(
        [&] {
            // Cleared on each poll, since the walk starts again from the root and would otherwise
            // add the same tiles twice.
            videos.clear();
            collectVideos(root, videos);
            return videos.size() >= 6;
        },
        5000);
    if (videos.size() < 6) {
        std::printf("FAILED: %zu video tiles\n", videos.size());
        return 1;
    }
    // Painted before the measurement, so the CPU figure covers delivering and drawing the pictures
    // but not making them.
    std::vector<QVideoFrame> frames;
    for (int i = 0; i < 30; ++i)
        frames.push_back(testFrame(i));

    // Each tile gets its own stream at 30 fps, a little out of step with the others as real peers are.
    int tick = 0;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        ++tick;
        // With an offset of 5 pictures per tile and 30 in the loop, the six tiles show different
        // pictures on any tick: at tick 1 they take 1, 6, 11, 16, 21 and 26.
        for (size_t i = 0; i < videos.size(); ++i)
            if (videos[i])
                videos[i]->sink()->setVideoFrame(frames[size_t(tick + int(i) * 5) % frames.size()]);
    });
    feed.start(33);

    // A frame's time is its synchronisation, rendering and swap, measured on the thread that renders it.
    QElapsedTimer elapsed;
    elapsed.start();
    std::mutex lock;
    std::vector<qint64> swaps;
    std::vector<double> frameMs;
    qint64 syncAt = -1;
    // A direct connection runs the handler on the thread that emits the signal, which may be a
    // render thread; queued, it would stamp the time of delivery instead. The lock is needed
    // because the main thread reads and clears the same data.
    QObject::connect(
        &view, &QQuickWindow::beforeSynchronizing, &view,
        [&] {
            std::lock_guard<std::mutex> hold(lock);
            syncAt = elapsed.nsecsElapsed();
        },
        Qt::DirectConnection);
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            std::lock_guard<std::mutex> hold(lock);
            const qint64 now = elapsed.nsecsElapsed();
            swaps.push_back(now);
            // Each synchronisation is paired with one swap at most. A swap with no stamp before it
            // still counts as a frame but adds no frame time.
            if (syncAt >= 0)
                frameMs.push_back(double(now - syncAt) / 1e6);
            syncAt = -1;
        },
        Qt::DirectConnection);
    const auto restart = [&] {
        std::lock_guard<std::mutex> hold(lock);
        swaps.clear();
        frameMs.clear();
    };
    benchfig::spinFor(500); // warm-up: first uploads and glyphs
    restart();
    const double cpu0 = cpuSeconds();
    const qint64 wall0 = elapsed.nsecsElapsed();
    benchfig::spinFor(5000);
    // CPU seconds per wall second: 2.5 s of CPU over a 5 s run gives 0.5, printed as 50% of one
    // core.
    const double cpu = (cpuSeconds() - cpu0) / (double(elapsed.nsecsElapsed() - wall0) / 1e9);
    {
        std::lock_guard<std::mutex> hold(lock);
        std::printf("grid of %zu video tiles, 640x360 at 30 fps each, 5 s\n", videos.size());
        std::printf("  frames %zu (%.1f per second)\n", swaps.size(), double(swaps.size()) / 5.0);
        std::printf("  frame time p50 %.2f ms, p99 %.2f ms (goal <= 16.7)\n", benchfig::percentile(frameMs, 0.5),
            benchfig::percentile(frameMs, 0.99));
        benchfig::goal("call grid of video tiles: frame time p99", benchfig::percentile(frameMs, 0.99), 16.7);
        std::printf("  CPU %.0f%% of one core\n", cpu * 100);
    }

    // Layout switches: from the call to the first frame after which the tiles stand still.
    const auto settle = [&](const std::function<void()> &change) {
        std::vector<QQuickItem *> tiles;
        // Only the remote tiles are watched, looked up again for each switch; a name that is not
        // found is left out.
        for (const QString &identity : people)
            if (QQuickItem *t = benchfig::named(root, QStringLiteral("tile_cam:") + identity))
                tiles.push_back(t);
        // Emptying the swaps just before watching lets a snapshot and a swap with the same index
        // be treated as the same frame.
        restart();
        std::vector<std::vector<QRectF>> seen;
        QMetaObject::Connection watch
            = QObject::connect(&view, &QQuickWindow::afterRendering, &view, [&] { seen.push_back(rectsOf(tiles)); });
        const qint64 start = elapsed.nsecsElapsed();
        change();
        // Bounds the observation: movement later than 600 ms after the change is not seen.
        benchfig::spinFor(600);
        QObject::disconnect(watch);
        size_t settled = seen.empty() ? 0 : seen.size() - 1;
        // Walks back from the last snapshot while the one before it is identical. For layouts A,
        // B, C, C, C the index goes from 4 to 2, the first frame with the final layout, and the
        // swap at index 2 ends the measurement. When nothing moved it reaches 0, the first frame.
        while (settled > 0 && seen[settled - 1] == seen.back())
            --settled;
        std::lock_guard<std::mutex> hold(lock);
        // Without a swap for that index, including when no frame was drawn at all, there is no
        // time to report and the result is -1.
        if (settled >= swaps.size())
            return -1.0;
        return double(swaps[settled] - start) / 1e6;
    };
    std::vector<double> toFocus, toGrid;
    for (int round = 0; round < 10; ++round) {
        // The same toggle is called twice: the first focuses the tile, the second returns to the
        // grid, so each round starts from the layout the previous one started from.
        toFocus.push_back(settle([&] { screen.toggleFocus(QStringLiteral("cam:boris")); }));
        toGrid.push_back(settle([&] { screen.toggleFocus(QStringLiteral("cam:boris")); }));
    }
    std::printf("layout switch to the settled frame (10 rounds)\n");
    std::printf("  grid -> focus p50 %.1f ms, max %.1f ms (goal <= 100)\n", benchfig::percentile(toFocus, 0.5),
        benchfig::percentile(toFocus, 1.0));
    std::printf("  focus -> grid p50 %.1f ms, max %.1f ms (goal <= 100)\n", benchfig::percentile(toGrid, 0.5),
        benchfig::percentile(toGrid, 1.0));
    benchfig::goal("call grid -> focus, worst", benchfig::percentile(toFocus, 1.0), 100);
    benchfig::goal("call focus -> grid, worst", benchfig::percentile(toGrid, 1.0), 100);
    feed.stop();
    return 0;
}
