// The media of a conversation in the real main window over the local service, tapped where they are drawn:
// an album's photo or video opens the viewer on it with the album around it, a document row downloads the file
// into the download folder and hands it to the desktop's opener (a script here, on the PATH as xdg-open), and
// a music row plays in the player capsule.
#include "LocalAppHarness.h"

#include "services/playback/PlaybackService.h"
#include "state/AppState.h"
#include "state/composer/MediaSendState.h"
#include "state/media/PlaybackState.h"
#include "state/media/ViewerState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "state/stores/MessageStore.h"
#include "support/QmlHarness.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace apptest;

namespace {

class ChatMediaLocal : public ::testing::Test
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

    QString ffmpeg(const QString &name, const QStringList &args)
    {
        const QString out = dir.filePath(name);
        QProcess process;
        process.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + args + QStringList{out});
        process.waitForFinished(60000);
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.exitCode() == 0 ? out : QString();
    }

    // The item named `name` inside the message's row, the row brought into the middle of the list. Found by
    // its place in the list: a row made while its message was still being sent keeps the name it had then.
    static QQuickItem *inBubble(LocalApp &app, const state::MessagePtr &message, const QString &name)
    {
        QQuickItem *found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                const auto &rows = app.appState().history()->model()->messages();
                const auto at
                    = std::find_if(rows.begin(), rows.end(), [&](const auto &m) { return m->id == message->id; });
                QQuickItem *list = app.find(QStringLiteral("messageList"), 0);
                if (at == rows.end() || !list)
                    return false;
                const int index = int(at - rows.begin());
                QMetaObject::invokeMethod(
                    list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1 /* ListView.Center */));
                QCoreApplication::processEvents();
                QQuickItem *row = app.findWhere([&](QQuickItem *item) {
                    return item->objectName().startsWith(QLatin1String("messageRow_"))
                        && item->property("index").toInt() == index && item->isVisible();
                });
                found = row ? findItem(row, name) : nullptr;
                return found && found->isVisible() && found->width() > 0;
            },
            10000);
        return found;
    }

    static QColor centreColour(LocalApp &app)
    {
        const QImage shot = app.window()->grabWindow();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }

    QTemporaryDir dir;
    LocalService service;
};

