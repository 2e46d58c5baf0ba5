// The media viewer in the real main window over the local service: an album Anna sent opens full-window with
// its pictures fetched from the service, pages with the arrow key and a sideways drag, and closes with a downward
// drag. Written but not yet run on a real window (off until then): the shown picture saved through the menu and
// the save dialog, and a video that plays, seeks, goes to the picture-in-picture window and comes back where it was.
#include "AppPeer.h"
#include "LocalAppHarness.h"

#include "features/viewer/VideoPlayer.h"
#include "features/viewer/ViewerController.h"
#include "state/AppState.h"
#include "state/composer/MediaSendState.h"
#include "state/media/ViewerState.h"
#include "state/settings/SettingsState.h"
#include "state/stores/MessageStore.h"
#include "support/XvfbDisplay.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace apptest;

namespace {

class ViewerLocal : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(service.startSeeded()); }

    QString picture(const QString &name, QColor colour)
    {
        QImage image(800, 600, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }

    // Drags with the left button from the window's centre by `by`, in small steps taking real time as a hand
    // would (the view measures the speed by the clock).
    static void drag(LocalApp &app, QPoint by)
    {
        const QPoint from(app.window()->width() / 2, app.window()->height() / 2);
        QTest::mousePress(app.window(), Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i) {
            QTest::qWait(16);
            QTest::mouseMove(app.window(), from + by * i / 10);
        }
        QTest::mouseRelease(app.window(), Qt::LeftButton, {}, from + by);
    }

    QString video(int seconds)
    {
        const QString out = dir.filePath(QStringLiteral("clip.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i",
                QStringLiteral("testsrc=duration=%1:size=320x240:rate=25").arg(seconds), "-f", "lavfi", "-i",
                QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-pix_fmt", "yuv420p", "-shortest",
                out});
        ffmpeg.waitForFinished(60000);
        return ffmpeg.exitCode() == 0 ? out : QString();
    }

    // The video player of the window's visible video page, or of the picture-in-picture window.
    static viewer::VideoPlayer *pagePlayer(LocalApp &app)
    {
        QQuickItem *surface = app.findWhere(
            [](QQuickItem *item) { return item->objectName() == QLatin1String("viewerVideo") && item->isVisible(); });
        return surface ? surface->parentItem()->findChild<viewer::VideoPlayer *>() : nullptr;
    }
    static QQuickView *pipWindow(LocalApp &app)
    {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *view = qobject_cast<QQuickView *>(window);
            if (view && view != app.window() && view->isVisible() && view->rootObject()
                && view->rootObject()->findChild<viewer::VideoPlayer *>())
                return view;
        }
        return nullptr;
    }

    QTemporaryDir dir;
    LocalService service;
};

TEST_F(ViewerLocal, AnAlbumOpensPagesAndClosesBySwipe)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));

    // Anna sends two photos as one album; they are uploaded to the service.
    const state::MessagePtr album
        = sendFiles(anna, {picture(QStringLiteral("red.jpg"), Qt::red), picture(QStringLiteral("blue.jpg"), Qt::blue)});
    ASSERT_TRUE(album);

    // Opened from a tile's place: the viewer settles on the first photo, drawn from the service's copy.
    state::ViewerState *viewer = anna.appState().viewer();
    viewer->openMediaViewer(album, 0, QRectF(400, 500, 160, 120));
    QQuickItem *swipeArea = anna.find(QStringLiteral("viewerSwipe"));
    ASSERT_TRUE(swipeArea);
    auto *ctl = swipeArea->parentItem()->findChild<viewer::ViewerController *>();
    ASSERT_TRUE(ctl);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl->opened(); }, 3000));
    EXPECT_FALSE(ctl->heroActive()) << "once open, the pages show, not the hero";
    ASSERT_GE(viewer->count(), 2);
    const int first = ctl->current();
    QQuickItem *photo = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            photo = anna.findWhere([](QQuickItem *item) {
                return item->objectName() == QLatin1String("viewerPhoto") && item->isVisible()
                    && item->property("status").toInt() == 1; // Image.Ready
            });
            return photo != nullptr;
        },
        15000));

    // The arrow key turns the page; a long drag to the right turns it back.
    QTest::keyClick(anna.window(), Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl->current() == (first + 1) % ctl->count(); }, 2000));
    // Long, but ending inside the window: a pointer at x == width is outside it and the release never lands.
    drag(anna, QPoint(anna.window()->width() / 2 - 20, 0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl->current() == first; }, 2000));
    // A short one springs back.
    drag(anna, QPoint(-60, 0));
    QTest::qWait(100);
    ASSERT_EQ(ctl->current(), first);

    // A downward drag closes the viewer.
    drag(anna, QPoint(0, anna.window()->height() / 3));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isOpen(); }, 2000));

    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// The viewer over the chat is modal for the keys: Tab goes round its own controls and never reaches the chat
