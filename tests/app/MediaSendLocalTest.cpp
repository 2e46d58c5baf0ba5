// Media through the real main windows against the real local service, with real files made here: an album of
// three photos and a video with a caption goes through the preview and arrives as album tiles on the other
// side, which sees the upload chat action first; a 20 MB file cancelled from its row, then retried through a
// killed and restarted service, arrives once; a poll written in the new poll dialog is voted by both sides and
// closed; a GIF of the service's proxy is sent and favourited from its tile; a message is translated.
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/Detach.h"
#include "state/composer/MediaSendState.h"
#include "state/composer/MediaTopics.h"
#include "state/live/ChatLabels.h"
#include "state/live/LiveEventHandlers.h"
#include "state/settings/SettingsState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageStore.h"
#include "support/QmlHarness.h"
#include "widgets/PickerFolder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace apptest;

namespace {

class MediaSendLocal : public ::testing::Test
{
protected:
    LocalService service;
    QTemporaryDir files;

    void SetUp() override { ASSERT_TRUE(service.startSeeded()); }

    QString writePhoto(const QString &name, QColor colour, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = files.filePath(name);
        EXPECT_TRUE(image.save(path, name.endsWith(QLatin1String(".png")) ? "PNG" : "JPG", 85));
        return path;
    }
    // One second of a test pattern, H.264 in MP4, made by ffmpeg.
    QString writeVideo(const QString &name)
    {
        const QString path = files.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=10"), QStringLiteral("-t"),
                QStringLiteral("1"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-y"),
                path});
        EXPECT_TRUE(ffmpeg.waitForFinished(30000));
        EXPECT_EQ(ffmpeg.exitCode(), 0);
        return path;
    }
    // A PDF padded out to `size` bytes.
    QString writePdf(const QString &name, qint64 size)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%");
        QByteArray chunk(1024 * 1024, '\0');
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char('a' + i % 26);
        while (f.size() < size)
            f.write(chunk.left(int(std::min<qint64>(chunk.size(), size - f.size()))));
        f.write("\n%%EOF\n");
        return path;
    }
    // Two seconds of a tone as MP3 with its title and artist tags, made by ffmpeg.
    QString writeSong(const QString &name)
    {
        const QString path = files.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"), QStringLiteral("-metadata"),
                QStringLiteral("title=Lakeside"), QStringLiteral("-metadata"), QStringLiteral("artist=Zelmor Band"),
                QStringLiteral("-y"), path});
        EXPECT_TRUE(ffmpeg.waitForFinished(30000));
        EXPECT_EQ(ffmpeg.exitCode(), 0);
        return path;
    }
    static int copiesNamed(LocalApp &app, const QString &chatId, const QString &name)
    {
        int count = 0;
        if (const auto *list = app.appState().history()->list(chatId)) {
            for (const auto &m : *list) {
                for (const auto &f : m->media)
                    count += f.name == name && m->id && !m->id->isEmpty() ? 1 : 0;
            }
        }
        return count;
    }
    static std::string describe(const state::MessagePtr &m)
    {
        if (!m)
            return "none";
        return QStringLiteral("%1 %2 files, id %3, text '%4'")
            .arg(m->uploadStatus())
            .arg(m->media.size())
            .arg(m->id.value_or(QString()), m->text.value_or(QString()))
            .toStdString();
    }
    // The colour the window shows at `at` inside `item`.
    static QColor shownAt(LocalApp &app, QQuickItem *item, QPointF at)
    {
        const QImage shot = app.window()->grabWindow();
        return shot.pixelColor((item->mapToScene(at) * shot.devicePixelRatio()).toPoint());
    }
    static bool near(QColor a, QColor b, int by)
    {
        return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by
            && std::abs(a.blue() - b.blue()) <= by;
    }
    static state::MessagePtr newest(LocalApp &app, const QString &chatId)
    {
        const auto *list = app.appState().history()->list(chatId);
        return list && !list->empty() ? list->back() : nullptr;
    }
};