TEST_F(ChatMediaLocal, AnAlbumsPhotoOrVideoTappedOpensTheViewerOnItAmongTheAlbum)
{
    const QString clip = ffmpeg(QStringLiteral("clip.mp4"),
        {"-f", "lavfi", "-i", "testsrc=duration=3:size=320x240:rate=25", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.isEmpty());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    const state::MessagePtr album = sendFiles(anna,
        {picture(QStringLiteral("red.jpg"), Qt::red), picture(QStringLiteral("green.jpg"), QColor(0, 200, 0)), clip});
    ASSERT_TRUE(album);
    state::ViewerState *viewer = anna.appState().viewer();

    // The second photo's tile: the viewer opens on it, every file of the album among its pages, and shows it.
    QQuickItem *green = inBubble(anna, album, QStringLiteral("albumTile1"));
    ASSERT_TRUE(green);
    anna.click(green);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->isOpen(); }, 3000)) << "the tap opened nothing";
    ASSERT_TRUE(viewer->current().has_value());
    EXPECT_EQ(viewer->current()->message, album);
    EXPECT_EQ(viewer->current()->fileIndex, 1);
    EXPECT_TRUE(viewer->hasFrom()) << "the picture flies from the tile";
    int ofAlbum = 0;
    for (const auto &item : *viewer->viewerItems())
        ofAlbum += item.message == album ? 1 : 0;
    EXPECT_EQ(ofAlbum, 3);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QColor c = centreColour(anna);
            return c.green() > 150 && c.red() < 80 && c.blue() < 80;
        },
        15000))
        << "the window's middle shows " << centreColour(anna).name().toStdString();
    QTest::keyClick(anna.window(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer->isOpen(); }, 3000));

    // The video's tile opens the viewer on its video page.
    QQuickItem *video = inBubble(anna, album, QStringLiteral("albumTile2"));
    ASSERT_TRUE(video);
    anna.click(video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->isOpen(); }, 3000));
    EXPECT_EQ(viewer->current()->fileIndex, 2);
    EXPECT_TRUE(anna.find(QStringLiteral("viewerVideo"), 10000)) << "a video page";
    viewer->closeMediaViewer();

    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST_F(ChatMediaLocal, ADocumentRowDownloadsAndOpensTheFileAndAMusicRowPlays)
{
    // The desktop's opener: a script that writes down what it was given.
    const QString record = dir.filePath(QStringLiteral("opened.txt"));
    QDir(dir.path()).mkpath(QStringLiteral("bin"));
    QFile opener(dir.filePath(QStringLiteral("bin/xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(record).toUtf8());
    opener.close();
    opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.filePath(QStringLiteral("bin")).toUtf8() + ':' + path);
    const auto restore = qScopeGuard([&] { qputenv("PATH", path); });

    const QString name = QStringLiteral("report-%1.pdf").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    const QByteArray content = QByteArrayLiteral("%PDF-1.4\n% a document of the test\n%%EOF\n");
    QFile document(dir.filePath(name));
    ASSERT_TRUE(document.open(QIODevice::WriteOnly));
    document.write(content);
    document.close();
    // With its title, artist and a green front cover.
    const QString art = picture(QStringLiteral("art.jpg"), QColor(20, 200, 40));
    const QString song = ffmpeg(QStringLiteral("tune.mp3"),
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=30", "-i", art, "-map", "0:a", "-map", "1:v", "-c:v",
            "mjpeg", "-disposition:v", "attached_pic", "-id3v2_version", "3", "-metadata", "title=Lakeside",
            "-metadata", "artist=Zelmor Band"});
    ASSERT_FALSE(song.isEmpty());

    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    const state::MessagePtr pdf = sendFiles(anna, {document.fileName()});
    ASSERT_TRUE(pdf);

    // The row's tap: the service's copy lands in the download folder and the opener is handed that file.
    QQuickItem *row = inBubble(anna, pdf, QStringLiteral("fileRow0"));
    ASSERT_TRUE(row);
    anna.click(row);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 15000)) << "the opener was not run";
    QFile recorded(record);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            recorded.open(QIODevice::ReadOnly);
            const bool some = recorded.size() > 0;
            recorded.close();
            return some;
        },
        5000));
    recorded.open(QIODevice::ReadOnly);
    const QUrl opened(QString::fromUtf8(recorded.readAll()));
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const QString landed = opened.isLocalFile() ? opened.toLocalFile() : opened.toString();
    const auto cleanUp = qScopeGuard([&] { QFile::remove(landed); });
    EXPECT_EQ(QFileInfo(landed).absolutePath(), QDir(downloads).absolutePath());
    EXPECT_EQ(QFileInfo(landed).fileName(), name);
    QFile copy(landed);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly)) << landed.toStdString();
    EXPECT_EQ(copy.readAll(), content) << "the service's copy of the file";

    // A music row plays in the player: the capsule shows and the row's mark turns to a pause.
    const state::MessagePtr music = sendFiles(anna, {song});
    ASSERT_TRUE(music);
    QQuickItem *tune = inBubble(anna, music, QStringLiteral("fileRow0"));
    ASSERT_TRUE(tune);
    ASSERT_TRUE(findItem(tune, QStringLiteral("filePlay")));
    // The row reads the song's tags: its title, and under it the artist and the file's name.
    const auto rowText = [&](const char *name) {
        QQuickItem *row = inBubble(anna, music, QStringLiteral("fileRow0"));
        QQuickItem *text = row ? findItem(row, QString::fromLatin1(name)) : nullptr;
        return text ? text->property("text").toString() : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowText("fileTitle") == QLatin1String("Lakeside"); }, 10000))
        << rowText("fileTitle").toStdString();
    EXPECT_EQ(rowText("fileMeta"), QStringLiteral("Zelmor Band · tune.mp3"));
    // Its cover fills the disc, and a long press shows it full-window.
    QQuickItem *cover = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *row = inBubble(anna, music, QStringLiteral("fileRow0"));
            cover = row ? findItem(row, QStringLiteral("fileCover")) : nullptr;
            return cover && cover->isVisible() && cover->property("status").toInt() == 1 /* Image.Ready */;
        },
        10000));
    const QImage shot = anna.window()->grabWindow();
    const QPointF inDisc = cover->mapToScene(QPointF(cover->width() / 2, cover->height() / 4));
    const QColor disc = shot.pixelColor((inDisc * shot.devicePixelRatio()).toPoint());
    EXPECT_GT(disc.green(), disc.red() + 40) << disc.name().toStdString() << " (the cover under its veil)";
    // Cut round: its box's corner shows the bubble, not the cover.
    const QPointF corner = cover->mapToScene(QPointF(2, 2));
    const QColor outside = shot.pixelColor((corner * shot.devicePixelRatio()).toPoint());
    EXPECT_FALSE(outside.green() > outside.red() + 40) << outside.name().toStdString();
    const QPoint hold = anna.centreOf(inBubble(anna, music, QStringLiteral("fileRow0")));
    QTest::mousePress(anna.window(), Qt::LeftButton, {}, hold);
    QTest::qWait(1200);
    QTest::mouseRelease(anna.window(), Qt::LeftButton, {}, hold);
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().viewer()->isOpen(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QColor middle = centreColour(anna);
            return middle.green() > middle.red() + 80;
        },
        5000))
        << centreColour(anna).name().toStdString();
    EXPECT_FALSE(anna.appState().playback()->service()->hasClip()) << "a long press shows the cover, not the song";
    anna.appState().viewer()->closeMediaViewer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.appState().viewer()->isOpen(); }, 5000));
    // The list may have made the row anew meanwhile: the tap goes to the row shown now.
    QQuickItem *tuneNow = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (tuneNow = inBubble(anna, music, QStringLiteral("fileRow0"))) && tuneNow->isVisible(); }, 5000));
    anna.click(tuneNow);
    services::PlaybackService *player = anna.appState().playback()->service();
    const auto playsTune = [&] {
        const auto now = player->nowPlaying();
        return now && now->file && now->file->name == QLatin1String("tune.mp3") && player->playing();
    };
    ASSERT_TRUE(QTest::qWaitFor(playsTune, 15000)) << "toast " << anna.appState().toast().toStdString();
    EXPECT_TRUE(anna.find(QStringLiteral("playerCapsule"), 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *again = inBubble(anna, music, QStringLiteral("fileRow0"));
            return again && findItem(again, QStringLiteral("filePause"));
        },
        5000));
    // While it plays the row tells where the player is in the song ("position / length"), before the tags.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            static const QRegularExpression line(
                QStringLiteral("^\\d+:\\d\\d / \\d+:\\d\\d · Zelmor Band · tune\\.mp3$"));
            return line.match(rowText("fileMeta")).hasMatch();
        },
        10000))
        << rowText("fileMeta").toStdString();
    // Tapped again, it pauses.
    anna.click(inBubble(anna, music, QStringLiteral("fileRow0")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player->playing(); }, 5000));
    player->stop();

    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

} // namespace
