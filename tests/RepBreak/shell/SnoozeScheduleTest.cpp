/*
 * Drives a SnoozeSchedule with a virtual clock and settings held in memory, and records its two
 * callbacks as the words started and ended. The saved end in the settings is what links one
 * schedule to the next, so a restart is played by making a second schedule over the same settings
 * and calling restore.
 */
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "RepBreak/shell/SnoozeSchedule.h"
#include "RepBreak/shell/SnoozeStore.h"
#include "platform/testing/FakeSettings.h"
#include "platform/testing/VirtualMainLoop.h"

namespace {

using std::chrono::minutes;

struct SnoozeScheduleTest : testing::Test {
    VirtualMainLoop loop;
    FakeSettings settings;
    std::vector<std::string> events;
    SnoozeSchedule make() {
        return SnoozeSchedule(
            {.mainLoop = loop, .settings = settings}, [this] { events.push_back("started"); },
            [this] { events.push_back("ended"); });
    }
};

TEST_F(SnoozeScheduleTest, EndsAtItsDeadlineAndForgetsTheSavedEnd) {
    auto snooze = make();
    snooze.forMinutes(30);
    EXPECT_EQ(snooze.endTime(), loop.now() + minutes(30));
    EXPECT_FALSE(settings.values[SnoozeStore::key].empty());
    // Stops one second short, so that an end that comes early shows up before the exact deadline
    // is tried.
    loop.advance(minutes(30) - std::chrono::seconds(1));
    EXPECT_EQ(events, std::vector<std::string>{"started"});
    loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(events, (std::vector<std::string>{"started", "ended"}));
    EXPECT_FALSE(snooze.endTime());
    EXPECT_FALSE(snooze.hasTimer());
    EXPECT_EQ(settings.values[SnoozeStore::key], "");
}

TEST_F(SnoozeScheduleTest, ARestartWithinTheSnoozeKeepsItAndOneAfterItStartsNone) {
    {
        auto before = make();
        before.forMinutes(10);
        before.stopTimer();  // the application's end: the saved end stays
    }
    loop.advance(minutes(4));
    auto within = make();
    within.restore();
    // Of the 10 minutes 4 have passed, so 6 are left: the saved end counts, not a fresh length.
    EXPECT_EQ(within.endTime(), loop.now() + minutes(6));
    within.stopTimer();

    // Now 11 minutes after the start, past the saved end at 10, so restore must neither start a
    // snooze nor report one as ended.
    loop.advance(minutes(7));
    events.clear();
    auto after = make();
    after.restore();
    EXPECT_FALSE(after.endTime());
    EXPECT_EQ(events, std::vector<std::string>{});
    loop.advance(minutes(10));
    EXPECT_EQ(events, std::vector<std::string>{});
}

TEST_F(SnoozeScheduleTest, ANewSnoozeReplacesTheDeadlineAndLengthsAreBounded) {
    auto snooze = make();
    snooze.forMinutes(60);
    snooze.forMinutes(5);
    loop.advance(minutes(5));
    EXPECT_EQ(events, (std::vector<std::string>{"started", "started", "ended"}));
    // Passes the first deadline, 60 minutes after the start; a fourth event would mean that its
    // timer was still alive.
    loop.advance(minutes(60));
    EXPECT_EQ(events.size(), 3u);
    // A length of 0 is raised to one minute.
    snooze.forMinutes(0);
    EXPECT_EQ(snooze.endTime(), loop.now() + minutes(1));
}

}  // namespace
