/*
 * Drives the workout history with a hand-cranked loop, a console that keeps its lines and a
 * scripted store, then checks what was printed, recorded and summarised. A test opens the history,
 * runs the posted load result, and then plays prompt events and changes of awaitingUser in a
 * chosen order. Time moves when a test advances the loop, so lengths and dates are exact. The
 * summary tests need none of this: they call the date and streak calculations directly with fixed
 * days.
 */
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/history/HistorySummary.h"
#include "RepBreak/history/WorkoutHistory.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/VirtualMainLoop.h"
#include "tests/support/ScriptedHistoryStore.h"

namespace {

using Lines = std::vector<std::string>;

// The values set here return in the first test as "Neck Rolls (Stretch, 20s)" and as the record's
// exercise, category and durationSeconds.
Exercise neckRolls() {
    Exercise exercise;
    exercise.name = "Neck Rolls";
    exercise.duration = 20;
    exercise.category = ExerciseCategory::stretch;
    return exercise;
}

struct Fixture {
    // Members are built in the order they are declared, so awaitingUser, the last one, exists by
    // the time this body hands it to watch. The loop comes first because the store and the history
    // are built from it.
    Fixture() { history->watch(awaitingUser); }

    VirtualMainLoop loop;  // 2026-12-18 14:05:09, in UTC for these tests
    RecordingConsole console;
    ScriptedHistoryStore store{loop};
    std::shared_ptr<WorkoutHistory> history = WorkoutHistory::create({loop, console, store});
    Published<bool> awaitingUser{false};  // the detector's wait for the user
};

TEST(WorkoutHistory, RecordsEachWayAWorkoutEnds) {
    Fixture f;
    f.store.stored = std::vector<HistoryDay>{{"2026-12-16", 1, 0, 0, 0}, {"2026-12-17", 2, 0, 1, 0}};
    f.history->open();
    // The load result arrives through the loop, so there is no summary until runPosted has
    // delivered it.
    EXPECT_EQ(f.history->summary.get(), std::nullopt);
    f.loop.runPosted();
    EXPECT_EQ(f.console.take(), Lines{"📊 [Rep-Break] History loaded: 0 completed today, streak 2 days"});

    // One prompt through a whole absence: recorded once, when the user is back, with its whole length.
    f.awaitingUser = true;
    f.history->promptOffered();
    // The half second shows the rounding: 95.5 seconds are printed as 95s, cut off and not rounded
    // up.
    f.loop.advance(Seconds(95.5));
    f.awaitingUser = false;
    // Repeating the same value must not record the absence a second time.
    f.awaitingUser = false;
    // Back before the prompt was announced: nothing was left unanswered.
    f.history->promptOffered();
    f.awaitingUser = true;
    f.awaitingUser = false;
    // NOT NOW resets the detector after the answer: one decline, nothing unanswered.
    f.awaitingUser = true;
    f.history->promptOffered();
    f.history->promptDeclined();
    f.awaitingUser = false;
    // LET'S GO, a skipped countdown, then a completed one.
    f.awaitingUser = true;
    f.history->promptOffered();
    f.history->promptAccepted();
    f.awaitingUser = false;
    f.history->exerciseSkipped(neckRolls());
    f.history->exerciseCompleted(neckRolls());
    EXPECT_EQ(f.console.take(), (Lines{
                                    "📊 [Rep-Break] Workout recorded: unanswered for 95s",
                                    "📊 [Rep-Break] Workout recorded: declined",
                                    "📊 [Rep-Break] Workout recorded: skipped Neck Rolls (Stretch, 20s)",
                                    "📊 [Rep-Break] Workout recorded: completed Neck Rolls (Stretch, 20s)",
                                }));

    ASSERT_EQ(f.store.records.size(), 4u);
    const WorkoutRecord& done = f.store.records.back();
    EXPECT_EQ(done.day, "2026-12-18");
    EXPECT_EQ(done.at, f.loop.now());
    EXPECT_EQ(done.exercise, "Neck Rolls");
    EXPECT_EQ(done.category, "Stretch");
    EXPECT_EQ(done.durationSeconds, 20);
    EXPECT_EQ(f.store.records[1].exercise, std::nullopt);

    const HistorySummary& now = *f.history->summary.get();
    EXPECT_EQ(now.today, 1);
    // The stored days 16 and 17 gave a streak of 2; the completion on the 18th makes it 3.
    EXPECT_EQ(now.streak, 3);
    ASSERT_EQ(now.lastDays.size(), 14u);
    // The window is 14 days with today included, so it starts 13 days back: the 18th minus 13 is
    // the 5th.
    EXPECT_EQ(now.lastDays.front().day, "2026-12-05");
    EXPECT_EQ(now.lastDays.back(), (HistoryDay{"2026-12-18", 1, 1, 1, 1}));

    // Past midnight today starts from zero; the streak still counts up to yesterday.
    f.loop.advance(Seconds(10 * 3600));
    // The clock stood at 14:06:44, so ten hours more lead to 00:06:44 on the 19th. No event came
    // in between: the summary has to follow the date by itself.
    EXPECT_EQ(f.history->summary.get()->today, 0);
    EXPECT_EQ(f.history->summary.get()->streak, 3);
    EXPECT_EQ(f.history->summary.get()->lastDays.back().day, "2026-12-19");
    EXPECT_TRUE(f.console.take().empty());
}

TEST(WorkoutHistory, WithoutAUsableStoreNothingIsKept) {
    for (bool lostLater : {false, true}) {
        Fixture f;
        if (lostLater) {
            f.history->open();
            f.loop.runPosted();
            f.console.take();
            // Here the store fails after a good load, so the summary that was already there must
            // go too.
            f.store.onLost();
        } else {
            f.store.stored.reset();
            f.history->open();
            f.loop.runPosted();
        }
        f.awaitingUser = true;
        f.history->promptOffered();
        f.history->promptDeclined();
        f.history->exerciseCompleted(neckRolls());
        f.awaitingUser = false;
        EXPECT_EQ(f.history->summary.get(), std::nullopt) << lostLater;
        EXPECT_TRUE(f.store.records.empty()) << lostLater;
        // The load line was taken earlier, so a line found here would come from the events after
        // the loss.
        EXPECT_TRUE(f.console.take().empty()) << lostLater;
    }
}

TEST(HistorySummary, TodayAndStreak) {
    struct Case {
        std::vector<HistoryDay> days;
        int today;
        int streak;
    };
    std::vector<Case> cases{
        {{}, 0, 0},
        {{{"2026-12-18", 2, 0, 0, 0}}, 2, 1},
        {{{"2026-12-17", 1, 0, 0, 0}}, 0, 1},                              // today not yet
        {{{"2026-12-16", 1, 0, 0, 0}}, 0, 0},                              // a gap ends it
        {{{"2026-12-17", 0, 3, 2, 1}, {"2026-12-18", 1, 0, 0, 0}}, 1, 1},  // only completions count
        {{{"2025-12-31", 1, 0, 0, 0}, {"2026-01-01", 1, 0, 0, 0}}, 0, 0},  // long ago
    };
    // Twenty days in a row, beyond the days shown.
    std::vector<HistoryDay> run;
    // Starts at 2026-11-29, 19 days back, and ends today. The streak must reach 20 although
    // lastDays holds 14.
    for (int back = 19; back >= 0; --back) {
        run.push_back({*HistorySummary::daysBefore("2026-12-18", back), 1, 0, 0, 0});
    }
    cases.push_back({run, 1, 20});
    for (const Case& c : cases) {
        std::map<std::string, HistoryDay> days;
        for (auto& day : c.days) {
            days[day.day] = day;
        }
        // The day is passed in, so the result does not depend on the clock. Days without a stored
        // entry still fill lastDays up to 14.
        HistorySummary summary = HistorySummary::of(days, "2026-12-18");
        EXPECT_EQ(summary.today, c.today);
        EXPECT_EQ(summary.streak, c.streak);
        EXPECT_EQ(summary.lastDays.size(), 14u);
    }
}

TEST(HistorySummary, DaysBeforeFollowsTheCalendar) {
    EXPECT_EQ(HistorySummary::daysBefore("2024-03-01", 1), "2024-02-29");
    EXPECT_EQ(HistorySummary::daysBefore("2026-01-01", 1), "2025-12-31");
    EXPECT_EQ(HistorySummary::daysBefore("2026-12-18", 13), "2026-12-05");
    // A negative count goes forward, here across the end of the year.
    EXPECT_EQ(HistorySummary::daysBefore("2026-12-31", -1), "2027-01-01");
    // Text that is not a real date in this exact form gives no value. 2026-02-30 must not roll
    // over into March.
    for (const char* bad : {"", "2026-13-01", "2026-02-30", "2026/12/18", "26-12-18", "2026-12-1x"}) {
        EXPECT_EQ(HistorySummary::daysBefore(bad, 1), std::nullopt) << bad;
    }
}

}  // namespace
