// Real playback with libmpv (null outputs) of a video made by ffmpeg: the resume applies once and keeps a paused
// video paused, seeking moves the position, the display is kept awake while it plays (a stand-in ScreenSaver on
// the private session bus), and the player's equaliser reaches mpv's audio filter.
#include "features/viewer/VideoPlayer.h"
#include "services/desktop/ScreenAwake.h"
#include "services/playback/MpvPlayer.h"
#include "services/playback/PlaybackService.h"
#include "support/SpinUntil.h"
#include "support/Wait.h"

#include <QDBusConnection>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The freedesktop ScreenSaver as the session bus offers it, counting what it is asked.
class StandInScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Cookies handed out and not yet given back. The tests poll this list: while it is empty,
    // nothing holds the display awake.
    QList<uint> held;
    int inhibits = 0;
    int releases = 0;

public slots:
    // The object is exported with ExportScriptableSlots, so without Q_SCRIPTABLE this slot would
    // not be reachable over the bus. The count goes up first, so the first cookie is 101, the next
    // 102, and none repeats.
    Q_SCRIPTABLE uint Inhibit(const QString &, const QString &)
    {
        ++inhibits;
        held << uint(100 + inhibits);
        return held.last();
    }
    // An unknown cookie still raises the count but leaves the list as it was. Comparing releases
    // with inhibits therefore shows a double release that an empty list alone would hide.
    Q_SCRIPTABLE void UnInhibit(uint cookie)
    {
        ++releases;
        held.removeAll(cookie);
    }
};

// Blocks for up to 60 s while ffmpeg draws a 25 fps test picture with a 440 Hz tone. A non-zero
// exit code gives an empty string, which SetUp turns into a failure. The tone matters too: the
// equaliser test plays this same clip as audio.
QString makeVideo(const QString &folder, int seconds)
{
    const QString out = folder + QStringLiteral("/clip.mp4");
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-f", "lavfi", "-i",
            QStringLiteral("testsrc=duration=%1:size=160x120:rate=25").arg(seconds), "-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-pix_fmt", "yuv420p", "-shortest", out});
    ffmpeg.waitForFinished(60000);
    return ffmpeg.exitCode() == 0 ? out : QString();
}

} // namespace

class VideoPlayback : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString video;
    StandInScreenSaver saver;

    // The null outputs are set before a test body constructs its player. A failed ASSERT here
    // makes gtest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        viewer::VideoPlayer::setTestOptions({{"vo", "null"}, {"ao", "null"}});
        video = makeVideo(dir.path(), 4);
        ASSERT_FALSE(video.isEmpty()) << "ffmpeg made no video";
        QDBusConnection bus = QDBusConnection::sessionBus();
        ASSERT_TRUE(bus.isConnected()) << "runs on a private session bus";
        // Claiming the name fails if another program on this bus already owns it, hence the
        // private session bus.
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        ASSERT_TRUE(bus.registerObject(
            QStringLiteral("/org/freedesktop/ScreenSaver"), &saver, QDBusConnection::ExportScriptableSlots));
    }
    // Runs before the fixture's members are destroyed, so the bus lets go of the saver while it
    // still exists. The player options belong to the class, not to one player, and would otherwise
    // carry over into later tests.
    void TearDown() override
    {
        QDBusConnection::sessionBus().unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
        QDBusConnection::sessionBus().unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
        viewer::VideoPlayer::setTestOptions({});
    }
};

