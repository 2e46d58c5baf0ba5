// The media viewer's figures on a real window (scripts/bench-viewer.sh, Xvfb with software GL): opening on a
// 12 MP photo from a tile (time to the first frame, to the first frame with a picture and to the frame with the
// screen-size picture), paging through 200 photos with the arrow key (frame intervals p50/p99, pages that came up
// without a picture, resident memory before and after), and a 1080p video page if a file is given (CPU time and
// mpv's dropped frames over 10 s). Goals: open <= 100 ms, p99 <= 16.7 ms, memory <= +150 MiB.
#include "features/viewer/VideoPlayer.h"
#include "features/viewer/ViewerController.h"
#include "state/AppState.h"
#include "state/media/ViewerState.h"
#include "widgets/SceneDefaults.h"
#include "widgets/ViewEnv.h"

#include "support/ConversationScene.h"
#include "support/FrameFigures.h"
#include "support/FrameLoop.h"

#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <vector>

Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ViewerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

double rssMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

QString photo(const QString &folder, int i, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromHsv((i * 37) % 360, 120, 220));
    p.setBrush(QColor::fromHsv((i * 37 + 180) % 360, 160, 140));
    p.drawEllipse(image.rect().adjusted(size.width() / 5, size.height() / 5, -size.width() / 5, -size.height() / 5));
    p.end();
    const QString path = QStringLiteral("%1/p%2.jpg").arg(folder).arg(i);
    image.save(path, "JPG", 85);
    return path;
}

state::MessagePtr message(int i, const QString &path, QSize size, const QString &kind = QStringLiteral("photo"))
{
    auto m = std::make_shared<model::Message>();
    m->id = QStringLiteral("m%1").arg(i);
    m->seq = i + 1;
    m->time = QStringLiteral("12:00");
    m->date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    model::MediaFile f;
    f.kind = kind;
    f.isImage = kind == QLatin1String("photo");
    f.name = QStringLiteral("p%1.jpg").arg(i);
    f.path = path;
    f.w = size.width();
    f.h = size.height();
    m->media = {f};
    return m;
}

// Every item of a view's visual tree with the name: the pager's pages come from a Repeater, whose delegates are
// not QObject children of the view.
void named(QQuickItem *root, const QString &name, QList<QQuickItem *> &out)
{
    if (!root)
        return;
    if (root->objectName() == name)
        out.push_back(root);
    for (QQuickItem *child : root->childItems())
        named(child, name, out);
}

// Whether the item and its ancestors are shown (visible and not fully transparent).
bool onScreen(const QQuickItem *item)
{
    for (; item; item = item->parentItem())
        if (!item->isVisible() || item->opacity() <= 0)
            return false;
    return true;
}

// A picture of one of the names is decoded and on screen (or only decoded, with `shown` false).
bool showing(QQuickItem *root, const QStringList &names, bool shown = true)
{
    for (const QString &name : names) {
        QList<QQuickItem *> items;
        named(root, name, items);
        for (QQuickItem *p : items)
            if (p->property("status").toInt() == 1 && (!shown || onScreen(p)))
                return true;
    }
    return false;
}

} // namespace

