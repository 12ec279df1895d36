/*
 * Runs the app delegate together with a workout history and checks what reaches the two outputs:
 * the records in the scripted store and the tooltip of the tray item. State changes on the
 * detector produce or withhold records, while completed exercises raise the count in the tooltip.
 * The harness launches the delegate in its constructor, so a test starts with a running
 * application and an empty console.
 */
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

    h.delegate->handleWorkoutTriggered();
    detector.currentState = VibeState::workout();
    detector.currentState = VibeState::inAIApp("Terminal");  // the user typed: back, without an answer
    EXPECT_EQ(h.outcomes(), std::vector<WorkoutOutcome>{WorkoutOutcome::unanswered});

    h.delegate->snooze15();
    h.delegate->handleWorkoutTriggered();  // snoozed: nothing was offered
    detector.currentState = VibeState::idle();
    EXPECT_EQ(h.outcomes().size(), 1u);

    Exercise exercise;
    exercise.name = "Neck Rolls";
    h.history->exerciseCompleted(exercise);
    // A snooze puts its own line above the count, and the count goes on rising during it; after
    // resuming, just the count line remains.
    EXPECT_EQ(h.statusItem().toolTip, "Snoozed until 14:20\n1 workout today");
    h.delegate->resumeFromSnooze();
    h.history->exerciseCompleted(exercise);
    EXPECT_EQ(h.statusItem().toolTip, "2 workouts today");
}

}  // namespace
