// A video sent from a real window drawn with OpenGL on an X display (a second app process on an Xvfb of the
// test's own, as on a desktop), alone and in an album with a photo: both arrive at the other account with their
// captions as video tiles, and the sender's window keeps running while its inline players loop the clip.
#include "AppPeer.h"
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/composer/MediaSendState.h"
#include "state/composer/MediaTopics.h"
#include "state/stores/HistoryState.h"
#include "support/QmlHarness.h"
#include "support/XvfbDisplay.h"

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

constexpr auto kPeerFilter = "VideoSendPeer.DISABLED_Serve";

state::MessagePtr newest(LocalApp &app, const QString &chatId)
{
    const auto *list = app.appState().history()->list(chatId);
    return list && !list->empty() ? list->back() : nullptr;
}

// The sender's window, on the display the test gave it. Commands, one answer line each:
//   send <caption>|<path>[|<path>...]  sends the files with the caption through the preview, and waits until the
//                                      message is stored                       -> sent | failed <state>
//   loop                               waits until the newest message's inline video has played round once
//                                      -> looped | still <label>
void servePeer()
{
    const std::unique_ptr<LocalApp> peer = peerAppInChat(kAnnaBorisChat);
    if (!peer)
        return;
    LocalApp &app = *peer;
    servePeerVerbs([&](const QString &verb, const QString &arg) {
        if (verb == QLatin1String("send")) {
            QStringList parts = arg.split(u'|');
            const QString caption = parts.takeFirst();
            // A display without a window manager gives no window the keys until it asks.
            app.window()->requestActivate();
            if (!QTest::qWaitForWindowActive(app.window())) {
                peerSay("failed inactive");
                return;
            }
            app.appState().media()->uploads()->addLocalFiles(parts);
            app.click(app.find(QStringLiteral("previewCaption")));
            app.type(caption);
            app.click(app.find(QStringLiteral("previewSend")));
            const bool stored = QTest::qWaitFor(
                [&] {
                    const auto m = newest(app, kAnnaBorisChat);
                    return m && m->text == caption && m->id && !m->id->isEmpty()
                        && m->uploadStatus() == QLatin1String("done");
                },
                60000);
            const auto m = newest(app, kAnnaBorisChat);
            peerSay(stored ? "sent" : "failed " + (m ? m->uploadStatus().toStdString() : std::string("none")));
        } else if (verb == QLatin1String("loop")) {
            // The label counts the time left down while the video plays; once it goes up again the clip came round.
            QString last;
            bool wentDown = false;
            bool looped = false;
            (void)QTest::qWaitFor(
                [&] {
                    QQuickItem *label = app.find(QStringLiteral("videoLabel"), 0);
                    const QString text = label ? label->property("text").toString() : QString();
                    if (!app.find(QStringLiteral("inlineVideo"), 0) || text.isEmpty())
                        return false;
                    if (!last.isEmpty() && text < last)
                        wentDown = true;
                    looped = wentDown && !last.isEmpty() && text > last;
                    last = text;
                    return looped;
                },
                60000);
            peerSay(looped ? "looped" : "still " + last.toStdString());
        } else {
            peerSay("failed unknown");
        }
    });
}

} // namespace

TEST(VideoSendPeer, DISABLED_Serve)
{
    servePeer();
}

TEST(VideoSendLocal, AVideoAloneAndInAnAlbumWithAPhotoArriveWhileTheSenderPlaysThem)
{
    if (!testsupport::XvfbDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed";
    QTemporaryDir files;
    // The clip as a phone or a screen recorder makes it: 6 s of 640x360 H.264 with AAC sound.
    const QString clip = files.filePath(QStringLiteral("clip.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("testsrc2=size=640x360:rate=25"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"), QStringLiteral("-t"),
            QStringLiteral("6"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"),
            QStringLiteral("-y"), clip});
    ASSERT_TRUE(ffmpeg.waitForFinished(60000));
    ASSERT_EQ(ffmpeg.exitCode(), 0);
    const QString photo = files.filePath(QStringLiteral("photo.jpg"));
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(photo, "JPG", 85));

    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.start({QStringLiteral("1280x800x24")}));
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
    Peer anna;
    anna.env.insert(QStringLiteral("DISPLAY"), display.name());
    anna.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ASSERT_TRUE(anna.start(service, kAnna, kPeerFilter));

    // The clip alone, then in an album after a photo: each arrives at Boris with its caption and a video tile.
    struct Case
    {
        QString caption;
        QStringList paths;
    };
    const Case cases[] = {
        {QStringLiteral("video probe"), {clip}},
        {QStringLiteral("album probe"), {photo, clip}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        ASSERT_EQ(
            anna.ask(QStringLiteral("send ") + c.caption + u'|' + c.paths.join(u'|'), 90000), QStringLiteral("sent"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const auto m = newest(boris, kAnnaBorisChat);
                return m && m->text == c.caption && m->media.size() == c.paths.size();
            },
            15000));
        const auto arrived = newest(boris, kAnnaBorisChat);
        EXPECT_EQ(arrived->media.back().kind, QStringLiteral("video"));
        EXPECT_FALSE(arrived->media.back().url.value_or(QString()).isEmpty());
        EXPECT_TRUE(boris.find(QStringLiteral("albumTile%1").arg(c.paths.size() - 1), 5000));
        QQuickItem *list = boris.find(QStringLiteral("messageList"));
        ASSERT_TRUE(list);
        // The sender's window plays its own copy inline and lives on (the answer comes from a running process).
        const QString played = anna.ask(QStringLiteral("loop"), 90000);
        EXPECT_EQ(played, QStringLiteral("looped"));
    }
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}
