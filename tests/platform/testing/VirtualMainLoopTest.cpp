/*
 * Pins down how VirtualMainLoop orders work and moves its two clocks. Each test builds its own
 * loop, registers callbacks that record into locals, then drives time by hand, so nothing sleeps
 * and times can be compared exactly. Timers come due inside advance(), while posted tasks can also
 * be drained with runPosted(). The last tests separate the wall clock, moved by suspends and
 * steps, from the monotonic clock, moved by neither.
 */
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/VirtualMainLoop.h"

namespace {

double elapsed(const VirtualMainLoop& loop, Instant start) {
    return secondsBetween(start, loop.now());
}

}  // namespace

TEST(VirtualMainLoop, RunsPostedTasksBeforeTimersAndTimersByDueTimeThenOrder) {
    VirtualMainLoop loop;
    Instant start = loop.now();
    std::vector<std::string> order;
    // Registered before the earlier timer a, so the expected order can only come from due times.
    // It shares its due time of 1.0 s with c, where registration order decides.
    auto b = loop.scheduleOnce(Seconds(1.0),
                               [&] { order.push_back("b@" + std::to_string(elapsed(loop, start))); });
    auto a = loop.scheduleOnce(Seconds(0.5), [&] {
        order.push_back("a");
        // Posted from inside a timer at 0.5 s, this must run before the timers due at 1.0 s.
        loop.post([&] { order.push_back("posted-by-a"); });
    });
    auto c = loop.scheduleOnce(Seconds(1.0), [&] { order.push_back("c"); });
    loop.post([&] { order.push_back("posted"); });
    loop.advance(Seconds(2));
    EXPECT_EQ(order, (std::vector<std::string>{"posted", "a", "posted-by-a", "b@1.000000", "c"}));
    EXPECT_DOUBLE_EQ(elapsed(loop, start), 2.0);
    EXPECT_EQ(loop.liveTimerCount(), 0u);
}

TEST(VirtualMainLoop, RepeatingTimerRunsEachIntervalUntilInvalidated) {
    VirtualMainLoop loop;
    int runs = 0;
    auto timer = loop.scheduleRepeating(Seconds(0.5), [&] { ++runs; });
    // Due times are 0.5, 1.0, 1.5 and 2.0 s. The next would be 2.5 s, past 2.25, hence four runs.
    loop.advance(Seconds(2.25));
    EXPECT_EQ(runs, 4);
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    loop.advance(Seconds(5));
    EXPECT_EQ(runs, 4);
}

TEST(VirtualMainLoop, DroppingTheHandleInvalidatesAndATimerMayInvalidateItself) {
    VirtualMainLoop loop;
    int runs = 0;
    std::unique_ptr<Timer> self;
    // The callback captures self by reference, so it sees the handle assigned here after the
    // lambda was built.
    self = loop.scheduleRepeating(Seconds(1), [&] {
        if (++runs == 2) {
            self->invalidate();
        }
    });
    {
        // The handle dies with this block, before time moves. Had the timer survived, runs would
        // be above 100.
        auto dropped = loop.scheduleOnce(Seconds(1), [&] { runs += 100; });
    }
    loop.advance(Seconds(10));
    EXPECT_EQ(runs, 2);
}

TEST(VirtualMainLoop, PostAfterNeedsNoHandle) {
    VirtualMainLoop loop;
    bool ran = false;
    loop.postAfter(Seconds(1.0), [&] { ran = true; });
    loop.advance(Seconds(0.999));
    EXPECT_FALSE(ran);
    loop.advance(Seconds(0.001));
    EXPECT_TRUE(ran);
}

TEST(VirtualMainLoop, SuspendDelaysMonotonicTimersButNotWallClockDeadlines) {
    VirtualMainLoop loop;
    Instant start = loop.now();
    double monotonicRanAt = -1;
    double wallRanAt = -1;
    auto monotonic = loop.scheduleOnce(Seconds(60), [&] { monotonicRanAt = elapsed(loop, start); });
    auto wall = loop.scheduleAt(start + std::chrono::seconds(60), [&] { wallRanAt = elapsed(loop, start); });
    loop.advance(Seconds(10));
    loop.suspend(Seconds(3600));
    // The wall clock now reads 3610 s, past the deadline at 60, so advancing by zero is enough to
    // run it. The monotonic timer has counted only 10 of its 60 s and needs another 50.
    loop.advance(Seconds(0));
    EXPECT_DOUBLE_EQ(wallRanAt, 3610.0);
    EXPECT_DOUBLE_EQ(monotonicRanAt, -1);
    loop.advance(Seconds(50));
    EXPECT_DOUBLE_EQ(monotonicRanAt, 3660.0);
}

TEST(VirtualMainLoop, AcceptsPostsFromOtherThreads) {
    VirtualMainLoop loop;
    int runs = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            for (int j = 0; j < 250; ++j) {
                // The tasks only queue here and run later on the thread calling runPosted(), so
                // runs can be a plain int. Joining first guarantees that all 4 * 250 posts are
                // queued.
                loop.post([&] { ++runs; });
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    loop.runPosted();
    EXPECT_EQ(runs, 1000);
}

TEST(VirtualMainLoop, TheMonotonicClockIgnoresSuspendsAndWallClockSteps) {
    VirtualMainLoop loop;
    Instant wallStart = loop.now();
    MonotonicInstant start = loop.monotonicNow();
    double wallRanAt = -1;
    auto wall = loop.scheduleAt(wallStart + std::chrono::seconds(60),
                                [&] { wallRanAt = secondsBetween(start, loop.monotonicNow()); });
    loop.advance(Seconds(10));
    loop.suspend(Seconds(20));
    loop.stepWallClock(Seconds(-120));
    EXPECT_DOUBLE_EQ(secondsBetween(start, loop.monotonicNow()), 10.0);
    // 10 advanced + 20 suspended - 120 stepped = -90 on the wall clock. The deadline at 60 is thus
    // 150 s away.
    EXPECT_DOUBLE_EQ(elapsed(loop, wallStart), -90.0);
    loop.advance(Seconds(149.5));
    EXPECT_DOUBLE_EQ(wallRanAt, -1);
    loop.advance(Seconds(0.5));
    EXPECT_DOUBLE_EQ(wallRanAt, 160.0);  // at its wall-clock time, 150 s after the step back to -90
}
