// Runs on a private D-Bus session (dbus-run-session): a fake media player publishes MPRIS properties and the
// activity engine reads them as the system's now-playing session.
#include "services/activity/ActivityService.h"
#include "services/activity/MediaActivityProvider.h"
#include "services/activity/MprisNowPlaying.h"

#include "support/Wait.h"
#include "util/Clock.h"

#include <QBuffer>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace services;

namespace {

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
    qlonglong positionUs = 0;
};

// One fake player on its own bus connection, as a separate application would be.
struct FakeApp
{
    FakeApp(const QString &name, const QString &desktop)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name))
    {
        root = new FakePlayerRoot(&object);
        root->desktop = desktop;
        player = new FakePlayer(&object);
        player->meta = {{"xesam:title", "Song"}, {"xesam:artist", QStringList{"Band", "Guest"}},
            {"xesam:album", "Record"}, {"mpris:length", qlonglong(200'000'000)},
            {"mpris:trackid", QVariant::fromValue(QDBusObjectPath("/track/1"))}};
        EXPECT_TRUE(bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), &object));
        EXPECT_TRUE(bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name));
    }
    ~FakeApp()
    {
        bus.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
        bus.unregisterService(QStringLiteral("org.mpris.MediaPlayer2.") + bus.name());
        QDBusConnection::disconnectFromBus(bus.name());
    }

    QObject object;
    QDBusConnection bus;
    FakePlayerRoot *root;
    FakePlayer *player;
};

} // namespace

TEST(MprisActivity, SnapshotOfThePlayingPlayer)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "needs a D-Bus session";
    FakeApp paused(QStringLiteral("aaa"), QString());
    paused.player->status = QStringLiteral("Paused");
    FakeApp spotify(QStringLiteral("spotify"), QStringLiteral("spotify"));
    spotify.player->positionUs = 30'000'000;

    MprisNowPlaying source;
    const std::optional<QVariantMap> snapshot = wait(source.snapshot());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->value("appId"), QStringLiteral("spotify"));
    EXPECT_EQ(snapshot->value("playing"), true);
    EXPECT_EQ(snapshot->value("artist"), QStringLiteral("Band, Guest"));
    EXPECT_EQ(snapshot->value("positionMs"), qlonglong(30000));
    EXPECT_EQ(snapshot->value("durationMs"), qlonglong(200000));

    const auto activity = MediaActivityProvider::mapSnapshot(snapshot, 1'000'000);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->app, QStringLiteral("Spotify"));
    EXPECT_EQ(activity->details, QStringLiteral("Record"));
    EXPECT_EQ(activity->startedAt, 1'000'000 - 30'000);

    // Only a paused player left: active but not playing, so no activity.
    spotify.player->status = QStringLiteral("Stopped");
    const auto stopped = wait(source.snapshot());
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(MediaActivityProvider::mapSnapshot(stopped, 0));
}

TEST(MprisActivity, AdvancingPositionSendsNothing)
{
    FakeApp app(QStringLiteral("vlc"), QStringLiteral("vlc"));
    util::ManualClock clock;
    bool enabled = true;
    auto provider = MediaActivityProvider::forMpris([&] { return enabled; }, clock);
    QList<model::Activity> sent;
    ActivityService engine(
        {provider}, [&](const model::Activity &a) { sent << a; }, clock);
    int ticks = 0;
    QObject::connect(&engine, &ActivityService::ticked, [&] { ++ticks; });

    engine.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 1; }, 5000));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].app, QStringLiteral("VLC"));
    EXPECT_EQ(sent[0].startedAt, clock.nowMs());

    // Four seconds later the player is four seconds further: the same start time, nothing sent.
    app.player->positionUs += 4'000'000;
    clock.advance(ActivityService::kPeriodMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 2; }, 5000));
    EXPECT_EQ(sent.size(), 1);

    // A seek changes the start time: sent again.
    app.player->positionUs += 60'000'000;
    clock.advance(ActivityService::kPeriodMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 3; }, 5000));
    ASSERT_EQ(sent.size(), 2);

    // Switched off while the music plays: the empty activity once.
    enabled = false;
    clock.advance(ActivityService::kPeriodMs);
    clock.advance(ActivityService::kPeriodMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks == 5; }, 5000));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[2], model::Activity{});
    engine.stop();
}

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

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
    ASSERT_TRUE(QFile::link(picture, link));
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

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
    app.player->meta.insert("mpris:artUrl", QUrl::fromLocalFile(picture).toString());
    snapshot = wait(source.snapshot());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(decoded(snapshot->value("art").toString()).size(), QSize(40, 30));
}

#include "MprisActivityTest.moc"
