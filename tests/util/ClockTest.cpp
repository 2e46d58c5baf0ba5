/*
 * Checks a clock that is moved by hand, the debounce built on it, and the system clock that works
 * through the event loop. With the manual clock, calls are queued with a delay and run inside
 * advance(), so their order and exact time can be pinned down; the system clock is polled with a
 * time limit instead.
 */
#include "util/Clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace {

TEST(ManualClock, RunsDueCallsInTimeOrderAndOnlyThose)
{
    util::ManualClock clock(1000);
    std::vector<int> ran;
    clock.after(300, nullptr, [&] { ran.push_back(3); });
    clock.after(100, nullptr, [&] { ran.push_back(1); });
    clock.after(100, nullptr, [&] { ran.push_back(2); }); // same time: in scheduling order
    EXPECT_EQ(clock.nextDueIn(), 100);
    clock.advance(99);
    EXPECT_TRUE(ran.empty());
    // A call is due once its time is reached, not passed: 99 ms run nothing, one more runs both.
    clock.advance(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(clock.nowMs(), 1100);
    clock.advance(1000);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(clock.pending(), 0);
}

TEST(ManualClock, CallsScheduledWhileRunningFallDueInTheSameAdvance)
{
    util::ManualClock clock;
    std::vector<qint64> at;
    // While a call runs, the clock must show that call's own due time; if it already showed the
    // end of the advance, the inner call would fall due at 1200 + 800 and be missed.
    clock.after(400, nullptr, [&] {
        at.push_back(clock.nowMs());
        clock.after(800, nullptr, [&] { at.push_back(clock.nowMs()); });
    });
    const qint64 start = clock.nowMs();
    clock.advance(1200);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_EQ(at[0] - start, 400);
    EXPECT_EQ(at[1] - start, 1200);
}

TEST(ManualClock, CancelledAndContextlessCallsDoNotRun)
{
    util::ManualClock clock;
    int ran = 0;
    auto handle = clock.after(10, nullptr, [&] { ++ran; });
    handle.cancel();
    auto context = std::make_unique<QObject>();
    clock.after(10, context.get(), [&] { ++ran; });
    context.reset();
    // Calls that can no longer run have left the count before time moves.
    EXPECT_EQ(clock.pending(), 0);
    clock.advance(20);
    EXPECT_EQ(ran, 0);
}

// A run of pokes ends in one call, the delay after the last of them, on one clock timer at a time; a
// cancel drops it, and so does the end of its context.
TEST(Debounce, RunsOnceTheDelayAfterTheLastPokeOnOneTimer)
{
    util::ManualClock clock;
    std::vector<qint64> at;
    const qint64 start = clock.nowMs();
    auto context = std::make_unique<QObject>();
    util::Debounce debounce(clock, 500, context.get(), [&] { at.push_back(clock.nowMs() - start); });
    for (int i = 0; i < 10; ++i) {
        debounce.poke();
        EXPECT_EQ(clock.pending(), 1);
        clock.advance(100);
    }
    EXPECT_TRUE(at.empty());
    // The last poke came at 900 and the loop left the clock at 1000, so the call is due at 900 +
    // 500 = 1400, 400 from here.
    clock.advance(399);
    EXPECT_TRUE(at.empty());
    clock.advance(1);
    EXPECT_EQ(at, (std::vector<qint64>{1400}));
    EXPECT_FALSE(debounce.pending());

    // A cancel drops the waiting call, and so does the end of its context.
    debounce.poke();
    clock.advance(200);
    debounce.cancel();
    clock.advance(1000);
    EXPECT_EQ(at.size(), 1u);
    debounce.poke();
    context.reset();
    clock.advance(1000);
    EXPECT_EQ(at.size(), 1u);
}

TEST(SystemClock, RunsOnTheEventLoopAndCanBeCancelled)
{
    bool ran = false, cancelledRan = false;
    util::Clock::system().after(1, nullptr, [&] { ran = true; });
    auto h = util::Clock::system().after(1, nullptr, [&] { cancelledRan = true; });
    h.cancel();
    QElapsedTimer t;
    t.start();
    while (!ran && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // One more pass gives a cancelled call that is still queued the chance to show itself.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(cancelledRan);
}

} // namespace
