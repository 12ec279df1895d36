/*
 * Exercises the Qt main loop on the real clock: posted and delayed tasks, and timers that repeat,
 * fire once or wait for a wall-clock time. Tasks and actions run on the test's thread while
 * runEventsUntil or runEventsFor turns the loop, so they change captured locals without locks.
 * Delays are checked for ending too early, not too late, since a busy machine may hold any of them
 * up. To show that nothing more fires, a test keeps the loop turning past the time when it would
 * have.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/mainloop/QtMainLoop.h"
#include "tests/support/QtEventWait.h"

using namespace std::chrono_literals;

TEST(QtMainLoop, RunsPostedTasksInPostingOrderAfterThoseAlreadyQueued) {
    QtMainLoop loop;
    std::vector<std::string> ran;
    loop.post([&] {
        ran.push_back("a");
        // Posted while "a" runs, this goes behind "b" and "c", which were queued before it: a, b,
        // c, a2.
        loop.post([&] { ran.push_back("a2"); });
    });
    loop.post([&] { ran.push_back("b"); });
    loop.post([&] { ran.push_back("c"); });
    EXPECT_TRUE(ran.empty());  // never inline
    ASSERT_TRUE(runEventsUntil([&] { return ran.size() == 4; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "a2"}));
}

TEST(QtMainLoop, TasksPostedFromOtherThreadsRunOnTheMainThreadInEachThreadsOrder) {
    QtMainLoop loop;
    constexpr int threads = 4;
    constexpr int perThread = 250;
    const auto mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(threads);
    int offMain = 0;
    int total = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        // `t` is taken by value, as the for loop changes it while the thread runs; the posted task
        // copies `t` and `i` for the same reason.
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                loop.post([&, t, i] {
                    // Adds 1 for a task that runs on a wrong thread, 0 otherwise.
                    offMain += std::this_thread::get_id() != mainThread;
                    seen[t].push_back(i);
                    ++total;
                });
            }
        });
    }
    // The loop is not turned before all threads have ended, so the 4 * 250 = 1000 tasks are queued
    // by then.
    for (auto& poster : posters) {
        poster.join();
    }
    ASSERT_TRUE(runEventsUntil([&] { return total == threads * perThread; }));
    EXPECT_EQ(offMain, 0);
    // Only the order within one thread is fixed; how the tasks of different threads interleave is
    // left open.
    for (const auto& order : seen) {
        ASSERT_EQ(order.size(), std::size_t{perThread});
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    }
}

TEST(QtMainLoop, DelayedTasksRunByDueTimeAndNeverEarly) {
    QtMainLoop loop;
    std::vector<std::string> ran;
    const Instant start = loop.now();
    Instant lateRan;
    // The longer delay is posted first, so running in posting order would give late, early and
    // fail.
    loop.postAfter(Seconds(0.12), [&] {
        ran.push_back("late");
        lateRan = loop.now();
    });
    loop.postAfter(Seconds(0.02), [&] { ran.push_back("early"); });
    ASSERT_TRUE(runEventsUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"early", "late"}));
    EXPECT_GE(secondsBetween(start, lateRan), 0.12);
}

TEST(QtMainLoop, RepeatingTimerRunsUntilInvalidatedFromItsOwnAction) {
    QtMainLoop loop;
    int fired = 0;
    std::unique_ptr<Timer> timer;
    timer = loop.scheduleRepeating(Seconds(0.01), [&] {
        if (++fired == 3) {
            timer->invalidate();
        }
    });
    EXPECT_TRUE(timer->isValid());
    ASSERT_TRUE(runEventsUntil([&] { return fired == 3; }));
    EXPECT_FALSE(timer->isValid());
    // 60 ms is six intervals: a timer that was still alive would fire a fourth time.
    runEventsFor(60ms);
    EXPECT_EQ(fired, 3);
}

namespace {

// Counts the timer events Qt delivers to timers that belong to an object, as a main loop's do.
class TimerEventCounter final : public QObject {
  public:
    // A filter on the application object sees events before their receivers do, which lets it
    // count timers the test has no access to.
    TimerEventCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerEventCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(receiver) && receiver->parent()) {
            ++count;
        }
        // False passes the event on; true would swallow it and the timers would stop firing.
        return false;
    }
    int count = 0;
};

}  // namespace

TEST(QtMainLoop, RepeatingTimersOfOneIntervalStartedTogetherShareOneBeatInTheirOrder) {
    QtMainLoop loop;
    std::vector<std::string> ran;
    int lateRuns = 0;
    // Installed before the first timer starts, so that no beat is missed.
    TimerEventCounter events;
    auto first = loop.scheduleRepeating(Seconds(0.02), [&] { ran.push_back("first"); });
    auto second = loop.scheduleRepeating(Seconds(0.02), [&] { ran.push_back("second"); });
    std::unique_ptr<Timer> late;
    loop.postAfter(Seconds(0.01), [&] { late = loop.scheduleRepeating(Seconds(0.02), [&] { ++lateRuns; }); });
    ASSERT_TRUE(runEventsUntil([&] { return ran.size() >= 20; }));
    // All three timers end before anything is compared, so the counts stand still.
    first.reset();
    second.reset();
    late.reset();
    for (std::size_t i = 0; i < ran.size(); ++i) {
        ASSERT_EQ(ran[i], i % 2 == 0 ? "first" : "second") << i;
    }
    // An even count means no beat ended between the two actions.
    ASSERT_EQ(ran.size() % 2, 0u);
    EXPECT_GT(lateRuns, 0);  // started 10 ms off the beat: a beat of its own
    // With 20 entries in `ran` and 9 late runs, a shared beat gives 10 + 9 = 19 timer events; a Qt
    // timer for each handle would give 20 + 9 = 29.
    EXPECT_EQ(events.count, static_cast<int>(ran.size() / 2) + lateRuns);
}

TEST(QtMainLoop, OneShotTimerFiresOnceAndThenIsInvalid) {
    QtMainLoop loop;
    int fired = 0;
    const Instant start = loop.now();
    Instant firedAt;
    auto timer = loop.scheduleOnce(Seconds(0.05), [&] {
        ++fired;
        firedAt = loop.now();
    });
    ASSERT_TRUE(runEventsUntil([&] { return fired == 1; }));
    EXPECT_FALSE(timer->isValid());
    EXPECT_GE(secondsBetween(start, firedAt), 0.05);
    // Longer than the 50 ms delay, so a timer that repeated would show.
    runEventsFor(60ms);
    EXPECT_EQ(fired, 1);
}

TEST(QtMainLoop, InvalidatedOrDestroyedTimersNeverFire) {
    QtMainLoop loop;
    int fired = 0;
    auto once = loop.scheduleOnce(Seconds(0.01), [&] { ++fired; });
    auto repeating = loop.scheduleRepeating(Seconds(0.01), [&] { ++fired; });
    auto wall = loop.scheduleAt(loop.now() + 10ms, [&] { ++fired; });
    once->invalidate();
    once->invalidate();  // twice is harmless
    // Destroying the handle must cancel the timer just as invalidate() does.
    repeating.reset();
    wall->invalidate();
    EXPECT_FALSE(once->isValid());
    EXPECT_FALSE(wall->isValid());
    bool marker = false;
    // Due well after the three 10 ms deadlines, so once the marker is set they have all passed.
    loop.postAfter(Seconds(0.08), [&] { marker = true; });
    ASSERT_TRUE(runEventsUntil([&] { return marker; }));
    EXPECT_EQ(fired, 0);
}

TEST(QtMainLoop, TimerHandleMayBeDestroyedInsideItsOwnAction) {
    QtMainLoop loop;
    int fired = 0;
    std::unique_ptr<Timer> timer;
    timer = loop.scheduleRepeating(Seconds(0.01), [&] {
        ++fired;
        // The handle goes while its action is still running, so the loop may not touch the timer
        // through it once the action returns.
        timer.reset();
    });
    std::unique_ptr<Timer> wall;
    // Already due, yet not run inline: `wall` holds the handle before the action resets it.
    wall = loop.scheduleAt(loop.now(), [&] {
        ++fired;
        wall.reset();
    });
    ASSERT_TRUE(runEventsUntil([&] { return fired == 2; }));
    runEventsFor(40ms);
    EXPECT_EQ(fired, 2);
}

TEST(QtMainLoop, WallClockDeadlineFiresAtItsTimeAndOnlyOnce) {
    QtMainLoop loop;
    const Instant deadline = loop.now() + 150ms;
    int fired = 0;
    Instant firedAt;
    auto timer = loop.scheduleAt(deadline, [&] {
        ++fired;
        firedAt = loop.now();
    });
    EXPECT_TRUE(timer->isValid());
    ASSERT_TRUE(runEventsUntil([&] { return fired == 1; }));
    EXPECT_GE(firedAt, deadline);
    EXPECT_FALSE(timer->isValid());
    runEventsFor(50ms);
    EXPECT_EQ(fired, 1);
}

TEST(QtMainLoop, WallClockDeadlineInThePastFiresSoonButNotInline) {
    QtMainLoop loop;
    int fired = 0;
    // The handles are kept in locals because dropping one would cancel its timer.
    auto past = loop.scheduleAt(loop.now() - std::chrono::hours(1), [&] { ++fired; });
    auto epoch = loop.scheduleAt(Instant{}, [&] { ++fired; });
    EXPECT_EQ(fired, 0);
    ASSERT_TRUE(runEventsUntil([&] { return fired == 2; }));
}

TEST(QtMainLoop, NowIsTheWallClockAndMonotonicNowIsClockMonotonic) {
    QtMainLoop loop;
    // The loop's reading must lie between two direct readings of the same clock; one taken from a
    // clock with another zero point would fall outside. The monotonic check below works the same
    // way.
    const auto before = std::chrono::system_clock::now();
    const auto now = loop.now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::chrono::system_clock::now());
    const auto reading = [] {
        timespec spec{};
        clock_gettime(CLOCK_MONOTONIC, &spec);
        return std::chrono::seconds(spec.tv_sec) + std::chrono::nanoseconds(spec.tv_nsec);
    };
    const auto monotonicBefore = reading();
    const auto monotonic = loop.monotonicNow().time_since_epoch();
    EXPECT_GE(monotonic, monotonicBefore);
    EXPECT_LE(monotonic, reading());
}
