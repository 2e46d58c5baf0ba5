/*
 * Plays generated clips through PlaybackService and MpvPlayer with the real engine but null
 * outputs, so no sound card or screen is needed. Small WAV files are built in memory, written to a
 * temporary folder and wrapped in messages. Results arrive through the event loop, so the tests
 * wait for a condition with a time limit instead of expecting it at once. The first group checks
 * plain rules such as formats, limits and clip identity. The last test holds the audio output
 * stuck to show that the calling thread stays free.
 */
#include "services/playback/PlaybackService.h"
#include "services/playback/MpvLibrary.h"
#include "services/playback/MpvPlayer.h"

#include "support/StuckAudio.h"
#include "support/Wait.h"
#include "util/Clock.h"
#include "util/EqShare.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>

#include <mpv/client.h>

using namespace services;
using std::chrono::milliseconds;

namespace {

// Low byte first, as RIFF files store numbers: 0x1234 becomes 34 12.
QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v)) + char(v >> 8);
}

QByteArray le32(quint32 v)
{
    return le16(quint16(v)) + le16(quint16(v >> 16));
}

// One INFO entry: a four-letter id, a size and the text with its closing zero. RIFF chunks start
// at even offsets, so an odd value gets one more zero: " Tune " is 6 letters, 7 with the zero and
// 8 after filling, and 8 is the size written.
QByteArray infoItem(const char *id, const QByteArray &text)
{
    QByteArray value = text + '\0';
    if (value.size() % 2)
        value += '\0';
    return QByteArray(id, 4) + le32(quint32(value.size())) + value;
}

// A mono 16-bit WAV of a 440 Hz tone, with title and artist in a LIST INFO chunk when given.
QByteArray wav(int ms, const QByteArray &title = {}, const QByteArray &artist = {})
{
    const int rate = 8000;
    QByteArray pcm;
    // At 8000 samples a second, 600 ms gives 4800 samples, or 9600 bytes.
    const int samples = rate * ms / 1000;
    for (int i = 0; i < samples; ++i)
        pcm += le16(quint16(qint16(8000 * std::sin(2 * M_PI * 440 * i / rate))));
    QByteArray info;
    // The title decides: an artist given without a title is not written.
    if (!title.isEmpty()) {
        const QByteArray items = QByteArray("INFO") + infoItem("INAM", title) + infoItem("IART", artist);
        info = QByteArray("LIST") + le32(quint32(items.size())) + items;
    }
    // These fields add up to the 16 bytes stated for the chunk: PCM, one channel, the sample rate,
    // 16000 bytes a second, 2 bytes a sample and 16 bits.
    const QByteArray fmt = le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16);
    const QByteArray body
        = QByteArray("WAVE") + "fmt " + le32(16) + fmt + info + "data" + le32(quint32(pcm.size())) + pcm;
    // The outer size counts what follows it, not the eight bytes of "RIFF" and the size itself.
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

// The declared length defaults to one second, which differs from the real length of the clips used
// here. A test can therefore tell whether a duration came from the message or from the engine.
model::Message voiceMessage(const QString &id, const QString &path, const QString &dur = QStringLiteral("0:01"))
{
    model::Message m;
    m.id = id;
    model::VoiceData voice;
    voice.dur = dur;
    voice.path = path;
    m.voice = voice;
    return m;
}

// The id is optional because clip identity is also tested for messages that have none.
model::Message circleMessage(std::optional<QString> id, const QString &path)
{
    model::Message m;
    m.id = id;
    model::CircleVideo circle;
    circle.path = path;
    m.circle = circle;
    return m;
}

// Discards sound and picture, names media.test as the media host and sets the video attach wait to
// zero, as these tests attach no view.
PlaybackService::Options nullOutput()
{
    PlaybackService::Options options;
    options.playerOptions = {{"ao", "null"}, {"vo", "null"}};
    options.mediaHost = QStringLiteral("media.test");
    options.videoAttachWaitMs = 0;
    return options;
}