TEST_F(VideoPlayback, ResumesOncePausedSeeksAndKeepsTheDisplayAwakeOnlyWhilePlaying)
{
    viewer::VideoPlayer player;
    // Opened from picture-in-picture at 1.5 s, paused: it stays paused there.
    player.start(QString(), video, false, 1500, 1.0, 35);
    ASSERT_TRUE(spinUntil([&] { return player.durationMs() > 3000; }, 10000));
    // The resume is waited for, since it shows up some time after the duration is known. The 100
    // ms margin allows for a seek that does not land exactly on 1500.
    ASSERT_TRUE(spinUntil([&] { return std::abs(player.positionMs() - 1500) < 100; }, 5000)) << player.positionMs();
    EXPECT_FALSE(player.playing());
    EXPECT_DOUBLE_EQ(player.volume(), 35);
    EXPECT_EQ(saver.inhibits, 0);

    player.toggle();
    // 1700 lies beyond the 1600 that the resume check still accepts, so passing it proves that
    // time is running.
    ASSERT_TRUE(spinUntil([&] { return player.playing() && player.positionMs() > 1700; }, 5000));
    // The cookie comes back in a D-Bus reply, so it is polled for rather than read right after the
    // toggle.
    ASSERT_TRUE(spinUntil([&] { return player.awake()->cookie().has_value(); }, 5000)) << "the display stays on";
    EXPECT_EQ(saver.held.size(), 1);

    player.seek(500);
    // The position was above 1700 before the seek, so a value under 1200 can only come from it.
    // The bound leaves 700 ms for playback to run on from 500 meanwhile.
    ASSERT_TRUE(spinUntil([&] { return player.positionMs() < 1200; }, 5000));
    player.pause();
    ASSERT_TRUE(spinUntil([&] { return !player.playing() && saver.held.isEmpty(); }, 5000)) << "released on pause";

    // The end of the clip: completed; a toggle starts it again from 0.
    player.seek(3900);
    player.play();
    // From 3900 about 100 ms of the four-second clip are left, so the end comes quickly.
    ASSERT_TRUE(spinUntil([&] { return player.completed(); }, 8000));
    ASSERT_TRUE(spinUntil([&] { return saver.held.isEmpty(); }, 5000));
    player.toggle();
    // If the 1500 ms resume were applied a second time, the position would start above this bound.
    ASSERT_TRUE(spinUntil([&] { return player.playing() && player.positionMs() < 1000; }, 5000));
    player.stop();
    ASSERT_TRUE(spinUntil([&] { return saver.held.isEmpty(); }, 5000)) << "released when the page goes";
    // Pause, the end of the clip and stop have all let go by now, and none of them released twice.
    EXPECT_EQ(saver.inhibits, saver.releases);
}

TEST_F(VideoPlayback, AMinimisedWindowPausesAndNothingResumesByItself)
{
    viewer::VideoPlayer player;
    player.start(QString(), video, true, -1, 1.5, 100);
    ASSERT_TRUE(spinUntil([&] { return player.playing(); }, 10000));
    player.windowVisibility(QWindow::Windowed); // focus changes and a normal window do nothing
    EXPECT_TRUE(player.playing());
    player.windowVisibility(QWindow::Minimized);
    ASSERT_TRUE(spinUntil([&] { return !player.playing(); }, 5000));
    player.windowVisibility(QWindow::Windowed);
    // There is no change to wait for, so a fixed wait with the event loop running gives an
    // unwanted resume time to happen.
    QTest::qWait(200);
    EXPECT_FALSE(player.playing());
}

TEST_F(VideoPlayback, SourcesOtherThanLocalFilesNeedTheServiceHost)
{
    viewer::VideoPlayer player;
    player.start(QStringLiteral("https://evil.example/v.mp4"), QString(), true, -1, 1, 100);
    QTest::qWait(100);
    EXPECT_FALSE(player.started()) << "no service address book: a remote address never opens";
}

TEST_F(VideoPlayback, TheEqualiserChangesMpvsAudioFilter)
{
    // The service gets its null outputs through its own options, not through the ones SetUp gave
    // to VideoPlayer.
    services::PlaybackService::Options options;
    options.playerOptions = {{"ao", "null"}, {"vo", "null"}};
    services::PlaybackService service(options);
    model::Message m;
    m.id = QStringLiteral("m");
    model::MediaFile f;
    f.kind = QStringLiteral("audio");
    f.name = QStringLiteral("clip.mp4");
    f.path = video;
    m.media = {f};
    auto task = service.playMusic(QStringLiteral("c"), m, m.media[0], video, QStringLiteral("t"));
    // Past 100 ms the clip is really playing, so the equaliser is switched on and off during
    // playback.
    ASSERT_TRUE(spinUntil([&] { return service.mediaPlayer() && service.positionMs() > 100; }, 10000));
    service.setEqPreset({7, 6, 5, 3, 1, 0, 0, 0, 0, 0});
    service.setEqEnabled(true);
    // Asks the player again at each call, because the filter changes some time after the setter
    // returns. "none" replaces a missing answer, so the polling can go on.
    const auto filter = [&] { return wait(service.mediaPlayer()->audioFilter()).value_or(QStringLiteral("none")); };
    ASSERT_TRUE(spinUntil([&] { return filter().contains("equalizer"); }, 5000)) << filter().toStdString();
    service.setEqEnabled(false);
    ASSERT_TRUE(spinUntil([&] { return !filter().contains("equalizer"); }, 5000));
    service.stop();
}

#include "VideoPlaybackTest.moc"