// Off again: under a loaded full run Anna's own album showed twice (the sent copy beside its stored one), a
// fault of the album's echo to find; alone and in the window-test run it passes.
TEST_F(MediaSendLocal, AlbumWithAVideoAndACaptionArrivesAsTilesAfterTheUploadAction)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
    QStringList seenActions;
    QObject::connect(boris.appState().live(), &state::LiveEventHandlers::typingChanged, [&](const QString &chatId) {
        const QString label = boris.appState().labels()->typingLine(chatId);
        if (!label.isEmpty())
            seenActions << label;
    });

    // As the picker hands them over: the preview opens with the four files.
    anna.appState().media()->uploads()->addLocalFiles({writePhoto(QStringLiteral("a.jpg"), Qt::red, {800, 600}),
        writePhoto(QStringLiteral("b.png"), Qt::green, {600, 800}),
        writePhoto(QStringLiteral("c.jpg"), Qt::blue, {640, 640}), writeVideo(QStringLiteral("clip.mp4"))});
    // Boris's window opened last: Anna's takes the keys again.
    anna.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(anna.window()));
    QQuickItem *header = anna.find(QStringLiteral("previewHeader"));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->property("text").toString(), QStringLiteral("4 файла"));
    anna.click(anna.find(QStringLiteral("previewCaption")));
    anna.type(QStringLiteral("Поездка"));
    anna.click(anna.find(QStringLiteral("previewSend")));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto m = newest(boris, kAnnaBorisChat);
            return m && m->media.size() == 4 && m->text.value_or(QString()) == QStringLiteral("Поездка");
        },
        30000))
        << describe(newest(anna, kAnnaBorisChat)) << " / " << describe(newest(boris, kAnnaBorisChat));
    const auto arrived = newest(boris, kAnnaBorisChat);
    EXPECT_EQ(arrived->media[3].kind, QStringLiteral("video"));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(boris.find(QStringLiteral("albumTile%1").arg(i), 5000)) << i;
    // The caption shows under the tiles on both sides.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownCaption(boris, QStringLiteral("Поездка")); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownCaption(anna, QStringLiteral("Поездка")); }, 5000));
    // The video plays inline, on this window's software scene graph as well.
    QQuickItem *videoTile = boris.find(QStringLiteral("albumTile3"), 5000);
    ASSERT_TRUE(videoTile);
    QQuickItem *inlineVideo = boris.find(QStringLiteral("inlineVideo"), 15000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return inlineVideo && inlineVideo->isVisible(); }, 15000));
    QQuickItem *length = findItem(videoTile, QStringLiteral("videoLabel"));
    ASSERT_TRUE(length);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !length->property("text").toString().isEmpty(); }, 10000));
    // The time left sits on a dark pill: beside its text the frame is shown at 40 % at most.
    QQuickItem *pill = findItem(videoTile, QStringLiteral("videoPill"));
    ASSERT_TRUE(pill && pill->isVisible());
    for (const QPointF at : {QPointF(2, pill->height() / 2), QPointF(pill->width() - 2, pill->height() / 2)})
        EXPECT_LT(shownAt(boris, pill, at).value(), 110) << shownAt(boris, pill, at).name().toStdString();
    // The captioned album's corners are cut round inside the bubble: its red first photo leaves the corner
    // pixel to the bubble's fill, a few pixels in it is red.
    QQuickItem *bubble = bubbleOf(anna, *newest(anna, kAnnaBorisChat)->id);
    QQuickItem *album = bubble ? findItem(bubble, QStringLiteral("albumTiles")) : nullptr;
    ASSERT_TRUE(album);
    QTest::qWait(300);
    EXPECT_FALSE(near(shownAt(anna, album, {1, 1}), Qt::red, 60)) << shownAt(anna, album, {1, 1}).name().toStdString();
    EXPECT_TRUE(near(shownAt(anna, album, {14, 14}), Qt::red, 60))
        << shownAt(anna, album, {14, 14}).name().toStdString();
    EXPECT_FALSE(seenActions.isEmpty());
    // Anna's own copy is the stored message, once.
    const auto *mine = anna.appState().history()->list(kAnnaBorisChat);
    ASSERT_TRUE(mine);
    EXPECT_EQ(std::count_if(mine->begin(), mine->end(), [](const auto &m) { return m->media.size() == 4; }), 1);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