class PlaybackTest : public ::testing::Test
{
protected:
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The file object closes as the function returns, so the content is on disk before a
        // player opens the path.
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

TEST(PlaybackFormat, ClipDurationsAndSpeedLabels)
{
    // Just minutes and seconds are understood, so three parts give zero. A part that is not a
    // number counts as zero: "a:05" is five seconds.
    EXPECT_EQ(parseClipDur(QStringLiteral("1:05")), milliseconds(65000));
    EXPECT_EQ(parseClipDur(QStringLiteral("0:00")), milliseconds(0));
    EXPECT_EQ(parseClipDur(QStringLiteral("1:02:03")), milliseconds(0));
    EXPECT_EQ(parseClipDur(QStringLiteral("a:05")), milliseconds(5000));
    EXPECT_EQ(fmtClip(milliseconds(65000)), QStringLiteral("1:05"));
    // 40000000 ms would be 666:40; the text stops at 599:59. Negative positions show as 0:00.
    EXPECT_EQ(fmtClip(milliseconds(40000000)), QStringLiteral("599:59"));
    EXPECT_EQ(fmtClip(milliseconds(-5000)), QStringLiteral("0:00"));
    EXPECT_EQ(fmtSpeed(1.0), QStringLiteral("1"));
    EXPECT_EQ(fmtSpeed(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(fmtSpeed(1.25), QStringLiteral("1.25"));
    EXPECT_EQ(playbackKindText(PlaybackKind::Circle), QStringLiteral("PlaybackKind.circle"));

    model::MediaFile song;
    song.name = QStringLiteral("track.flac");
    // Either a known extension or an audio MIME type is enough: notes.txt turns into audio once
    // its type says so.
    EXPECT_TRUE(isAudioFile(song));
    song.name = QStringLiteral("notes.txt");
    EXPECT_FALSE(isAudioFile(song));
    song.mime = QStringLiteral("audio/x-whatever");
    EXPECT_TRUE(isAudioFile(song));
}

TEST(PlaybackSettings, SpeedVolumeAndMute)
{
    PlaybackService service(nullOutput());
    // Each of the five setSpeed calls and two toggles below reports a change, which makes the
    // seven expected further down.
    QSignalSpy changed(&service, &PlaybackService::changed);
    // Speeds are held between 0.5 and 2.0, and the label shows two decimals at most.
    service.setSpeed(2.5);
    EXPECT_EQ(service.speed(), 2.0);
    EXPECT_EQ(service.speedLabel(), QStringLiteral("2X"));
    service.setSpeed(1.234);
    EXPECT_EQ(service.speedLabel(), QStringLiteral("1.23X"));
    service.setSpeed(0.1);
    EXPECT_EQ(service.speed(), 0.5);
    service.setSpeed(1.5);
    service.setSpeed(1.0);
    service.toggleSpeed();
    EXPECT_EQ(service.speed(), 1.5);
    service.toggleSpeed();
    EXPECT_EQ(service.speed(), 1.0);
    EXPECT_EQ(changed.count(), 7);

    // Volume zero and muted are separate states. Setting a volume above zero also lifts the mute.
    service.setVolume(0);
    EXPECT_FALSE(service.muted());
    service.toggleMuted();
    EXPECT_TRUE(service.muted());
    service.setVolume(0.4);
    EXPECT_FALSE(service.muted());
    EXPECT_DOUBLE_EQ(service.volume(), 0.4);
    service.setVolume(7);
    EXPECT_DOUBLE_EQ(service.volume(), 1.0);
    // Corners past the last one, 3, are pulled back to it.
    service.setPipCorner(9);
    EXPECT_EQ(service.pipCorner(), 3);
}

TEST(PlaybackEqualiser, FilterTextAndShareLinks)
{
    // The remaining bands are zero. 0.04 rounds to 0.0 at the one decimal written, so that band is
    // left out of the filter as if it were flat.
    std::array<double, 10> gains{3, 0, 0.04};
    EXPECT_EQ(PlaybackService::eqFilterText(true, gains), QStringLiteral("lavfi=[equalizer=f=31:t=o:w=1.1:g=3.0]"));
    gains[9] = -12;
    EXPECT_EQ(PlaybackService::eqFilterText(true, gains),
        QStringLiteral("lavfi=[equalizer=f=31:t=o:w=1.1:g=3.0,equalizer=f=16000:t=o:w=1.1:g=-12.0]"));
    // Switched off and completely flat both give no filter text.
    EXPECT_EQ(PlaybackService::eqFilterText(false, gains), QString());
    EXPECT_EQ(PlaybackService::eqFilterText(true, {}), QString());

    PlaybackService service(nullOutput());
    EXPECT_EQ(service.eqShareText(), QStringLiteral("talvik://eq?on=0&g=0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0"));
    service.setEqEnabled(true);
    // Gains are held to 12 dB either way, so 20 becomes 12. The share text has one decimal, which
    // turns -3.25 into -3.3.
    service.setEqPreset({20, -3.25});
    EXPECT_EQ(service.eqShareText(), QStringLiteral("talvik://eq?on=1&g=12.0,-3.3,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0"));
    // Index 10 is one past the last of the ten bands, so there is nothing for it to set.
    service.setEqGain(10, 5);
    service.setEqGain(2, -40);
    EXPECT_EQ(service.eqGains()[2], -12.0);

    // Reading the link back gives the rounded value from the text, not the -3.25 that was set.
    EXPECT_EQ(util::parseEqShare(service.eqShareText())->at(1), -3.3);
}

// Two messages with ids are the same clip when the ids match, whatever their paths. Without ids,
// and an empty id counts as none, the path decides. With neither, a message matches just itself,
// so two bare ones are not taken for the same clip.
TEST(PlaybackIdentity, SameClipMountsAndPip)
{
    const model::Message a = circleMessage(QStringLiteral("7"), QStringLiteral("/x.mp4"));
    const model::Message sameId = circleMessage(QStringLiteral("7"), QStringLiteral("/other.mp4"));
    const model::Message local = circleMessage(std::nullopt, QStringLiteral("/y.mp4"));
    const model::Message localTwin = circleMessage(QString(), QStringLiteral("/y.mp4"));
    const model::Message bare, bareTwin;
    EXPECT_TRUE(PlaybackService::sameClip(a, sameId));
    EXPECT_TRUE(PlaybackService::sameClip(local, localTwin));
    EXPECT_FALSE(PlaybackService::sameClip(local, a));
    EXPECT_TRUE(PlaybackService::sameClip(bare, bare));
    EXPECT_FALSE(PlaybackService::sameClip(bare, bareTwin));
    PlaybackService service(nullOutput());
    EXPECT_FALSE(service.isCurrent(a));
    service.unmountCircle(a); // never mounted: nothing happens
    EXPECT_FALSE(service.pipVisible());
}

TEST_F(PlaybackTest, VoiceNotePlaysToItsEndOnce)
{
    const QString path = file(QStringLiteral("a.wav"), wav(600));
    PlaybackService service(nullOutput());
    QList<std::shared_ptr<const NowPlaying>> completed;
    service.onCompleted = [&](std::shared_ptr<const NowPlaying> clip) { completed << clip; };
    const model::Message message = voiceMessage(QStringLiteral("m1"), path);

    wait(service.playVoice(QStringLiteral("c1"), message, QStringLiteral("Voice")));
    ASSERT_TRUE(service.hasClip());
    EXPECT_TRUE(service.isCurrent(message));
    EXPECT_EQ(service.nowPlaying()->kind, PlaybackKind::Voice);
    service.setSpeed(2.0);
    // The message declares 0:01, so 600 ms can only have come from the engine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.duration() == milliseconds(600); }, 5000));

    service.seekTo(milliseconds(300));
    // The new position is shown at once, before the engine has confirmed the seek.
    EXPECT_EQ(service.position(), milliseconds(300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completed.isEmpty(); }, 10000));
    // At its end the clip stops playing but stays loaded, so the callback can still decide what
    // comes next.
    EXPECT_FALSE(service.playing());
    EXPECT_GE(service.position(), milliseconds(300));
    EXPECT_EQ(completed.front()->message.id, QStringLiteral("m1"));
    EXPECT_EQ(completed.front()->chatId, QStringLiteral("c1"));
    ASSERT_NE(service.voicePlayer(), nullptr);
    // The end is passed on once per clip, so a repeated signal must not start a following clip
    // twice.
    emit service.voicePlayer()->endOfFile(); // an engine that reports the end twice
    EXPECT_EQ(completed.size(), 1);
    EXPECT_TRUE(service.hasClip()); // kept for the callback's choice
    service.stop();
    EXPECT_FALSE(service.hasClip());
    EXPECT_EQ(service.position(), milliseconds(0));
}

// A received note names its upload; the window's media side signs it and says where it lies (here a local
// copy), whatever host the address of the message was made with. A note of this device plays from its file.
TEST_F(PlaybackTest, AReceivedNotePlaysFromTheAddressItsUploadIsSignedAs)
{
    // Four seconds long, unlike the declared 0:01, so the duration check below proves that this
    // file was opened.
    const QString copy = file(QStringLiteral("n1.wav"), wav(4000));
    PlaybackService service(nullOutput());
    QStringList asked;
    service.setSigner([&](QString url) -> QCoro::Task<QString> {
        asked << url;
        co_return copy;
    });
    model::Message received
        = voiceMessage(QStringLiteral("m1"), QStringLiteral("https://elsewhere.example/media/n1.wav"));
    // The path points at a host that would be refused, so playback works only if the upload
    // address is signed and used instead.
    received.voice->url = QStringLiteral("/media/n1.wav");
    wait(service.playVoice(QStringLiteral("c1"), received, QStringLiteral("Boris")));
    EXPECT_EQ(asked, QStringList{QStringLiteral("/media/n1.wav")});
    ASSERT_TRUE(service.hasClip()) << "the note was not opened";
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.duration() == milliseconds(4000); }, 20000));
    service.stop();

    const QString own = file(QStringLiteral("own.wav"), wav(4000));
    model::Message mine = voiceMessage(QStringLiteral("m2"), own);
    // This message has both an upload address and a local path that exists; the local file has to
    // win.
    mine.voice->url = QStringLiteral("/media/own.wav");
    wait(service.playVoice(QStringLiteral("c1"), mine, QStringLiteral("Вы")));
    EXPECT_EQ(asked.size(), 1) << "a file of this device needs no signature";
    EXPECT_TRUE(service.hasClip());
    service.stop();
}

