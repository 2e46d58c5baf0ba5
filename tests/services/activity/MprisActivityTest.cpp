// Runs on a private D-Bus session (dbus-run-session): a fake media player publishes MPRIS properties and the
// activity engine reads them as the system's now-playing session.
#include "services/activity/ActivityService.h"
#include "services/activity/MediaActivityProvider.h"
#include "services/activity/MprisNowPlaying.h"
#include "services/activity/NowPlayingChannel.h"

#include "support/Wait.h"
#include "util/Clock.h"

#include <QBuffer>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace services;

namespace {

// The half of the fake player that says who it is. As an adaptor it hangs on the object given as
// its parent, which also deletes it, and its properties are served under the interface named in
// the class info.
class FakePlayerRoot : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)

public:
    explicit FakePlayerRoot(QObject *parent)
        : QDBusAbstractAdaptor(parent)
    { }
    QString identity() const { return QStringLiteral("Fake"); }
    QString desktopEntry() const { return desktop; }
    QString desktop;
};

// The half that says what is playing. The getters return the plain fields at the moment of the
// call and no change signal is sent, so a test edits a field and the next read over the bus sees
// it.
class FakePlayer : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)

public:
    explicit FakePlayer(QObject *parent)
        : QDBusAbstractAdaptor(parent)
    { }
    QString playbackStatus() const { return status; }
    QVariantMap metadata() const { return meta; }
    qlonglong position() const { return positionUs; }

    QString status = QStringLiteral("Playing");
    QVariantMap meta;
    // In microseconds, as MPRIS has it, while the snapshot uses milliseconds: 30000000 here is
    // read as 30000 there.
    qlonglong positionUs = 0;
};

// One fake player on its own bus connection, as a separate application would be.
struct FakeApp
{
    // The name serves both as the connection's name inside this process and as the end of the bus
    // service name, so two apps alive at once need different names.
    FakeApp(const QString &name, const QString &desktop)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
    {
        // Both adaptors sit on the same object, so one path answers for both interfaces. The
        // object owns them, and the plain pointers are only for the tests to reach in.
        root = new FakePlayerRoot(&object);
        root->desktop = desktop;
        player = new FakePlayer(&object);
        // The artist is a list and the track id an object path, the types MPRIS gives them. The
        // length is 200 seconds in microseconds, which the snapshot has to turn into 200000 ms.
        player->meta = {{"xesam:title", "Song"}, {"xesam:artist", QStringList{"Band", "Guest"}},
            {"xesam:album", "Record"}, {"mpris:length", qlonglong(200'000'000)},
            {"mpris:trackid", QVariant::fromValue(QDBusObjectPath("/track/1"))}};
        // The object goes up before the name, so whoever sees the service on the bus already finds
        // a player behind it.
        EXPECT_TRUE(bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &object));
        EXPECT_TRUE(bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name));
    }
    ~FakeApp()
    {
        bus.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
        bus.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.") + bus.name());
        QDBusConnection::disconnectFromBus(bus.name());
    }

    // Declared before the connection and so destroyed after it.
    QObject object;
    QDBusConnection bus;
    FakePlayerRoot *root;
    FakePlayer *player;
};

} // namespace

