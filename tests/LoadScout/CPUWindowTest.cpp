#include <chrono>
#include <gtest/gtest.h>
#include <vector>

#include "LoadScout/CPUWindow.h"

namespace {

using namespace std::chrono_literals;

// Reads at virtual instants; the boot clock runs with them, from 1000 s after boot.
class CPUWindowTest : public testing::Test {
  protected:
    static constexpr long hertz = 100;

    void read(std::chrono::milliseconds after, std::vector<ProcessTimes> processes) {
        now += after;
        double boot = 1000.0 + std::chrono::duration<double>(now - MonotonicInstant{}).count();
        window.add(now, ClaudeTimes{boot, std::move(processes)});
    }
    static ProcessTimes claude(std::uint64_t ticks, pid_t pid = 10, std::uint64_t start = 100) {
        return ProcessTimes{pid, start, ticks};
    }
    // A start, in ticks after boot, at the given virtual instant.
    std::uint64_t startAt(std::chrono::milliseconds at) const {
        return static_cast<std::uint64_t>(1000 * hertz + at.count() / 10);
    }

    MonotonicInstant now{};
    CPUWindow window{hertz};
};

TEST_F(CPUWindowTest, OneReadAloneSaysNothingAndTwoGiveTheUseBetweenThem) {
    EXPECT_TRUE(window.needsBaseline(now));
    read(0ms, {claude(100000)});  // a long life of CPU time before: none of it counts
    EXPECT_EQ(window.percent(), 0.0);
    EXPECT_FALSE(window.needsBaseline(now + 3s));
    EXPECT_TRUE(window.needsBaseline(now + 3001ms));
    read(500ms, {claude(100025)});
    EXPECT_DOUBLE_EQ(window.percent(), 50.0);
}

TEST_F(CPUWindowTest, TheAnswerIsTheAverageOverTheLastTwoSecondsTheOldestStretchPartly) {
    read(0ms, {claude(0)});
    read(1000ms, {claude(100)});  // busy
    read(1000ms, {claude(100)});  // stopped
    EXPECT_DOUBLE_EQ(window.percent(), 50.0);
    read(1500ms, {claude(100)});  // 2 s back lies halfway through the last second of the stopped one
    EXPECT_DOUBLE_EQ(window.percent(), 0.0);
    read(1000ms, {claude(150)});
    EXPECT_DOUBLE_EQ(window.percent(), 25.0);
    read(1000ms, {claude(250)});
    EXPECT_DOUBLE_EQ(window.percent(), 75.0);  // 50 ticks over the second half second back, 100 over 1 s
}

TEST_F(CPUWindowTest, AProcessCountsForThePartItRanAndOnlyForThatOne) {
    read(0ms, {claude(0, 10)});
    // Started after the last read: all its time lies in the window.
    read(1000ms, {claude(50, 10), claude(30, 11, startAt(1200ms))});
    EXPECT_DOUBLE_EQ(window.percent(), 80.0);
    // Gone: what it used until the last read stays; the same pid with another start is another process.
    read(1000ms, {claude(100, 10), claude(5, 11, startAt(1900ms))});
    EXPECT_DOUBLE_EQ(window.percent(), (50.0 + 30.0 + 50.0 + 5.0) / 2.0);
    // Found now, but it ran before the last read: only what follows counts.
    read(1000ms, {claude(100, 10), claude(5, 11, startAt(1900ms)), claude(7000, 12, startAt(-5000ms))});
    EXPECT_DOUBLE_EQ(window.percent(), (50.0 + 5.0) / 2.0);
    read(1000ms, {claude(100, 10), claude(5, 11, startAt(1900ms)), claude(7040, 12, startAt(-5000ms))});
    EXPECT_DOUBLE_EQ(window.percent(), 40.0 / 2.0);
}

TEST_F(CPUWindowTest, SeveralCoresAddUpAndTimeThatRunsBackwardCountsNothing) {
    read(0ms, {claude(0, 10), claude(0, 11)});
    read(1000ms, {claude(100, 10), claude(100, 11)});
    EXPECT_DOUBLE_EQ(window.percent(), 200.0);
    read(1000ms, {claude(90, 10), claude(200, 11)});
    EXPECT_DOUBLE_EQ(window.percent(), 150.0);
}

TEST_F(CPUWindowTest, AfterAQuietSpellTheWindowStartsAfresh) {
    read(0ms, {claude(0)});
    read(1000ms, {claude(100)});
    EXPECT_TRUE(window.needsBaseline(now + 3500ms));
    read(3500ms, {claude(450)});  // busy throughout, but what came before the gap is not averaged in
    EXPECT_EQ(window.percent(), 0.0);
    read(500ms, {claude(450)});
    EXPECT_EQ(window.percent(), 0.0);
}

}  // namespace