// libmpv and the libraries it brings are not part of a start: the first player opens it.
TEST_F(PlaybackTest, LibmpvOpensWithTheFirstPlayerOnly)
{
    // Loading is per process and is not undone between tests, so the check makes sense just when
    // no player has been made before.
    if (mpvlib::loaded())
        GTEST_SKIP() << "a player of an earlier test in this process opened it already";
    // With RTLD_NOLOAD, dlopen opens nothing: it gives a handle if the library is already in the
    // process and null otherwise.
    EXPECT_EQ(dlopen("libmpv.so.2", RTLD_LAZY | RTLD_NOLOAD), nullptr);
    PlaybackService service(nullOutput());
    EXPECT_FALSE(mpvlib::loaded());
    // Every duration the clip reports. The clip is long enough that a loaded machine cannot reach its end, and
    // let go of its duration, before the loop reads it; the test waits for the duration, not for the end.
    QList<milliseconds> durations;
    QObject::connect(&service, &PlaybackService::durationChanged, [&] { durations << service.duration(); });
    wait(service.playVoice(QStringLiteral("c1"),
        voiceMessage(QStringLiteral("m1"), file(QStringLiteral("a.wav"), wav(8000))), QStringLiteral("Voice")));
    EXPECT_TRUE(mpvlib::loaded());
    // A loaded machine (or the sanitizer build) can take seconds to open the engine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return durations.contains(milliseconds(8000)); }, 20000)) << [&] {
        // Text for a failure: lists what was reported, so a late duration can be told from a wrong
        // one.
        std::string seen;
        for (const milliseconds d : durations)
            seen += std::to_string(d.count()) + " ms ";
        return "durations reported: " + (seen.empty() ? std::string("none") : seen);
    }();
    void *open = dlopen("libmpv.so.2", RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(open, nullptr);
    // A handle obtained this way still adds a reference, which has to be given back.
    if (open)
        dlclose(open);
}