// under it, and Escape closes it with the keys back in the composer they came from.
TEST_F(ViewerLocal, TabStaysInTheViewerAndEscapeGivesTheKeysBack)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    anna.appState().settings()->setReduceMotion(true);
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    const state::MessagePtr album
        = sendFiles(anna, {picture(QStringLiteral("red.jpg"), Qt::red), picture(QStringLiteral("blue.jpg"), Qt::blue)});
    ASSERT_TRUE(album);
    QQuickItem *field = anna.find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    field->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.window()->activeFocusItem() == field; }, 2000));

    anna.appState().viewer()->openMediaViewer(album, 0);
    QPointer<QQuickItem> swipeArea = anna.find(QStringLiteral("viewerSwipe"));
    ASSERT_TRUE(swipeArea);
    QPointer<QQuickItem> viewerRoot = swipeArea->parentItem();
    auto *ctl = viewerRoot->findChild<viewer::ViewerController *>();
    ASSERT_TRUE(ctl);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl->opened(); }, 3000));

    QList<QQuickItem *> stops;
    const QString round = tabGoesRoundInside(anna.window(), viewerRoot, &stops);
    EXPECT_TRUE(round.isEmpty()) << round.toStdString();
    const QString fromNoStop = tabGoesOnFromItemsNoStop(anna.window(), viewerRoot, stops);
    EXPECT_TRUE(fromNoStop.isEmpty()) << fromNoStop.toStdString();

    QTest::keyClick(anna.window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.appState().viewer()->isOpen(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return anna.window()->activeFocusItem() == field; }, 3000))
        << (anna.window()->activeFocusItem() ? anna.window()->activeFocusItem()->objectName().toStdString()
                                             : "nothing");
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST_F(ViewerLocal, ThePictureShownIsSavedThroughTheMenuAndTheSaveDialog)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    const state::MessagePtr album = sendFiles(anna, {picture(QStringLiteral("red.jpg"), Qt::red)});
    ASSERT_TRUE(album);
    anna.appState().viewer()->openMediaViewer(album, 0);
    QQuickItem *photo = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            photo = anna.findWhere([](QQuickItem *item) {
                return item->objectName() == QLatin1String("viewerPhoto") && item->isVisible()
                    && item->property("status").toInt() == 1; // Image.Ready
            });
            return photo != nullptr;
        },
        15000));
    auto *ctl = anna.find(QStringLiteral("viewerSwipe"))->parentItem()->findChild<viewer::ViewerController *>();
    ASSERT_TRUE(ctl);

    // A right click opens the menu; "Сохранить как…" asks where, and the picture the service holds lands there.
    QTest::mouseClick(anna.window(), Qt::RightButton, {}, anna.centreOf(photo));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ctl->menuOpen(); }, 2000));
    QQuickItem *saveEntry = anna.findWhere([](QQuickItem *item) {
        return item->property("text").toString() == QStringLiteral("Сохранить как…") && item->isVisible();
    });
    ASSERT_TRUE(saveEntry);
    anna.click(saveEntry);
    QObject *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dialog = anna.window()->rootObject()->findChild<QObject *>(QStringLiteral("viewerSaveDialog"));
            return dialog && dialog->property("visible").toBool();
        },
        15000));
    EXPECT_FALSE(ctl->menuOpen());
    EXPECT_EQ(dialog->property("title").toString(), QStringLiteral("Сохранить изображение"));
    EXPECT_TRUE(dialog->property("selectedFile").toUrl().fileName().endsWith(QStringLiteral(".jpg")));
    // The user's answer, as the dialog hands it over on accept (the dialog's own file view would pick the file
    // shown in it, not one set from here), then the dialog closes with nothing more to answer.
    const QString chosen = dir.filePath(QStringLiteral("saved.jpg"));
    ctl->saveDialogAnswered(QUrl::fromLocalFile(chosen));
    QMetaObject::invokeMethod(dialog, "reject");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return anna.appState().toast() == QStringLiteral("Изображение сохранено"); }, 5000));
    const QImage saved(chosen);
    ASSERT_EQ(saved.size(), QSize(800, 600));
    const QColor centre = saved.pixelColor(400, 300);
    EXPECT_TRUE(centre.red() > 200 && centre.blue() < 60) << "the picture sent";

    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// Window tests draw with the software scene graph, where the video draws through mpv's software renderer: it
