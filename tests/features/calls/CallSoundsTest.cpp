// Call sounds on real libmpv with the null audio output: the ring player's lifetime under racing starts and
// stops, and how long a one-shot player lives.
#include "features/calls/CallSounds.h"

#include "support/SpinUntil.h"
#include "support/Wait.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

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

} // namespace