TEST_F(PlaybackTest, ANewClipSilencesTheOldPlayer)
{
    const QString longPath = file(QStringLiteral("long.wav"), wav(3000));
    const QString shortPath = file(QStringLiteral("short.wav"), wav(300));
    PlaybackService service(nullOutput());
    QList<QString> completed;
    service.onCompleted = [&](std::shared_ptr<const NowPlaying> clip) { completed << *clip->message.id; };
    const model::Message first = voiceMessage(QStringLiteral("long"), longPath);
    const model::Message second = voiceMessage(QStringLiteral("short"), shortPath);

    wait(service.playVoice(QStringLiteral("c"), first, QString()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.duration() == milliseconds(3000); }, 5000));
    // Turns null when the player is destroyed, so the test can see whether the old object still
    // exists.
    QPointer<MpvPlayer> stale = service.voicePlayer();
    // Not waited for yet: the signals below must arrive while the second clip is starting.
    auto starting = service.playVoice(QStringLiteral("c"), second, QString());
    ASSERT_TRUE(stale); // replaced, and gone only on the next loop pass
    // The three signals would change the duration, complete a clip and report a failure if the
    // service still listened to this player.
    emit stale->durationChanged(99); // events that still come from it are ignored
    emit stale->endOfFile();
    emit stale->failed(QStringLiteral("late"));
    wait(std::move(starting));
    EXPECT_TRUE(service.hasClip());
    // The long clip was replaced, not finished, so its completion must not be reported.
    EXPECT_FALSE(completed.contains(QStringLiteral("long")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !completed.isEmpty(); }, 10000));
    EXPECT_EQ(completed, QList<QString>{QStringLiteral("short")});
    // The stale player's 99 s never stands. The engine may end a clip this short before it has told its length
    // (on a busy machine it did); then the length the message declared stays.
    EXPECT_TRUE(service.duration() == milliseconds(300) || service.duration() == milliseconds(1000))
        << service.duration().count() << " ms";
    service.stop();
}