// plays, seeks and moves as on OpenGL.
TEST_F(ViewerLocal, AVideoPlaysSeeksAndComesBackFromPictureInPictureWhereItWas)
{
    const QString clip = video(6);
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg made no video";
    viewer::VideoPlayer::setTestOptions({{"ao", "null"}}); // no sound card here
    const auto noSound = qScopeGuard([] { viewer::VideoPlayer::setTestOptions({}); });
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    const state::MessagePtr sent = sendFiles(anna, {clip});
    ASSERT_TRUE(sent);
    ASSERT_EQ(sent->media[0].kind, QStringLiteral("video"));

    // Opened, it plays from the service's copy.
    state::ViewerState *viewer = anna.appState().viewer();
    viewer->openMediaViewer(sent, 0);
    viewer::VideoPlayer *player = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            player = pagePlayer(anna);
            return player && player->playing() && player->positionMs() > 300;
        },
        20000));
    EXPECT_GT(player->durationMs(), 5000);

    // Paused and moved to 3 s, it goes to its own window there, paused.
    player->pause();
    player->seek(3000);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !player->playing() && std::abs(player->positionMs() - 3000) < 100; }, 5000))
        << player->positionMs();
    QQuickItem *pipButton = anna.find(QStringLiteral("pipButton"));
    ASSERT_TRUE(pipButton);
    anna.click(pipButton);
    QQuickView *pip = nullptr;
    viewer::VideoPlayer *pipPlayer = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            pip = pipWindow(anna);
            pipPlayer = pip ? pip->rootObject()->findChild<viewer::VideoPlayer *>() : nullptr;
            return pipPlayer && pipPlayer->durationMs() > 0 && std::abs(pipPlayer->positionMs() - 3000) < 150;
        },
        20000))
        << (pipPlayer ? pipPlayer->positionMs() : -1);
    EXPECT_FALSE(viewer->isOpen()) << "the viewer gave the video to the window";
    EXPECT_FALSE(pipPlayer->playing());
    EXPECT_TRUE(pipPlayer->source().startsWith(QStringLiteral("https://"))) << "the service's address, in memory";

    // Moved on in the window and expanded: the viewer opens again at that place, still paused.
    pipPlayer->seek(4200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(pipPlayer->positionMs() - 4200) < 100; }, 5000));
    QMetaObject::invokeMethod(pip->rootObject(), "leave", Q_ARG(QVariant, QStringLiteral("expand")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            player = viewer->isOpen() ? pagePlayer(anna) : nullptr;
            return player && player->durationMs() > 0 && std::abs(player->positionMs() - 4200) < 150;
        },
        20000))
        << (player ? player->positionMs() : -1);
    EXPECT_FALSE(player->playing());
    EXPECT_TRUE(QTest::qWaitFor([&] { return pipWindow(anna) == nullptr; }, 5000)) << "the window went";

    viewer->closeMediaViewer();
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

} // namespace

