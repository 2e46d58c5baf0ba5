// Runs on a private D-Bus session (dbus-run-session): a fake media player publishes MPRIS properties and the
// activity engine reads them as the system's now-playing session.
#include "services/activity/ActivityService.h"
#include "services/activity/MediaActivityProvider.h"
#include "services/activity/MprisNowPlaying.h"

#include "support/Wait.h"
#include "util/Clock.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QTest>

#include <gtest/gtest.h>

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

#include "MprisActivityTest.moc"