TEST_F(PlaybackTest, UnplayableSources)
{
    PlaybackService service(nullOutput());
    // A voice note that cannot be opened goes back to idle.
    wait(service.playVoice(
        QString(), voiceMessage(QStringLiteral("v"), dir.filePath(QStringLiteral("none.ogg"))), QString()));
    // Unlike music below, a voice note that fails throws nothing.
    EXPECT_FALSE(service.hasClip());
    // Another host, plain HTTP and mpv's own protocols are refused before the engine sees them.
    for (const char *source : {"https://elsewhere.test/a.ogg", "http://media.test/a.ogg", "av://lavfi:sine",
             "memory://abc", "relative.ogg"}) {
        wait(service.playVoice(QString(), voiceMessage(QStringLiteral("v"), QString::fromLatin1(source)), QString()));
        EXPECT_FALSE(service.hasClip()) << source;
    }
    // Music that cannot be opened reaches the caller and stays buffering until the next start or stop.
    model::Message message;
    model::MediaFile song;
    song.name = QStringLiteral("song.mp3");
    // The caller gets an exception here and can react to it, for example by trying another source.
    EXPECT_THROW(wait(service.playMusic(
                     QStringLiteral("c"), message, song, dir.filePath(QStringLiteral("none.mp3")), QString())),
        PlaybackOpenError);
    EXPECT_TRUE(service.buffering());
    EXPECT_TRUE(service.hasClip());
    // Stop also leads out of the state that the failed open left behind.
    service.stop();
    EXPECT_FALSE(service.buffering());
}

TEST_F(PlaybackTest, MusicReadsStreamMetadataAndTheEqualiser)
{
    // The blanks around the title check that it is trimmed before it is shown.
    const QString path = file(QStringLiteral("song.wav"), wav(3000, " Tune ", "Singer"));
    PlaybackService service(nullOutput());
    model::Message message;
    message.id = QStringLiteral("m");
    model::MediaFile song;
    song.name = QStringLiteral("song.wav");
    song.dur = QStringLiteral("0:03");
    wait(service.playMusic(QStringLiteral("c"), message, song, path, QStringLiteral("Song")));
    EXPECT_TRUE(service.isCurrentFile(message, song));
    // Equal content is not enough: the current file is recognised by the object it came from, so a
    // copy does not count.
    model::MediaFile copy = song;
    EXPECT_FALSE(service.isCurrentFile(message, copy));
    EXPECT_FALSE(service.buffering());
    // Tags arrive from the engine some time after the start, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.title().has_value(); }, 5000));
    EXPECT_EQ(service.title(), QStringLiteral("Tune"));
    EXPECT_EQ(service.artist(), QStringLiteral("Singer"));

    service.setEqEnabled(true);
    EXPECT_TRUE(service.eqSupported()); // all bands flat: empty chain
    // One raised band makes the filter text non-empty, so this time the engine has to accept a
    // real filter.
    service.setEqGain(0, 3);
    EXPECT_TRUE(service.eqSupported());
    service.pause();
    EXPECT_FALSE(service.playing());
    service.toggle();
    EXPECT_TRUE(service.playing());
    service.stop();
}