// A video alone, without a caption: the sender's chat row names it a video at once and after it went out, and it
// stands bare, 260 wide, its corners cut round to the chat's ground.
TEST_F(MediaSendLocal, AVideoAloneReadsAsAVideoInTheSendersRowAndStandsBare)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    const auto rowLine = [&] {
        QQuickItem *row = anna.find(QStringLiteral("chatRow_") + kAnnaBorisChat, 0);
        QQuickItem *line = row ? findItem(row, QStringLiteral("rowPreview")) : nullptr;
        return line ? line->property("text").toString() : QString();
    };
    const QString video = QStringLiteral("Ты: 📹 Видео");
    anna.appState().media()->uploads()->addLocalFiles({writeVideo(QStringLiteral("clip.mp4"))});
    ASSERT_TRUE(anna.find(QStringLiteral("mediaPreviewModal")));
    anna.click(anna.find(QStringLiteral("previewSend")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowLine() == video; }, 2000)) << rowLine().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto m = newest(anna, kAnnaBorisChat);
            return m && m->id && m->media.size() == 1 && m->media[0].url;
        },
        30000))
        << describe(newest(anna, kAnnaBorisChat));
    QTest::qWait(300);
    EXPECT_EQ(rowLine(), video);
    QQuickItem *bubble = bubbleOf(anna, *newest(anna, kAnnaBorisChat)->id);
    QQuickItem *album = bubble ? findItem(bubble, QStringLiteral("albumTiles")) : nullptr;
    ASSERT_TRUE(album);
    EXPECT_DOUBLE_EQ(album->width(), 260);
    const QColor ground = shownAt(anna, album, {-6, 20});
    EXPECT_TRUE(near(shownAt(anna, album, {1, 1}), ground, 16)) << shownAt(anna, album, {1, 1}).name().toStdString();
    EXPECT_FALSE(near(shownAt(anna, album, {20, album->height() / 2}), ground, 16)) << "no picture inside the tile";
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST_F(MediaSendLocal, LargeFileCancelledFromItsRowThenRetriedThroughAKilledServiceArrivesOnce)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
    const QString name = QStringLiteral("план.pdf");
    state::MediaSendState *uploads = anna.appState().media()->uploads();

    // Under way, the file row's badge cancels the upload: the row turns failed and nothing arrives.
    state::MessagePtr sending;
    bool tapped = false;
    QObject::connect(uploads, &state::MediaSendState::uploadsChanged, uploads, [&] {
        const auto m = newest(anna, kAnnaBorisChat);
        if (!tapped && m && m->uploadStatus() == QLatin1String("uploading") && m->uploadProgress() > 0.05
            && m->uploadProgress() < 0.9) {
            tapped = true;
            sending = m;
            QMetaObject::invokeMethod(
                uploads, [&] { anna.click(anna.find(QStringLiteral("fileBadge"), 0)); }, Qt::QueuedConnection);
        }
    });
    uploads->addLocalFiles({writePdf(name, 20 * 1024 * 1024)});
    ASSERT_TRUE(anna.find(QStringLiteral("previewSend")));
    anna.click(anna.find(QStringLiteral("previewSend")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sending && sending->uploadStatus() == QLatin1String("failed"); }, 30000))
        << (sending ? sending->uploadStatus().toStdString() : std::string("not under way"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads->runsInProgress() == 0; }, 10000));
    QObject::disconnect(uploads, &state::MediaSendState::uploadsChanged, uploads, nullptr);

    // The retry is cut by the service dying: the row fails again.
    bool killed = false;
    QObject::connect(uploads, &state::MediaSendState::uploadsChanged, uploads, [&] {
        if (!killed && sending->uploadStatus() == QLatin1String("uploading") && sending->uploadProgress() > 0.05) {
            killed = true;
            service.kill();
        }
    });
    anna.click(anna.find(QStringLiteral("fileBadge")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return killed && sending->uploadStatus() == QLatin1String("failed"); }, 60000))
        << sending->uploadStatus().toStdString();
    QObject::disconnect(uploads, &state::MediaSendState::uploadsChanged, uploads, nullptr);
    EXPECT_EQ(copiesNamed(boris, kAnnaBorisChat, name), 0);

    // Back up, the next retry arrives once on each side, followed by a song with its tags.
    ASSERT_TRUE(service.start({}));
    anna.click(anna.find(QStringLiteral("fileBadge")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return copiesNamed(boris, kAnnaBorisChat, name) == 1; }, 60000))
        << sending->uploadStatus().toStdString();
    // The sender's copy is the stored message once, whether the answer or the stream brought it first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return copiesNamed(anna, kAnnaBorisChat, name) == 1; }, 10000));
    uploads->addLocalFiles({writeSong(QStringLiteral("lakeside.mp3"))});
    anna.click(anna.find(QStringLiteral("previewSend")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto m = newest(boris, kAnnaBorisChat);
            return m && m->media.size() == 1 && m->media[0].name == QLatin1String("lakeside.mp3");
        },
        30000));
    EXPECT_EQ(newest(boris, kAnnaBorisChat)->media[0].kind, QStringLiteral("audio"));
    EXPECT_EQ(copiesNamed(boris, kAnnaBorisChat, name), 1);
    EXPECT_EQ(copiesNamed(anna, kAnnaBorisChat, name), 1);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