TEST(MprisActivity, SnapshotOfThePlayingPlayer)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a D-Bus session";
    // The paused player sorts before the other one, so taking simply the first name on the bus
    // would pick the wrong player.
    FakeApp paused(QStringLiteral("aaa"), QString());
    paused.player->status = QStringLiteral("Paused");
    FakeApp spotify(QStringLiteral("spotify"), QStringLiteral("spotify"));
    spotify.player->positionUs = 30'000'000;

    MprisNowPlaying source;
    const std::optional<QVariantMap> snapshot = wait(source.snapshot());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->value("appId"), QStringLiteral("spotify"));
    EXPECT_EQ(snapshot->value("playing"), true);
    // Several artists become one text, joined with a comma and a space.
    EXPECT_EQ(snapshot->value("artist"), QStringLiteral("Band, Guest"));
    EXPECT_EQ(snapshot->value("positionMs"), qlonglong(30000));
    EXPECT_EQ(snapshot->value("durationMs"), qlonglong(200000));

    // The snapshot goes through the same mapping as on other paths, which shows that the reader's
    // keys and value types are the ones the mapping accepts.
    const auto activity = MediaActivityProvider::mapSnapshot(snapshot, 1'000'000);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->app, QStringLiteral("Spotify"));
    EXPECT_EQ(activity->details, QStringLiteral("Record"));
    EXPECT_EQ(activity->startedAt, 1'000'000 - 30'000);

    // Only a paused player left: active but not playing, so no activity.
    spotify.player->status = QStringLiteral("Stopped");
    const auto stopped = wait(source.snapshot());
    ASSERT_TRUE(stopped);
    // The snapshot itself is there, so the empty result comes from the mapping and not from a
    // failed read.
    EXPECT_FALSE(MediaActivityProvider::mapSnapshot(stopped, 0));
}

TEST(MprisActivity, AdvancingPositionSendsNothing)
{
    FakeApp app(QStringLiteral("vlc"), QStringLiteral("vlc"));
    util::ManualClock clock;
    // Captured by reference, so the test can switch the provider off while the engine runs.
    bool enabled = true;
    auto provider = MediaActivityProvider::forMpris([&] { return enabled; }, clock);
    QList<model::Activity> sent;
    ActivityService engine(
        {provider}, [&](const model::Activity &a) { sent << a; }, clock);
    int ticks = 0;
    QObject::connect(&engine, &ActivityService::ticked, [&] { ++ticks; });

    engine.start();
    // Real bus calls are made here, so the tick needs the event loop and a longer limit, although
    // the engine's own timer is on the manual clock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, 5000));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].app, QStringLiteral("VLC"));
    // The player is at position 0, so the play starts at the very time of the read.
    EXPECT_EQ(sent[0].startedAt, clock.nowMs());

    // Four seconds later the player is four seconds further: the same start time, nothing sent.
    app.player->positionUs += 4'000'000;
    // The position has to be changed before the clock moves, because moving the clock is what
    // starts the next read.
    clock.advance(ActivityService::kPeriodMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 2; }, 5000));
    EXPECT_EQ(sent.size(), 1);

    // A seek changes the start time: sent again.
    app.player->positionUs += 60'000'000;
    // The clock moves by one period but the position by a whole minute, so the derived start
    // shifts back by the difference.
    clock.advance(ActivityService::kPeriodMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 3; }, 5000));
    ASSERT_EQ(sent.size(), 2);

    // Switched off while the music plays: the empty activity once.
    enabled = false;
    clock.advance(ActivityService::kPeriodMs);
    clock.advance(ActivityService::kPeriodMs);
    // Waiting for both ticks gives the second one its chance to send a duplicate. The third update
    // alone would not show that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 5; }, 5000));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[2], model::Activity{});
    engine.stop();
}

namespace {

// QBuffer writes straight into the byte array, so the bytes are complete when save() returns
// although the buffer is still open.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Returns the path it was given so that a call can initialise a constant. The file is closed on
// return, so its whole content is on disk before anyone reads it.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The picture a cover's base64 text holds, or a null image.
QImage decoded(const QString &art)
{
    return QImage::fromData(QByteArray::fromBase64(art.toLatin1()), "JPG");
}

} // namespace