TEST_F(PlaybackTest, RoundVideoPictureInPicture)
{
    const QString path = file(QStringLiteral("round.wav"), wav(3000));
    PlaybackService service(nullOutput());
    const model::Message message = circleMessage(QStringLiteral("r1"), path);
    // A separate object with the same id, since the list and the player each hold their own
    // message.
    const model::Message bubble = circleMessage(QStringLiteral("r1"), path); // the list's own copy
    wait(service.playCircle(QStringLiteral("c"), message, QString()));
    ASSERT_NE(service.videoController(), nullptr);
    // The clip plays with no bubble on screen, so the small window shows right away.
    EXPECT_TRUE(service.pipVisible());
    QSignalSpy changed(&service, &PlaybackService::changed);
    // Mounts are counted: after two mounts the first unmount still leaves one bubble, and just the
    // second brings the small window back. Each of the four calls reports a change, including
    // those that leave the window as it was.
    service.mountCircle(bubble);
    EXPECT_FALSE(service.pipVisible());
    service.mountCircle(bubble);
    service.unmountCircle(bubble);
    EXPECT_FALSE(service.pipVisible());
    service.unmountCircle(bubble); // scrolled off screen
    EXPECT_TRUE(service.pipVisible());
    EXPECT_EQ(changed.count(), 4);
    service.stop();
    EXPECT_FALSE(service.pipVisible());
}

TEST_F(PlaybackTest, TagsAreReadOncePerFile)
{
    PlaybackService::Options options = nullOutput();
    int fetches = 0;
    options.fetch = [&](QString) -> QCoro::Task<PlaybackService::FetchResult> {
        ++fetches;
        // A successful answer of 70 MiB that holds no tags, so the result has to be empty.
        co_return PlaybackService::FetchResult{200, QByteArray(70 * 1024 * 1024, 'x')};
    };
    PlaybackService service(options);
    model::MediaFile remote;
    remote.url = QStringLiteral("https://media.test/media/big.mp3");
    // The first call starts the read and gives nothing yet. Later calls return the stored result,
    // and an empty result counts as read, so the repeated polling below causes no second fetch.
    EXPECT_FALSE(service.trackTags(remote, *remote.url));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.trackTags(remote, *remote.url).has_value(); }, 5000));
    EXPECT_TRUE(service.trackTags(remote, *remote.url)->isEmpty());
    EXPECT_EQ(fetches, 1);

    // Another host is never fetched.
    model::MediaFile foreign;
    foreign.url = QStringLiteral("https://elsewhere.test/a.mp3");
    service.trackTags(foreign, *foreign.url);
    // The refusal is also stored as a result, so the caller does not wait forever.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.trackTags(foreign, *foreign.url).has_value(); }, 5000));
    EXPECT_EQ(fetches, 1);

    // A local file by path, read on a worker.
    const QByteArray frame = QByteArray("TIT2") + QByteArray::fromHex("00000005") + QByteArray(2, 0) + '\0' + "Name";
    // A minimal ID3v2.3 tag: nine header bytes and the last byte of the size. The frame has 15
    // bytes: ten of header, one for the encoding and four letters. Each size byte carries seven
    // bits, so one byte is enough below 128.
    const QByteArray id3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00", 9) + char(frame.size()) + frame;
    model::MediaFile local;
    local.path = file(QStringLiteral("t.mp3"), id3 + QByteArray(100, '\xFF'));
    service.trackTags(local, *local.path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.trackTags(local, *local.path).has_value(); }, 5000));
    EXPECT_EQ(service.trackTags(local, *local.path)->title, QStringLiteral("Name"));
}

