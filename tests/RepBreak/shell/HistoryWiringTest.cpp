#include <gtest/gtest.h>

#include "RepBreak/history/WorkoutHistory.h"
#include "tests/support/ScriptedHistoryStore.h"
#include "tests/support/ShellHarness.h"

namespace {

// The delegate with a history: which prompts it offers, and the count in the tray's tooltip.
struct HistoryHarness : ShellHarness {
    HistoryHarness() {
        // The history is opened before the delegate gets it, so the launch below already finds it
        // ready and can show "0 workouts today".
        history->open();
        delegate = AppDelegate::create({loop, console, application, trust, statusBar, notifications, alerts,
                                        bundle, workspace, input, settings, timeFormatter, windows, screens,
                                        trainerViews, processMonitor, random, history.get()});
        delegate->applicationDidFinishLaunching();
        loop.runPosted();
        console.take();
    }
    std::vector<WorkoutOutcome> outcomes() const {
        std::vector<WorkoutOutcome> out;
        for (auto& record : store.records) {
            out.push_back(record.outcome);
        }
        return out;
    }

    // Declared before the history, because members are initialized in this order and the history
    // is created from the store.
    ScriptedHistoryStore store{loop};
    std::shared_ptr<WorkoutHistory> history = WorkoutHistory::create({loop, console, store});
};

TEST(HistoryWiring, OffersUnlessSnoozedAndCountsInTheToolTip) {
    HistoryHarness h;
    EXPECT_EQ(h.statusItem().toolTip, "0 workouts today");
    VibeDetector& detector = *h.delegate->vibeDetector();

    detector.isAwaitingUser = true;  // as the detector sets it at the trigger
    h.delegate->handleWorkoutTriggered();
    detector.isAwaitingUser = false;  // the user typed: back, without an answer
    EXPECT_EQ(h.outcomes(), std::vector<WorkoutOutcome>{WorkoutOutcome::unanswered});

    h.delegate->snooze15();
    detector.isAwaitingUser = true;
    h.delegate->handleWorkoutTriggered();  // snoozed: nothing was offered
    detector.isAwaitingUser = false;
    EXPECT_EQ(h.outcomes().size(), 1u);

    Exercise exercise;
    exercise.name = "Neck Rolls";
    h.history->exerciseCompleted(exercise);
    EXPECT_EQ(h.statusItem().toolTip, "Snoozed until 14:20\n1 workout today");
    h.delegate->resumeFromSnooze();
    h.history->exerciseCompleted(exercise);
    EXPECT_EQ(h.statusItem().toolTip, "2 workouts today");
}

// A user who stops typing while Claude works and stays away ten minutes, while Claude pauses twice: one
// prompt, one notification, and one unanswered row with the whole time when they are back.
TEST(HistoryWiring, OneAbsenceIsOnePromptAndOneRow) {
    HistoryHarness h;
    double load = 10.0;
    h.connector.answer = [&load] { return std::optional<double>(load); };
    h.workspace.frontmost = "Terminal";
    while (h.notifications.requests.empty() &&
           h.loop.now() < VirtualMainLoop::defaultStart() + std::chrono::minutes(1)) {
        h.loop.advance(Seconds(0.5));
    }
    ASSERT_EQ(h.notifications.requests.size(), 1u);
    Instant prompted = h.loop.now();
    for (int pause = 0; pause < 2; ++pause) {
        h.loop.advance(Seconds(120));
        load = 0.5;
        h.loop.advance(Seconds(10));
        load = 10.0;
    }
    h.loop.advance(Seconds(600) - (h.loop.now() - prompted));
    int boxes = 0;
    int waits = 0;
    for (const auto& line : h.console.take()) {
        boxes += line.find("TIME FOR A MICRO-WORKOUT!") != std::string::npos ? 1 : 0;
        waits += line.find("WAITING STATE DETECTED") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(h.notifications.requests.size(), 1u);
    EXPECT_TRUE(h.store.records.empty());

    h.input.sendKey();
    h.loop.runPosted();
    ASSERT_EQ(h.outcomes(), std::vector<WorkoutOutcome>{WorkoutOutcome::unanswered});
    EXPECT_EQ(h.store.records[0].durationSeconds, 600);
}

}  // namespace