TEST(MprisActivity, CoverOnlyFromARegularPictureFileAndDrawnAgain)
{
    QTemporaryDir dir;
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(QColor(200, 30, 30));
    const QByteArray png = encoded(small, "PNG");
    const QString picture = writeFile(dir.filePath("cover.png"), png);
    const QString secret = writeFile(dir.filePath("secret.txt"), "the user's private notes");
    QImage wide(2000, 1000, QImage::Format_RGB32);
    wide.fill(Qt::darkBlue);
    const QString large = writeFile(dir.filePath("wide.png"), encoded(wide, "PNG"));
    // A picture with a tail that makes the file longer than the cap.
    const QString padded = writeFile(dir.filePath("padded.png"), png + QByteArray(MprisNowPlaying::kMaxArtBytes, '\0'));
    const QString link = dir.filePath("link.png");
    // The link points to a picture that is accepted under its own path, so a refusal can only be
    // due to the link.
    ASSERT_TRUE(QFile::link(picture, link));
    const QString fifo = dir.filePath("pipe.png");
    // Nobody ever writes to the pipe. A reader that opened it in the ordinary blocking way would
    // hang here and the test would not end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // The size is that of the cover after decoding. The large picture keeps its proportions, 2000
    // x 1000 becoming 512 x 256, and the small one is not enlarged.
    const struct
    {
        const char *name;
        QString path;
        QSize size; // empty: no cover
    } cases[] = {
        {"a picture", picture, QSize(40, 30)},
        {"a large picture, scaled down", large, QSize(512, 256)},
        {"not a picture", secret, {}},
        {"above the cap", padded, {}},
        {"a link to a picture", link, {}},
        {"a pipe (never ends)", fifo, {}},
        {"a device", QStringLiteral("/dev/zero"), {}},
        {"missing", dir.filePath("none.png"), {}},
    };
    for (const auto &c : cases) {
        const QString art = MprisNowPlaying::coverArt(c.path);
        // A default QSize is -1 x -1 and therefore not valid, which is how the rows with empty
        // braces ask for no cover.
        if (c.size.isValid()) {
            EXPECT_EQ(decoded(art).size(), c.size) << c.name;
        } else {
            EXPECT_TRUE(art.isEmpty()) << c.name;
        }
        // What goes out is this program's own JPEG, never the file's bytes.
        EXPECT_FALSE(!art.isEmpty() && QByteArray::fromBase64(art.toLatin1()).startsWith(png.left(8))) << c.name;
    }

    // Through the bus: the player names the link, then the picture.
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a D-Bus session";
    FakeApp app(QStringLiteral("cover"), QString());
    app.player->meta.insert("mpris:artUrl", QUrl::fromLocalFile(link).toString());
    MprisNowPlaying source;
    auto snapshot = wait(source.snapshot());
    ASSERT_TRUE(snapshot);
    EXPECT_TRUE(snapshot->value("art").toString().isEmpty());
    // Title and artist stay the same and only the cover's address changes, so the empty result
    // from the link must not be reused for this track.
    app.player->meta.insert("mpris:artUrl", QUrl::fromLocalFile(picture).toString());
    snapshot = wait(source.snapshot());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(decoded(snapshot->value("art").toString()).size(), QSize(40, 30));
}

namespace {

// A player that takes every call and never answers.
class SilentObject : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    // Returning true tells Qt the message was dealt with, so no error goes back and the caller is
    // left waiting. With false it would get an error reply at once.
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

// Puts the silent object on the bus under a player's name and path, so that a reader finds it like
// any other player and only notices when no reply comes.
struct SilentApp
{
    explicit SilentApp(const QString &name)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
    {
        EXPECT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), &object));
        EXPECT_TRUE(bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name));
    }
    ~SilentApp()
    {
        bus.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
        QDBusConnection::disconnectFromBus(bus.name());
    }
    // Like in FakeApp, it stands before the connection so that it outlives it.
    SilentObject object;
    QDBusConnection bus;
};

