// Call sounds on real libmpv with the null audio output: the ring player's lifetime under racing starts and
// stops, and how long a one-shot player lives.
#include "features/calls/CallSounds.h"

#include "services/playback/MpvCore.h"

#include "support/SpinUntil.h"
#include "support/StuckAudio.h"
#include "support/Wait.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class CallSoundsTest : public ::testing::Test
{
protected:
    QTemporaryDir assets;
    calls::CallSounds sounds{calls::CallSounds::Options{nullptr, QStringLiteral("null"), assets.path()}};
};

TEST_F(CallSoundsTest, RingStartsStopsAndTheNewestStartWins)
{
    // A stop right after a start, before the file is open, leaves no ring behind.
    auto starting = sounds.startOutgoingRing();
    wait(sounds.stopRing());
    wait(std::move(starting));
    EXPECT_FALSE(sounds.ringPlaying());
    EXPECT_TRUE(sounds.ringFile().isEmpty());

    // Two starts in a row: only the second one's file loops.
    auto first = sounds.startOutgoingRing();
    auto second = sounds.startIncomingRing();
    wait(std::move(first));
    wait(std::move(second));
    EXPECT_TRUE(sounds.ringPlaying());
    EXPECT_EQ(sounds.ringFile(), QString::fromLatin1(calls::CallSounds::kIncoming));
    // It still plays well past one pass of a short file.
    EXPECT_FALSE(spinUntil([&] { return !sounds.ringPlaying(); }, 500));

    wait(sounds.stopRing());
    EXPECT_FALSE(sounds.ringPlaying());
    EXPECT_TRUE(sounds.ringFile().isEmpty());
}

TEST_F(CallSoundsTest, OneShotIsFreedItsLengthPlusAMomentLater)
{
    QSignalSpy released(&sounds, &calls::CallSounds::shotReleased);
    QElapsedTimer clock;
    clock.start();
    sounds.play(calls::CallSound::End); // 0.7 s long
    EXPECT_EQ(sounds.liveShots(), 1);
    ASSERT_TRUE(spinUntil([&] { return released.count() == 1; }, 5000));
    const qint64 elapsed = clock.elapsed();
    EXPECT_EQ(released.at(0).at(0).toString(), QStringLiteral("end.wav"));
    const qint64 held = released.at(0).at(1).toLongLong();
    EXPECT_NEAR(held, 700 + 300, 60);
    EXPECT_GE(elapsed, held);
    EXPECT_EQ(sounds.liveShots(), 0);
}

// A call's sounds on an output that hangs and on the system's own (this machine has no sound device): the ring
// starts, a sound plays, the ring stops and its player goes, and the window's thread answers throughout.
TEST(CallSoundsOutput, NeitherAHangingOutputNorNoDeviceStopsTheWindow)
{
    StuckAudio stuck;
    ASSERT_TRUE(stuck.made());
    QTemporaryDir assets;
    for (const bool hanging : {true, false}) {
        SCOPED_TRACE(hanging ? "a hanging output" : "the system's output");
        calls::CallSounds::Options options{nullptr, QString(), assets.path()};
        if (hanging)
            options.engineOptions = stuck.options();
        calls::CallSounds sounds{options};
        TickWatch watch;
        wait(sounds.startIncomingRing());
        EXPECT_TRUE(sounds.ringPlaying());
        sounds.play(calls::CallSound::Join);
        // The window busy meanwhile: the engine's news of the opened file is read once its output hangs.
        QThread::msleep(500);
        watch.restart();
        QTest::qWait(500);
        sounds.play(calls::CallSound::End);
        wait(sounds.startOutgoingRing());
        QTest::qWait(300);
        wait(sounds.stopRing());
        EXPECT_FALSE(sounds.ringPlaying());
        // The one-shot players go in their own time (the hold is at most 2 s plus 900 ms without a length).
        EXPECT_TRUE(spinUntil([&] { return sounds.liveShots() == 0; }, 8000));
        EXPECT_LT(watch.longestMs(), 1000);
        EXPECT_GT(watch.ticks(), 40);
    }
}

// Call ends over and over on the system's output (this machine has no sound device, so every player tries
// each output it has): the ring goes as the leave and end sounds start, and a mute sound follows. Players
// trying the outputs at once once ended the app on a core thread, or left cores waiting on each other for good;
// every sound now goes and every core ends.
TEST(CallSoundsOutput, CallEndsOverAndOverWithoutADeviceLeaveNoCoreBehind)
{
    QTemporaryDir assets;
    calls::CallSounds sounds{calls::CallSounds::Options{nullptr, QString(), assets.path(), {}}};
    for (int round = 0; round < 20; ++round) {
        wait(sounds.startIncomingRing());
        sounds.play(calls::CallSound::Leave);
        sounds.play(calls::CallSound::End);
        wait(sounds.stopRing());
        sounds.play(calls::CallSound::Mute);
        QTest::qWait(40);
    }
    EXPECT_TRUE(spinUntil([&] { return sounds.liveShots() == 0; }, 30000)) << sounds.liveShots();
    EXPECT_TRUE(spinUntil([] { return services::MpvCore::endingCores() == 0; }, 20000))
        << services::MpvCore::endingCores() << " cores still ending";
}

} // namespace