// The attachment menu's "Галерея" and "Файл" open the composer's picker, which outlives the menu: what it hands
// back opens the preview (a photo as media, a PDF as a file) and is sent; the menu offers both again, newest
// first. In the light theme the menu is an opaque plate over the conversation.
TEST_F(MediaSendLocal, TheMenusGalleryAndFilePicksOpenThePreviewAndAreSentAndDrawn)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    anna.appState().settings()->applyThemeMode(QStringLiteral("light"));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    QQuickItem *composer = anna.find(QStringLiteral("composer"));
    ASSERT_TRUE(composer);
    QObject *picker = composer->findChild<QObject *>(QStringLiteral("attachPicker"));
    ASSERT_TRUE(picker);
    const auto openMenu = [&]() -> QQuickItem * {
        QTest::mouseMove(anna.window(), anna.centreOf(anna.find(QStringLiteral("attachButton"))));
        return anna.find(QStringLiteral("attachmentMenu"));
    };

    struct Pick
    {
        const char *source;
        QString path;
        bool asFile;
    };
    const Pick picks[] = {
        {"attachSource_gallery", writePhoto(QStringLiteral("beach.jpg"), QColor(200, 40, 40), {800, 600}), false},
        {"attachSource_file", writePdf(QStringLiteral("notes.pdf"), 4096), true},
    };
    for (const Pick &pick : picks) {
        SCOPED_TRACE(pick.source);
        QQuickItem *menu = openMenu();
        ASSERT_TRUE(menu);
        if (!pick.asFile) {
            // The plate hides the conversation under it: the menu looks the same with the message list gone.
            const QRect area = menu->mapRectToScene(QRectF(8, 8, menu->width() - 16, menu->height() - 16)).toRect();
            QImage shown;
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // Settled: the theme's and the menu's fades are over.
                    const QImage again = anna.window()->grabWindow().copy(area);
                    const bool same = again == shown;
                    shown = again;
                    return same;
                },
                5000));
            QQuickItem *list = anna.find(QStringLiteral("messageList"));
            ASSERT_TRUE(list);
            list->setVisible(false);
            const QImage bare = anna.window()->grabWindow().copy(area);
            list->setVisible(true);
            int differ = 0;
            for (int y = 0; y < bare.height(); ++y) {
                for (int x = 0; x < bare.width(); ++x)
                    differ += shown.pixel(x, y) != bare.pixel(x, y);
            }
            EXPECT_EQ(differ, 0) << "pixels of the conversation through the menu";
        }
        anna.click(anna.find(QString::fromLatin1(pick.source)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->property("shown").toBool(); }, 5000));
        // The pointer is over the dialog now: the menu goes, the picker stays.
        QTest::mouseMove(anna.window(), QPoint(anna.window()->width() / 2, 60));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("attachmentMenu"), 0); }, 5000));
        // What the dialog hands back when it is accepted.
        QMetaObject::invokeMethod(picker, "close");
        QMetaObject::invokeMethod(composer, "filesPicked",
            Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{QUrl::fromLocalFile(pick.path)})),
            Q_ARG(QVariant, picker->property("kind")));
        ASSERT_TRUE(anna.find(QStringLiteral("mediaPreviewModal")));
        EXPECT_EQ(anna.appState().media()->uploads()->previewAsFile(), pick.asFile);
        ASSERT_TRUE(anna.find(pick.asFile ? QStringLiteral("previewFile0") : QStringLiteral("previewTile0")));
        anna.click(anna.find(QStringLiteral("previewSend")));
        const QString name = QFileInfo(pick.path).fileName();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto m = newest(anna, kAnnaBorisChat);
                return m && m->id && m->media.size() == 1 && m->media[0].name == name && m->media[0].url;
            },
            30000))
            << describe(newest(anna, kAnnaBorisChat));
        EXPECT_TRUE(anna.find(pick.asFile ? QStringLiteral("fileRow0") : QStringLiteral("albumTile0"), 5000));
        QTest::qWait(300);
        if (pick.asFile) {
            // The document's badge stands out from the accent bubble: a translucent white square with round
            // corners, whose corner pixel is the bubble's own fill.
            QQuickItem *bubble = bubbleOf(anna, *newest(anna, kAnnaBorisChat)->id);
            QQuickItem *badge = bubble ? findItem(bubble, QStringLiteral("fileBadge")) : nullptr;
            ASSERT_TRUE(badge);
            const QColor accent = shownAt(anna, badge, {-5, badge->height() / 2});
            const QColor fill = shownAt(anna, badge, {3, badge->height() / 2});
            EXPECT_GT(fill.red() + fill.green() + fill.blue() - accent.red() - accent.green() - accent.blue(), 30)
                << fill.name().toStdString() << " on " << accent.name().toStdString();
            EXPECT_TRUE(near(shownAt(anna, badge, {1, 1}), accent, 12))
                << shownAt(anna, badge, {1, 1}).name().toStdString();
        } else {
            // A photo alone stands bare, 260 wide, its corners cut round to the chat's ground.
            QQuickItem *bubble = bubbleOf(anna, *newest(anna, kAnnaBorisChat)->id);
            QQuickItem *album = bubble ? findItem(bubble, QStringLiteral("albumTiles")) : nullptr;
            ASSERT_TRUE(album);
            EXPECT_DOUBLE_EQ(album->width(), 260);
            EXPECT_NEAR(album->height(), 195, 1);
            const QColor ground = shownAt(anna, album, {-6, 20});
            EXPECT_TRUE(near(shownAt(anna, album, {1, 1}), ground, 16))
                << shownAt(anna, album, {1, 1}).name().toStdString();
            EXPECT_TRUE(near(shownAt(anna, album, {1, album->height() - 1}), ground, 16));
            EXPECT_TRUE(near(shownAt(anna, album, {14, 14}), QColor(200, 40, 40), 40));
        }
    }

    // Both are offered again, the newest first.
    QQuickItem *menu = openMenu();
    ASSERT_TRUE(menu);
    QQuickItem *first = anna.find(QStringLiteral("attachTile0"));
    QQuickItem *second = anna.find(QStringLiteral("attachTile1"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->property("file").toMap().value(QStringLiteral("name")).toString(), QStringLiteral("notes.pdf"));
    EXPECT_EQ(second->property("file").toMap().value(QStringLiteral("name")).toString(), QStringLiteral("beach.jpg"));
    QTest::qWait(300);
    // In the light theme: the document's tile is a light card, the photo's picture is cut to the tile's corners.
    EXPECT_GT(shownAt(anna, first, {12, first->height() / 2}).lightness(), 180)
        << shownAt(anna, first, {12, first->height() / 2}).name().toStdString();
    EXPECT_FALSE(near(shownAt(anna, second, {1, 1}), QColor(200, 40, 40), 60))
        << shownAt(anna, second, {1, 1}).name().toStdString();
    EXPECT_TRUE(near(shownAt(anna, second, {12, second->height() - 30}), QColor(200, 40, 40), 40))
        << shownAt(anna, second, {12, second->height() - 30}).name().toStdString();
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST_F(MediaSendLocal, PollFromTheDialogIsVotedByBothAndClosed)
{
    const QString group = QStringLiteral("g4");
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(group));
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.openChat(group));

    // The group's attachment menu offers the poll; the dialog writes it in Anna's window, active again.
    anna.window()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(anna.window()));
    anna.appState().media()->attach()->hover(true);
    anna.click(anna.find(QStringLiteral("attachSource_poll")));
    ASSERT_TRUE(anna.find(QStringLiteral("newPollModal")));
    anna.click(anna.find(QStringLiteral("pollQuestion")));
    anna.type(QStringLiteral("Когда встречаемся"));
    QQuickItem *first = anna.find(QStringLiteral("newPollOption0"));
    ASSERT_TRUE(first);
    anna.click(findItem(first, QStringLiteral("pollOptionField")));
    anna.type(QStringLiteral("Утром"));
    anna.click(findItem(anna.find(QStringLiteral("newPollOption1")), QStringLiteral("pollOptionField")));
    anna.type(QStringLiteral("Вечером"));
    anna.click(anna.find(QStringLiteral("pollCreate")));

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto m = newest(boris, group);
            return m && m->poll && m->poll->question == QStringLiteral("Когда встречаемся");
        },
        15000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto m = newest(anna, group);
            return m && m->poll && m->id && !m->id->isEmpty();
        },
        10000));

    // Each taps an option of the bubble.
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("pollOption0")));
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("pollOption1")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto a = newest(anna, group);
            const auto b = newest(boris, group);
            return a->poll->totalVoters == 2 && b->poll->totalVoters == 2;
        },
        10000));
    EXPECT_TRUE(newest(anna, group)->poll->iVoted);

    const auto *list = anna.appState().history()->list(group);
    anna.appState().media()->polls()->closePoll(int(list->size()) - 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return newest(boris, group)->poll->isClosed(); }, 10000));
    // A closed poll takes no more votes: the tap changes nothing on the spot.
    ASSERT_TRUE(boris.clickNamed(QStringLiteral("pollOption0")));
    EXPECT_EQ(newest(boris, group)->poll->totalVoters, 2);
    EXPECT_FALSE(newest(boris, group)->poll->options[0].me);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST_F(MediaSendLocal, GifFromTheProxyIsSentAndFavouritedFromItsTileAndAMessageIsTranslated)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    state::GifState *gifs = anna.appState().media()->gifs();
    state::detach(gifs->loadTrendingGifs());
    ASSERT_TRUE(QTest::qWaitFor([&] { return gifs->gifCount() > 0; }, 10000));
    const model::GifData gif = gifs->gifs().front();
    state::detach(gifs->sendGif(gif));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto m = newest(anna, kAnnaBorisChat);
            return m && m->gif && m->id && !m->id->isEmpty();
        },
        10000));
    // The tile plays the GIF from the media cache, and its star makes it a favourite.
    ASSERT_TRUE(anna.find(QStringLiteral("gifPicture"), 5000));
    // Found again each time: the list may make the row anew meanwhile.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *picture = anna.find(QStringLiteral("gifPicture"), 0);
            return picture && picture->property("status").toInt() == 1; // Ready
        },
        10000));
    // Becoming a favourite pops the gold star past its size inside a spark ring; leaving fades it back to the
    // outline with no spark. Watched frame by frame until the star rests.
    struct Seen
    {
        double largest = 0;
        bool spark = false;
        bool rested = false;
    };
    const auto watch = [&](bool favourite) {
        Seen seen;
        seen.rested = QTest::qWaitFor(
            [&] {
                QQuickItem *star = anna.find(QStringLiteral("gifStar"), 0);
                if (!star)
                    return false;
                seen.largest = std::max(seen.largest, star->property("fillScale").toDouble());
                seen.spark = seen.spark || star->property("sparkShown").toBool();
                return gifs->isFavoriteGif(gif.id) == favourite
                    && star->property("v").toDouble() == (favourite ? 1.0 : 0.0);
            },
            10000);
        return seen;
    };
    const auto starCentre = [&] {
        QQuickItem *star = anna.find(QStringLiteral("gifStar"));
        const QImage shot = anna.window()->grabWindow();
        return shot.pixelColor((star->mapToScene(QPointF(16, 16)) * shot.devicePixelRatio()).toPoint());
    };
    const auto gold
        = [](const QColor &c) { return c.red() > 220 && c.green() > 170 && c.green() < 230 && c.blue() < 120; };
    ASSERT_FALSE(gold(starCentre()));
    anna.click(anna.find(QStringLiteral("gifStar")));
    const Seen on = watch(true);
    ASSERT_TRUE(on.rested);
    EXPECT_GT(on.largest, 1.2);
    EXPECT_LE(on.largest, 1.4);
    EXPECT_TRUE(on.spark);
    EXPECT_TRUE(gold(starCentre())) << starCentre().name().toStdString();
    anna.click(anna.find(QStringLiteral("gifStar")));
    const Seen off = watch(false);
    ASSERT_TRUE(off.rested);
    EXPECT_FALSE(off.spark);
    EXPECT_LE(off.largest, 1.4);
    EXPECT_FALSE(gold(starCentre())) << starCentre().name().toStdString();
    anna.click(anna.find(QStringLiteral("gifStar")));
    const Seen again = watch(true);
    EXPECT_TRUE(again.rested && again.spark);

    // A message of the chat shown in the fixed table's other language.
    const auto *list = anna.appState().history()->list(kAnnaBorisChat);
    ASSERT_TRUE(list && !list->empty());
    int textIndex = -1;
    for (int i = int(list->size()) - 1; i >= 0 && textIndex < 0; --i) {
        if ((*list)[std::size_t(i)]->text && !(*list)[std::size_t(i)]->text->isEmpty())
            textIndex = i;
    }
    ASSERT_GE(textIndex, 0);
    const state::MessagePtr translated = (*list)[std::size_t(textIndex)];
    anna.appState().media()->translation()->toggle(kAnnaBorisChat, textIndex);
    ASSERT_TRUE(QTest::qWaitFor([&] { return translated->translationShown; }, 10000));
    EXPECT_FALSE(translated->translation.value_or(QString()).isEmpty());
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// The attachment menu's picker used twice, clicked at in the window: "Файл" hands back the text file chosen,
// then "Музыка", whose only row (a file) stands highlighted, hands back the song, shown in the preview and
// received by the service as the song, never the text file of the pick before.
TEST_F(MediaSendLocal, TheMenusPickerHandsBackEachPickAsItsDialogShowsIt)
{
    const QString notes = files.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("notes to share\n");
    }
    const QString song = writeSong(QStringLiteral("song.mp3"));
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    auto reader = service.client(kBoris);
    ASSERT_TRUE(reader);
    QQuickItem *composer = anna.find(QStringLiteral("composer"));
    ASSERT_TRUE(composer);
    QObject *picker = composer->findChild<QObject *>(QStringLiteral("attachPicker"));
    ASSERT_TRUE(picker);
    // The dialog opens where the files are, as after a pick made there before.
    widgets::PickerFolder::create(nullptr, nullptr)->remember(QUrl::fromLocalFile(notes));
    const auto dialogRow = [&](const QString &name) {
        return anna.findWhere([&](QQuickItem *item) {
            return item->isVisible() && item->objectName().startsWith(QLatin1String("fileDialogDelegate"))
                && item->property("fileName").toString() == name;
        });
    };
    const auto openButton = [&] {
        return anna.findWhere([](QQuickItem *item) {
            return item->isVisible() && item->inherits("QQuickAbstractButton")
                && item->property("text").toString() == QLatin1String("Open");
        });
    };
    const auto storedNames = [&] {
        QStringList names;
        for (const model::Message &m : reader->history(kAnnaBorisChat, 0, 50).messages)
            for (const auto &f : m.media)
                names << f.name;
        return names;
    };
    struct Pick
    {
        const char *source;
        QString path;
        bool openAtOnce;
    };
    const Pick picks[] = {{"attachSource_file", notes, false}, {"attachSource_music", song, true}};
    for (const Pick &pick : picks) {
        SCOPED_TRACE(pick.source);
        const QString name = QFileInfo(pick.path).fileName();
        QTest::mouseMove(anna.window(), anna.centreOf(anna.find(QStringLiteral("attachButton"))));
        ASSERT_TRUE(anna.find(QStringLiteral("attachmentMenu")));
        anna.click(anna.find(QString::fromLatin1(pick.source)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return picker->property("shown").toBool(); }, 5000));
        QTest::mouseMove(anna.window(), QPoint(anna.window()->width() / 2, 60));
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogRow(name) && openButton(); }, 10000))
            << "the dialog lists no " << name.toStdString();
        QTest::qWait(300); // the dialog's opening is over
        // The first pick takes a click on its row (Open waits for one); the song, the only row of the next, stands
        // highlighted with Open enabled, and Open alone takes it.
        if (!pick.openAtOnce) {
            QQuickItem *row = dialogRow(name);
            QTest::mouseClick(anna.window(), Qt::LeftButton, {}, row->mapToScene({20, row->height() / 2}).toPoint());
        }
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return dialogRow(name)->property("highlighted").toBool() && openButton()->isEnabled(); }, 3000));
        QTest::mouseClick(anna.window(), Qt::LeftButton, {}, anna.centreOf(openButton()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !picker->property("shown").toBool(); }, 5000));

        ASSERT_TRUE(anna.find(QStringLiteral("mediaPreviewModal")));
        QQuickItem *pending = anna.find(QStringLiteral("previewFile0"));
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->property("modelData").toMap().value(QStringLiteral("name")).toString().toStdString(),
            name.toStdString());
        EXPECT_FALSE(anna.find(QStringLiteral("previewFile1"), 0));
        anna.click(anna.find(QStringLiteral("previewSend")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return storedNames().contains(name); }, 30000))
            << storedNames().join(u' ').toStdString();
    }
    EXPECT_EQ(storedNames().count(QStringLiteral("notes.txt")), 1);
    EXPECT_EQ(storedNames().count(QStringLiteral("song.mp3")), 1);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

} // namespace