QImage picture(QColor colour)
{
    QImage image(24, 24, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// "red", "blue" or "" for the middle of a cover (JPEG shifts the channels a little).
QString colourOf(const QString &art)
{
    // The middle of the 24 x 24 test picture. For an empty cover the image is null and the colour
    // invalid with all channels at zero, so neither test below matches and the result is empty.
    const QColor c = decoded(art).pixelColor(12, 12);
    if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
        return QStringLiteral("red");
    if (c.blue() > 200 && c.red() < 60 && c.green() < 60)
        return QStringLiteral("blue");
    return {};
}

} // namespace

TEST(NowPlayingChannel, TenKeysPausedPlayersAndOnlyTheExactMethod)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a D-Bus session";
    auto channel = std::make_shared<NowPlayingChannel>();
    // In alphabetical order, because a QVariantMap lists its keys sorted and the lists are
    // compared element by element.
    const QStringList keys{
        "active", "album", "appId", "art", "artist", "durationMs", "mediaType", "playing", "positionMs", "title"};
    // Before any read, and with no player: all ten keys, nothing active.
    auto reply = channel->handle(QStringLiteral("getNowPlaying"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->keys(), keys);
    reply = wait(NowPlayingChannel::poll(channel));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->keys(), keys);
    EXPECT_EQ(reply->value("active"), false);

    FakeApp app(QStringLiteral("paused"), QString());
    // A paused player counts as active but not as playing, and its track is still described, as
    // the length below shows.
    app.player->status = QStringLiteral("Paused");
    reply = wait(NowPlayingChannel::poll(channel));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->keys(), keys);
    EXPECT_EQ(reply->value("active"), true);
    EXPECT_EQ(reply->value("playing"), false);
    EXPECT_EQ(reply->value("durationMs"), qlonglong(200000));

    // Other case, an extra character at the end, a space in front and an empty name each get no
    // reply at all.
    for (const char *method : {"getnowplaying", "GetNowPlaying", "getNowPlaying2", " getNowPlaying", ""})
        EXPECT_FALSE(channel->handle(QString::fromLatin1(method))) << method;
}

TEST(NowPlayingChannel, PlayerctldFirstElseTheLatestToStartPlaying)
{
    FakeApp first(QStringLiteral("first"), QStringLiteral("first"));
    // One reader is kept for the whole test. Which player began last can only be told by comparing
    // a read with the ones before it, so a new reader would not know.
    MprisNowPlaying reader;
    auto snapshot = wait(reader.snapshot());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->value("appId"), QStringLiteral("first"));
    // A player that starts later wins, though it sorts after the first.
    FakeApp second(QStringLiteral("second"), QStringLiteral("second"));
    // Seen paused first, so that the next read finds a change to playing. Merely appearing on the
    // bus does not take over from the first player.
    second.player->status = QStringLiteral("Paused");
    snapshot = wait(reader.snapshot());
    EXPECT_EQ(snapshot->value("appId"), QStringLiteral("first"));
    second.player->status = QStringLiteral("Playing");
    snapshot = wait(reader.snapshot());
    EXPECT_EQ(snapshot->value("appId"), QStringLiteral("second"));
    // playerctld answers for the player in use, before any other.
    FakeApp ctl(QStringLiteral("playerctld"), QStringLiteral("ctl"));
    // Paused while two others play, so being chosen here is due to its service name and not to its
    // status.
    ctl.player->status = QStringLiteral("Paused");
    snapshot = wait(reader.snapshot());
    EXPECT_EQ(snapshot->value("appId"), QStringLiteral("ctl"));
}