namespace {

constexpr auto kPipPeerFilter = "ViewerPipPeer.DISABLED_Serve";

// Anna's window on an X display, her chat with Boris open. Commands, one answer line each:
//   pip <path>   sends the video, opens it, moves it to its own window with the window's button and gives that
//                window the keyboard, as a click on it does under a window manager    -> pip | failed <why>
//   expand       the window's ⤢ clicked; which window then has the keyboard       -> main | pip | none
//   escape       Escape pressed on the window that has the keyboard; the viewer  -> closed | open
void servePipPeer()
{
    viewer::VideoPlayer::setTestOptions({{"ao", "null"}});
    const std::unique_ptr<LocalApp> peer = peerAppInChat(kAnnaBorisChat);
    if (!peer)
        return;
    LocalApp &app = *peer;
    state::ViewerState *viewer = app.appState().viewer();
    QQuickView *pip = nullptr;
    const auto findPip = [&]() -> QQuickView * {
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *view = qobject_cast<QQuickView *>(window);
            if (view && view != app.window() && view->isVisible() && view->rootObject()
                && view->rootObject()->findChild<viewer::VideoPlayer *>())
                return view;
        }
        return nullptr;
    };
    servePeerVerbs([&](const QString &verb, const QString &arg) {
        if (verb == QLatin1String("pip")) {
            const state::MessagePtr sent = sendFiles(app, {arg});
            if (!sent) {
                peerSay("failed send");
                return;
            }
            viewer->openMediaViewer(sent, 0);
            QQuickItem *button = app.find(QStringLiteral("pipButton"), 20000);
            if (!button) {
                peerSay("failed viewer");
                return;
            }
            app.click(button);
            if (!QTest::qWaitFor([&] { return (pip = findPip()) != nullptr; }, 20000)) {
                peerSay("failed window");
                return;
            }
            pip->requestActivate();
            peerSay(QTest::qWaitForWindowActive(pip) ? "pip" : "failed focus");
        } else if (verb == QLatin1String("expand")) {
            QQuickItem *expand
                = pip ? pip->rootObject()->findChild<QQuickItem *>(QStringLiteral("pipExpand")) : nullptr;
            if (!expand) {
                peerSay("none");
                return;
            }
            // The corner buttons show while the pointer is over the window.
            const QPoint at = expand->mapToScene(QPointF(expand->width() / 2, expand->height() / 2)).toPoint();
            QTest::mouseMove(pip, at);
            (void)QTest::qWaitFor([&] { return expand->isVisible() && expand->opacity() > 0.99; }, 3000);
            QTest::mouseClick(pip, Qt::LeftButton, {}, at);
            (void)QTest::qWaitFor([&] { return viewer->isOpen() && findPip() == nullptr; }, 10000);
            (void)QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == app.window(); }, 3000);
            QWindow *focused = QGuiApplication::focusWindow();
            peerSay(focused == app.window() ? "main" : focused ? "pip" : "none");
        } else if (verb == QLatin1String("escape")) {
            if (QWindow *focused = QGuiApplication::focusWindow())
                QTest::keyClick(focused, Qt::Key_Escape);
            peerSay(QTest::qWaitFor([&] { return !viewer->isOpen(); }, 3000) ? "closed" : "open");
        } else {
            peerSay("failed unknown");
        }
    });
}

} // namespace

TEST(ViewerPipPeer, DISABLED_Serve)
{
    servePipPeer();
}

// Back from the picture-in-picture window with its ⤢, the video is in the main window's viewer and the main
// window has the keyboard again: Escape closes the viewer at once. On an X display without a window manager,
// where nothing but the app itself moves the keyboard between its windows.
TEST_F(ViewerLocal, BackFromPictureInPictureTheMainWindowTakesEscape)
{
    if (!testsupport::XvfbDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed";
    const QString clip = video(4);
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg made no video";
    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.start({QStringLiteral("1280x800x24")}));
    Peer anna;
    anna.env.insert(QStringLiteral("DISPLAY"), display.name());
    anna.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    anna.env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
    ASSERT_TRUE(anna.start(service, kAnna, kPipPeerFilter));
    ASSERT_EQ(anna.ask(QStringLiteral("pip ") + clip, 90000), QStringLiteral("pip"));
    EXPECT_EQ(anna.ask(QStringLiteral("expand"), 20000), QStringLiteral("main"));
    EXPECT_EQ(anna.ask(QStringLiteral("escape"), 10000), QStringLiteral("closed"));
}