using benchfig::percentile;

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // libmpv refuses to start under another numeric locale
    viewer::VideoPlayer::setTestOptions({{"ao", "null"}}); // no sound device under Xvfb
    const QString video = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir scratch;

    std::printf("making photos...\n");
    const QSize big(4000, 3000);
    state::MessageList list;
    list.push_back(message(0, photo(scratch.path(), 0, big), big));
    const QSize page(1600, 1200);
    for (int i = 1; i < 200; ++i)
        list.push_back(message(i, photo(scratch.path(), i, page), page));

    state::AppState::Ports ports;
    state::AppState app(ports);
    model::Chat chat;
    chat.id = QStringLiteral("c");
    chat.name = QStringLiteral("Bench");
    app.chatList()->setChats({chat});
    app.nav()->openChat(chat.id, false);
    app.history()->setList(chat.id, list);

    QQuickView view;
    QQmlEngine *engine = view.engine();
    engine->addImportPath(QStringLiteral("qrc:/"));
    view.resize(1280, 800);
    view.setColor(Qt::black);
    // The chat the tile is in, its pictures shown, as the user sees it before tapping one.
    common::AppEnv::of(engine)->setAppState(&app);
    const auto conversation = benchfig::conversation(*engine, view.contentItem());
    const auto warmup = benchfig::glyphWarmup(*engine, view.contentItem());
    view.show();
    view.requestActivate();
    if (!QTest::qWaitForWindowExposed(&view) || !QTest::qWaitForWindowActive(&view))
        std::printf("warning: the window is not active, keys may not reach the viewer\n");
    benchfig::spinFor(2000);
    const double rssChat = rssMiB();

    // Opening on the 12 MP photo from a tile. The app compiles the viewer's type with its window, so the type is
    // ready before the clock starts; its instance is made on the clock.
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Viewer/qml/MediaViewer.qml")));
    QElapsedTimer clock;
    std::vector<qint64> swaps;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swaps.push_back(clock.nsecsElapsed()); });
    // What each frame shows is settled when it is synchronised (the GUI thread waits meanwhile): the opening's
    // frames are looked at there and timed at their swap, both on the render thread.
    QQuickItem *item = nullptr;
    viewer::ViewerController *controller = nullptr;
    const QStringList anyPicture = {QStringLiteral("viewerPreview"), QStringLiteral("viewerPhoto")};
    struct Seen
    {
        bool picture = false; // the tile's picture flying in, or the page's preview or picture
        bool screenSize = false; // the page's own screen-size picture
        bool screenSizeDecoded = false; // that picture decoded, shown or still under the flying tile picture
    };
    Seen synced;
    std::vector<std::pair<qint64, Seen>> frames;
    QMutex framesLock;
    std::atomic<bool> watching = true;
    const auto look = QObject::connect(
        &view, &QQuickWindow::afterSynchronizing, &view,
        [&] {
            if (!watching || !item)
                return;
            // The page's picture on screen, or carried by the flying picture before it lands.
            const QObject *hero = item->findChild<QObject *>(QStringLiteral("viewerHero"));
            synced.screenSize = showing(item, {QStringLiteral("viewerPhoto")})
                || (controller && controller->heroActive() && hero && hero->property("sharp").toBool());
            synced.screenSizeDecoded = showing(item, {QStringLiteral("viewerPhoto")}, false);
            synced.picture = synced.screenSize || (controller && controller->heroActive()) || showing(item, anyPicture);
        },
        Qt::DirectConnection);
    const auto stamp = QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            const QMutexLocker hold(&framesLock);
            if (watching)
                frames.emplace_back(clock.nsecsElapsed(), synced);
        },
        Qt::DirectConnection);
    clock.start();
    app.viewer()->openMediaViewer(list[0], 0, QRectF(200, 500, 160, 120));
    std::unique_ptr<QObject> root(component.createWithInitialProperties({{"app", QVariant::fromValue(&app)}}));
    item = qobject_cast<QQuickItem *>(root.get());
    if (!item) {
        std::printf("FAILED: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    controller = item->findChild<viewer::ViewerController *>();
    item->setParentItem(view.contentItem());
    item->setSize(QSizeF(view.size()));
    const double createdMs = double(clock.nsecsElapsed()) / 1e6;
    const auto firstShowing = [&](bool Seen::*what) -> double {
        for (const auto &[at, seen] : frames)
            if (seen.*what)
                return double(at) / 1e6;
        return -1;
    };
    (void)benchfig::waitFor(
        [&] {
            const QMutexLocker hold(&framesLock);
            return !frames.empty() && frames.back().second.screenSize;
        },
        10000);
    {
        const QMutexLocker hold(&framesLock);
        watching = false;
    }
    QObject::disconnect(look);
    QObject::disconnect(stamp);
    const double firstFrameMs = frames.empty() ? -1 : double(frames.front().first) / 1e6;
    // The flying picture takes the page's picture once it is decoded, so its decode bounds the figure from below.
    std::printf("open 12 MP: viewer made %.1f ms, first frame %.1f ms, first picture %.1f ms (goal <= 100 ms); "
                "screen-size picture decoded %.1f ms, shown %.1f ms\n",
        createdMs, firstFrameMs, firstShowing(&Seen::picture), firstShowing(&Seen::screenSizeDecoded),
        firstShowing(&Seen::screenSize));
    benchfig::goal("viewer: 12 MP photo's first picture", benchfig::known(firstShowing(&Seen::picture)), 100);
    benchfig::spinFor(1000);

    // Paging through 200 photos, one arrow key per frame.
    swaps.clear();
    clock.restart();
    int blank = 0;
    int thumbOnly = 0;
    for (int i = 0; i < 200; ++i) {
        const size_t before = swaps.size();
        QTest::keyClick(&view, Qt::Key_Right);
        (void)benchfig::waitFor([&] { return swaps.size() > before; }, 1000);
        if (!showing(item, anyPicture)) {
            if (showing(item, {QStringLiteral("viewerThumb")}))
                ++thumbOnly;
            else
                ++blank;
        }
    }
    benchfig::spinFor(500);
    std::vector<double> intervals;
    for (size_t i = 1; i < swaps.size(); ++i)
        intervals.push_back(double(swaps[i] - swaps[i - 1]) / 1e6);
    const double rssAfter = rssMiB();
    std::printf("paging 200: %zu frames, p50 %.2f ms, p99 %.2f ms (goal <= 16.7), on item %d, pages that came up "
                "with the thumbnail only %d, with nothing %d\n",
        intervals.size(), percentile(intervals, 0.5), percentile(intervals, 0.99),
        controller ? controller->current() : -1, thumbOnly, blank);
    benchfig::goal("viewer: paging frame p99", percentile(intervals, 0.99), 16.7);
    std::printf("memory: chat %.0f MiB, after paging %.0f MiB, +%.0f MiB (goal <= +150)\n", rssChat, rssAfter,
        rssAfter - rssChat);
    benchfig::goal("viewer: memory after paging 200", rssAfter - rssChat, 150, "MiB");

    if (!video.isEmpty()) {
        root.reset();
        app.viewer()->closeMediaViewer();
        state::MessageList clip{message(0, video, QSize(1920, 1080), QStringLiteral("video"))};
        app.history()->setList(chat.id, clip);
        app.viewer()->openMediaViewer(clip[0], 0);
        root.reset(component.createWithInitialProperties({{"app", QVariant::fromValue(&app)}}));
        item = qobject_cast<QQuickItem *>(root.get());
        item->setParentItem(view.contentItem());
        item->setSize(QSizeF(view.size()));
        QList<QQuickItem *> frames;
        (void)benchfig::waitFor(
            [&] {
                frames.clear();
                named(item, QStringLiteral("viewerVideo"), frames);
                return !frames.isEmpty();
            },
            5000);
        viewer::VideoPlayer *player = nullptr;
        if (!frames.isEmpty() && frames.front()->parentItem())
            player = qobject_cast<viewer::VideoPlayer *>(
                frames.front()->parentItem()->property("player").value<QObject *>());
        if (!player) {
            std::printf("FAILED: no video page\n");
            return 1;
        }
        (void)benchfig::waitFor([&] { return player->playing() && player->positionMs() > 0; }, 5000);
        benchfig::spinFor(500);
        const double cpu0 = cpuSeconds();
        const qint64 dropped0 = player->droppedFrames();
        swaps.clear();
        benchfig::spinFor(10000);
        const double cpu = (cpuSeconds() - cpu0) * 10.0;
        std::printf("1080p video: %s, CPU %.0f%% of a core over 10 s, %lld frames dropped by mpv, %zu window frames\n",
            player->playing() ? "playing" : "not playing", cpu, (long long)(player->droppedFrames() - dropped0),
            swaps.size());
    }
    return 0;
}