TEST(NowPlayingChannel, CoversBelongToTheirOwnTrack)
{
    QTemporaryDir dir;
    // Each cover has one flat colour, so the colour at its centre tells which file it came from.
    const QByteArray red = encoded(picture(Qt::red), "PNG");
    const QByteArray blue = encoded(picture(Qt::blue), "PNG");
    // Pictures padded with a tail to the cap and one byte past it.
    const QString atCap = writeFile(dir.filePath("cap.png"), red + QByteArray(2'000'000 - red.size(), '\0'));
    const QString pastCap = writeFile(dir.filePath("past.png"), red + QByteArray(2'000'001 - red.size(), '\0'));
    const QString redFile = writeFile(dir.filePath("red.png"), red);
    const QString blueFile = writeFile(dir.filePath("blue.png"), blue);
    // Makes sure the padding arithmetic hits the cap exactly, otherwise the check at the boundary
    // would prove nothing.
    ASSERT_EQ(QFileInfo(atCap).size(), 2'000'000);

    FakeApp app(QStringLiteral("covers"), QString());
    MprisNowPlaying reader;
    // Changes the player's track, reads it through the shared reader and gives back the cover's
    // text. Since the reader lives on between calls, a cover it wrongly kept from an earlier track
    // would show up here.
    auto track = [&](const char *title, const char *artist, const QString &cover) {
        app.player->meta.insert("xesam:title", QString::fromLatin1(title));
        app.player->meta.insert("xesam:artist", QStringList{QString::fromLatin1(artist)});
        app.player->meta.insert("mpris:artUrl", QUrl::fromLocalFile(cover).toString());
        const auto snapshot = wait(reader.snapshot());
        EXPECT_TRUE(snapshot);
        return snapshot ? snapshot->value("art").toString() : QString();
    };
    // The cap is inclusive: a file of 2000000 bytes is read, and one byte more is refused. Zero
    // bytes after the end of a PNG do not disturb decoding.
    EXPECT_EQ(colourOf(track("Cap", "X", atCap)), QStringLiteral("red"));
    EXPECT_TRUE(track("Past", "X", pastCap).isEmpty());
    // "A|B" by "C" and "A" by "B|C" are two tracks with their own covers.
    EXPECT_EQ(colourOf(track("A|B", "C", redFile)), QStringLiteral("red"));
    // Joined with a bar, both tracks would read "A|B|C", and a cover remembered under such a key
    // would come back red here.
    EXPECT_EQ(colourOf(track("A", "B|C", blueFile)), QStringLiteral("blue"));
    // A new track whose cover cannot be read shows none, not the previous one.
    EXPECT_TRUE(track("Next", "Y", dir.filePath("missing.png")).isEmpty());
    // A failed cover does not stick: the same artist's next track shows its own again.
    EXPECT_EQ(colourOf(track("Again", "Y", redFile)), QStringLiteral("red"));
    // The player ends: nothing active, no cover.
    app.player->status = QStringLiteral("Stopped");
    const auto ended = wait(reader.snapshot());
    ASSERT_TRUE(ended);
    // A lone stopped player counts as not active, unlike a paused one.
    EXPECT_EQ(ended->value("active"), false);
    EXPECT_TRUE(ended->value("art").toString().isEmpty());
}

TEST(NowPlayingChannel, APlayerThatNeverAnswersDoesNotHoldUpStop)
{
    SilentApp silent(QStringLiteral("silent"));
    util::ManualClock clock;
    auto provider = MediaActivityProvider::forMpris([] { return true; }, clock);
    // Held by pointer so that the test can destroy the engine in the middle of a read.
    auto engine = std::make_unique<ActivityService>(
        std::vector<std::shared_ptr<ActivityProvider>>{provider}, [](const model::Activity &) {}, clock);
    engine->start(); // the first read now waits for the silent player
    // Gives the read time to reach the bus, so that stop() really meets a call in flight.
    QTest::qWait(50);
    QElapsedTimer stopping;
    stopping.start();
    engine->stop();
    engine.reset();
    provider.reset();
    // Covers stopping, destroying the engine and letting go of the provider. If any of them waited
    // for the player's reply, that time would count here.
    EXPECT_LT(stopping.elapsed(), 200);
    // The read ends on its own time-out later without touching what is gone.
    QTest::qWait(2 * MprisNowPlaying::kCallTimeoutMs + 300);
}

#include "MprisActivityTest.moc"