TEST_F(PlaybackTest, EngineSettingsReachThePlayer)
{
    const QString path = file(QStringLiteral("e.wav"), wav(2000));
    // The player is used here without the service around it, so what is read back comes from the
    // engine alone.
    auto player = MpvPlayer::create({{"ao", "null"}, {"vo", "null"}});
    ASSERT_TRUE(player);
    ASSERT_TRUE(wait(player->open(path)));
    // Asks the engine directly. The value stays -1 if the property cannot be read, which matches
    // neither expected number.
    const auto number = [&](const char *name) {
        double value = -1;
        mpv_get_property(player->core()->handle(), name, MPV_FORMAT_DOUBLE, &value);
        return value;
    };
    player->setSpeed(1.5);
    player->setVolume(40);
    // Sent, not waited for: they arrive in their own time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return number("speed") == 1.5 && number("volume") == 40; }, 5000));

    const QString eq = PlaybackService::eqFilterText(true, {3});
    EXPECT_TRUE(wait(player->setAudioFilter(eq)));
    // Just checked for being non-empty, because the engine may word the chain in its own way.
    EXPECT_FALSE(wait(player->audioFilter()).value_or(QString()).trimmed().isEmpty());
    EXPECT_FALSE(wait(player->setAudioFilter(QStringLiteral("nosuchfilter")))); // refused by the engine
    // An empty text removes the filter, and the engine then reports an empty chain.
    EXPECT_TRUE(wait(player->setAudioFilter(QString())));
    EXPECT_EQ(wait(player->audioFilter()), QString());
    EXPECT_FALSE(wait(player->open(dir.filePath(QStringLiteral("missing.wav")))));
}

namespace {

// Takes the task by value so that the coroutine owns it while it waits. The flag is shared, so it
// stays valid even if the test ends before the answer comes.
QCoro::Task<> markDone(QCoro::Task<std::optional<QString>> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

} // namespace

// An audio output that never opens stalls the engine's playback thread: the thread that runs the player keeps
// answering while a player is made, plays, is set, stopped and let go, and the engine's answers come once the
// output opens.
TEST_F(PlaybackTest, AHangingAudioOutputNeverStopsTheCallingThread)
{
    StuckAudio audio;
    ASSERT_TRUE(audio.made());
    const QString path = file(QStringLiteral("long.wav"), wav(3000, "Title", "Artist"));
    // Runs from before the first player is made, so that a pause while creating it would be
    // counted too.
    TickWatch watch;

    auto player = MpvPlayer::create(audio.options());
    ASSERT_TRUE(player);
    // Opening succeeds although the audio output does not, so a stuck device does not look like a
    // missing file.
    ASSERT_TRUE(wait(player->open(path)));
    // The output opens once audio is decoded: from then on the engine's core waits in it.
    QTest::qWait(400);
    // Shows whether the engine has answered, without waiting for it.
    auto answered = std::make_shared<bool>(false);
    auto asking = markDone(player->audioFilter(), answered);
    // These requests are handed over without waiting; any of them that waited for the engine would
    // block this thread for as long as the output is stuck.
    player->setSpeed(1.5);
    player->setVolume(30);
    player->setPaused(true);
    player->setPaused(false);
    player->seek(1.0);
    auto filterSet = player->setAudioFilter(PlaybackService::eqFilterText(true, {3}));
    auto metadata = player->metadata();
    // These are read directly, so they need a value at hand; with no video that is zero.
    EXPECT_EQ(player->videoSize(), QSize(0, 0));
    EXPECT_EQ(player->droppedFrames(), 0);
    QTest::qWait(300);
    // Guards the test itself: an answer at this point would mean the engine was never blocked.
    EXPECT_FALSE(*answered) << "the output did not hang: the test shows nothing";
    EXPECT_LT(watch.longestMs(), 1000);

    // Let go while stuck: ended on another thread; a second one is made and let go meanwhile.
    player->halt();
    // Ownership leaves the unique_ptr here, so the player is deleted by hand below.
    QPointer<MpvPlayer> second = MpvPlayer::create(audio.options()).release();
    ASSERT_TRUE(second);
    EXPECT_TRUE(wait(second->open(path)));
    QTest::qWait(300);
    delete second.data();
    QTest::qWait(100);
    EXPECT_LT(watch.longestMs(), 1000);
    // Shows that the event loop kept running; without ticks, a short longest pause would prove
    // little.
    EXPECT_GT(watch.ticks(), 50);

    // Once the output opens the engine answers what was asked.
    audio.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered; }, 10000));
    // The requests made while the engine was stuck were kept, not dropped, and now complete with
    // real results.
    EXPECT_TRUE(wait(std::move(filterSet)));
    EXPECT_TRUE(wait(std::move(metadata)).has_value());
    // The first player goes last, after its answers have arrived, and this must not hold up the
    // thread either.
    player.reset();
    QTest::qWait(200);
    EXPECT_LT(watch.longestMs(), 1000);
}
