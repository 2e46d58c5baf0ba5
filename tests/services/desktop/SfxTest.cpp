#include "services/desktop/Sfx.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace {

template <typename F> bool spinUntil(F done, int ms = 8000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

TEST(Sfx, HoldTimes)
{
    EXPECT_EQ(services::Sfx::playbackHoldMs(1200), 1500);
    EXPECT_EQ(services::Sfx::playbackHoldMs(0), 900);
    EXPECT_EQ(services::Sfx::playbackHoldMs(-5), 900);
}

TEST(Sfx, EachSoundHasItsOwnPlayerHeldUntilItHasEnded)
{
    QTemporaryDir dir;
    util::ManualClock clock;
    services::Sfx sfx({&clock, QStringLiteral("null"), dir.path()});
    QSignalSpy released(&sfx, &services::Sfx::playerReleased);
    sfx.incoming();
    sfx.incoming(); // overlapping sounds play together
    ASSERT_TRUE(spinUntil([&] { return sfx.livePlayers() == 2; }));
    // The bundled sound was unpacked for the player.
    EXPECT_TRUE(QFile::exists(dir.filePath("notification.mp3")));
    // The players open in real time; the waits after that run on the manual clock, moved on as the loop turns.
    QElapsedTimer real;
    real.start();
    while (released.count() < 2 && real.elapsed() < 8000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
        clock.advance(20);
    }
    EXPECT_EQ(released.count(), 2);
    EXPECT_EQ(sfx.livePlayers(), 0);
}

TEST(Sfx, AMissingFileEndsQuietly)
{
    util::ManualClock clock;
    services::Sfx sfx({&clock, QStringLiteral("null"), {}});
    QSignalSpy released(&sfx, &services::Sfx::playerReleased);
    sfx.shot(QStringLiteral("/nonexistent/sound.mp3"));
    ASSERT_TRUE(spinUntil([&] { return released.count() == 1; }));
    EXPECT_EQ(sfx.livePlayers(), 0);
}

} // namespace
