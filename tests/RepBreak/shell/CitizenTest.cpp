/*
 * Drives a launched app delegate through quiet times, snoozes, actions from other processes and
 * notification buttons, all on fakes in virtual time. A test changes a fake or calls a detector
 * callback, lets the event loop run dry, and compares the log lines that came out, along with the
 * panel, tray and stored settings. Each settling also empties the log, so an expectation covers
 * just what happened since the one before it. The fake clock starts at 14:05, which is where the
 * expected snooze times come from.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "RepBreak/shell/QuietMonitor.h"
#include "RepBreak/shell/SnoozeStore.h"
#include "platform/testing/FakeDoNotDisturb.h"
#include "tests/support/ShellHarness.h"

namespace {

using Lines = std::vector<std::string>;

// A launched delegate with a quiet watch over fake Do Not Disturb and active window.
struct CitizenHarness : ShellHarness {
    // Fills in the quiet watch after the two fakes below are built and before a test calls
    // launch(), so the delegate starts with the watch in place. Tests change the fakes later and
    // the monitor sees it.
    CitizenHarness() {
        quiet = std::make_shared<QuietMonitor>(QuietMonitor::Ports{loop, console, dnd, window});
        activeWindow = &window;
    }
    //! Runs every posted task; the output without the window calls.
    Lines settle() {
        // A task may post another one, so a single pass could leave work behind that would show up
        // in the next expectation.
        while (loop.postedCount() > 0) {
            loop.runPosted();
        }
        Lines out;
        for (auto& entry : console.take()) {
            if (entry.rfind("window.", 0) != 0) {
                out.push_back(entry);
            }
        }
        return out;
    }
    // Calls the detector's callback directly, so a test sees how the delegate answers without
    // having to play out a real wait.
    Lines fire(const std::function<void(VibeDetector&)>& event) {
        event(*delegate->vibeDetector());
        return settle();
    }
    // Timers that come due may post tasks, so the loop is settled after the time has moved, not
    // before.
    Lines after(Seconds time) {
        loop.advance(time);
        return settle();
    }

    FakeDoNotDisturb dnd;
    FakeActiveWindow window;
};

// The banner is one log entry with line breaks inside it, so it has to match as a single string.
// The escapes spell out an invisible variation selector, which counts in the comparison too.
const Lines workout{
    "\n\U0001F3CB\uFE0F ═══════════════════════════════════════════════════════════════\n"
    "║                    TIME FOR A MICRO-WORKOUT!                   ║\n"
    "║                                                                ║\n"
    "║   You've been waiting in an AI tool for a while.               ║\n"
    "║   Let's do a quick stretch!                                    ║\n"
    "╚═══════════════════════════════════════════════════════════════\n"};

TEST(Quiet, WatchedOnlyInAnAITool) {
    CitizenHarness h;
    h.launch();
    h.dnd.source = "dunst";
    EXPECT_EQ(h.after(Seconds(10.0)), Lines{});  // no check wakes an idle desktop
    h.delegate->vibeDetector()->isInAITool = true;
    // No time passes here: entering the tool is enough to cause a check, without waiting for the
    // next timer.
    EXPECT_EQ(h.settle(),
              Lines{"🔕 [Rep-Break] Quiet: Do Not Disturb (dunst) - no pop-ups, notifications or sounds"});
    // Leaving the tool ends the watch silently. Do Not Disturb goes off afterwards, yet no line
    // about quiet ending appears.
    h.delegate->vibeDetector()->isInAITool = false;
    h.dnd.source.reset();
    EXPECT_EQ(h.after(Seconds(10.0)), Lines{});
}

TEST(Quiet, OneLineEachWayAndTheWiringStaysQuietMeanwhile) {
    CitizenHarness h;
    h.launch();
    h.delegate->vibeDetector()->isInAITool = true;  // where waits happen
    h.dnd.source = "dunst";
    EXPECT_EQ(h.after(Seconds(2.0)),
              Lines{"🔕 [Rep-Break] Quiet: Do Not Disturb (dunst) - no pop-ups, notifications or sounds"});
    EXPECT_EQ(h.statusLine(), "Quiet: Do Not Disturb (dunst)");

    EXPECT_EQ(h.fire([](VibeDetector& d) { d.onWaitingStarted("kitty"); }), Lines{});
    EXPECT_FALSE(h.panel().isVisible.get());
    EXPECT_EQ(h.statusLine(), "Quiet: Do Not Disturb (dunst)");
    // Quiet holds back the notification and the panel, but the banner still goes to the console.
    EXPECT_EQ(h.fire([](VibeDetector& d) { d.onWorkoutTriggered(); }), workout);
    EXPECT_TRUE(h.notifications.requests.empty());
    EXPECT_FALSE(h.panel().isVisible.get());

    // Another reason while quiet changes the status line only.
    h.dnd.source.reset();
    // The new reason is set before any time passes, so no check falls in a gap between the two and
    // quiet never ends in the log.
    h.window.window = ActiveWindow::Window{true, std::nullopt};
    EXPECT_EQ(h.after(Seconds(2.0)), Lines{});
    EXPECT_EQ(h.statusLine(), "Quiet: fullscreen window");

    h.window.window->isFullscreen = false;
    EXPECT_EQ(h.after(Seconds(2.0)), Lines{"🔔 [Rep-Break] Quiet ended - pop-ups and notifications are back"});
    EXPECT_EQ(h.statusLine(), "Status: Idle");
    h.fire([](VibeDetector& d) { d.onWorkoutTriggered(); });
    // A count of one shows that the workout triggered during quiet was dropped, not saved up and
    // delivered afterwards.
    EXPECT_EQ(h.notifications.requests.size(), 1u);

    // Quiet ending during a snooze gives the status line back to the snooze.
    h.delegate->snooze(15);
    // Quiet takes the status line over from a running snooze without cancelling it: 15 minutes
    // from 14:05 still reads 14:20 once quiet is over.
    h.dnd.source = "GNOME";
    h.after(Seconds(2.0));
    EXPECT_EQ(h.statusLine(), "Quiet: Do Not Disturb (GNOME)");
    h.dnd.source.reset();
    h.after(Seconds(2.0));
    EXPECT_EQ(h.statusLine(), "Snoozed until 14:20");
}

TEST(Quiet, APinnedPanelStaysAndAnAutomaticOneStepsAside) {
    CitizenHarness h;
    h.launch();
    h.delegate->vibeDetector()->isInAITool = true;
    h.fire([](VibeDetector& d) { d.onWaitingStarted("kitty"); });
    ASSERT_TRUE(h.panel().isVisible.get());
    // The panel opened by itself when the wait began, so the start of quiet may close it.
    h.window.window = ActiveWindow::Window{true, std::nullopt};
    EXPECT_EQ(h.after(Seconds(2.0)),
              (Lines{"🔕 [Rep-Break] Quiet: fullscreen window - no pop-ups, notifications or sounds",
                     "💤 [Rep-Break] Trainer panel deactivated"}));

    // Opening the panel by hand works even during quiet, and marks it as manually opened, which is
    // what protects it below.
    h.delegate->showPanel();
    h.settle();
    // Quiet has to end and begin again, because the panel was pinned after the first start and
    // only a new start puts it to the test.
    h.window.window->isFullscreen = false;
    h.after(Seconds(2.0));
    h.window.window->isFullscreen = true;
    h.after(Seconds(2.0));
    EXPECT_TRUE(h.panel().isVisible.get());
    EXPECT_TRUE(h.panel().wasManuallyOpened.get());
}

TEST(Snooze, ShowsInTheTrayAndLastsAcrossAStart) {
    CitizenHarness h;
    h.launch();
    h.delegate->snooze(30);
    h.settle();
    EXPECT_EQ(h.statusItem().imageSymbol, "dumbbell");
    EXPECT_EQ(h.statusItem().toolTip, "Snoozed until 14:35");
    // Kept to show that the restart neither moves the end nor writes a different value.
    std::string stored = h.settings.values.at(SnoozeStore::key);

    // Quit, and start again ten minutes later: the same end, the same icon.
    h.delegate->applicationWillTerminate();
    h.loop.advance(std::chrono::minutes(10));
    // The old delegate is destroyed but the harness keeps its settings, so the new one can learn
    // of the snooze only from what was stored.
    h.delegate.reset();
    h.makeDelegate()->applicationDidFinishLaunching();
    Lines launch = h.settle();
    EXPECT_EQ(launch.back(), "😴 [Rep-Break] Snoozed until 14:35");
    EXPECT_EQ(h.statusItem().imageSymbol, "dumbbell");
    EXPECT_TRUE(h.statusItem().find(h.statusItem().installed->items, "Resume Now"));
    EXPECT_EQ(h.settings.values.at(SnoozeStore::key), stored);

    // Ten minutes passed before the restart and twenty pass now, which makes the original thirty.
    // A snooze counted afresh from the restart would still be running.
    EXPECT_EQ(h.after(std::chrono::minutes(20)), Lines{"☀️ [Rep-Break] Resumed from snooze"});
    EXPECT_EQ(h.statusItem().imageSymbol, "dumbbell.fill");
    EXPECT_EQ(h.statusItem().toolTip, "Rep-Break");
    EXPECT_EQ(h.settings.values.at(SnoozeStore::key), "");
}

TEST(Snooze, AStoredEndThatPassedOrIsNoTimeIsDropped) {
    for (std::string stored : {"0", "junk", "99999999999999", "-5"}) {
        CitizenHarness h;
        h.settings.values[SnoozeStore::key] = stored;
        h.makeDelegate()->applicationDidFinishLaunching();
        Lines launch = h.settle();
        // Tests for a prefix, since the rest of the line is not of interest. Being the last line,
        // it also shows that no snooze line followed it.
        EXPECT_EQ(launch.back().rfind("🎯 [Rep-Break] Monitoring: ", 0), 0u) << stored;
        EXPECT_FALSE(h.delegate->snoozeEndTime()) << stored;
        EXPECT_EQ(h.settings.values.at(SnoozeStore::key), "") << stored;
    }
}

TEST(Actions, EachNamedActionRunsAndIsLogged) {
    struct Case {
        std::string name;
        std::optional<int> minutes;
        Lines lines;
    };
    const Case cases[] = {
        {"show-trainer",
         std::nullopt,
         {"📨 [Rep-Break] Action from another process: show-trainer",
          "\u26A1\uFE0F [Rep-Break] Trainer panel activated (manually)"}},
        {"snooze",
         15,
         {"📨 [Rep-Break] Action from another process: snooze 15", "😴 [Rep-Break] Snoozed until 14:20"}},
        {"snooze-until-tomorrow",
         std::nullopt,
         {"📨 [Rep-Break] Action from another process: snooze-until-tomorrow",
          "😴 [Rep-Break] Snoozed until 08:59"}},
        {"quit", std::nullopt, {"📨 [Rep-Break] Action from another process: quit", "terminate"}},
    };
    for (const auto& c : cases) {
        // A new harness for each case keeps a snooze or an open panel from changing the lines of
        // the next one.
        CitizenHarness h;
        h.launch();
        EXPECT_TRUE(h.delegate->activateAction(c.name, c.minutes)) << c.name;
        EXPECT_EQ(h.settle(), c.lines) << c.name;
    }
    CitizenHarness h;
    h.launch();
    // A snooze without minutes and an unknown name are both refused before the action is logged,
    // so the output stays empty.
    EXPECT_FALSE(h.delegate->activateAction("snooze", std::nullopt));
    EXPECT_FALSE(h.delegate->activateAction("format-disk", std::nullopt));
    EXPECT_EQ(h.settle(), Lines{});
}

TEST(WorkoutNotification, ReplacesTheLastOneAndItsActionsReachTheApp) {
    CitizenHarness h;
    h.bundle.bundleIdentifier = "dev.repbreak.RepBreak";
    h.launch();
    h.fire([](VibeDetector& d) { d.onWorkoutTriggered(); });
    h.fire([](VibeDetector& d) { d.onWorkoutTriggered(); });
    ASSERT_EQ(h.notifications.requests.size(), 2u);
    const auto& first = h.notifications.requests[0];
    const auto& second = h.notifications.requests[1];
    EXPECT_EQ(first.content.replacing, std::nullopt);
    EXPECT_EQ(second.content.replacing, first.identifier);
    // Joining key and label checks both, and the order of the buttons, in one comparison.
    std::vector<std::string> keys;
    for (const auto& action : second.content.actions) {
        keys.push_back(action.key + "=" + action.label);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"default=Show Trainer", "start-workout=Start Workout",
                                              "snooze-1-hour=Snooze 1 Hour"}));

    // The panel is closed first so that the activation line expected further down can only come
    // from the notification's button.
    h.panel().exitWorkoutMode();
    h.delegate->hidePanel();
    h.settle();
    // The second notification replaced this one, so its identifier no longer counts and the snooze
    // must not start.
    h.notifications.onAction(first.identifier, "snooze-1-hour");
    EXPECT_EQ(h.settle(), Lines{}) << "an old notification's action is stale";
    // The user came back and the prompt went away: Start Workout offers it again, and the trainer, which
    // shows the offer as its prompt, locks the panel for it.
    VibeDetector& detector = *h.delegate->vibeDetector();
    // Calling the callback did not move the detector's state, so the workout state seen below is
    // the work of the button alone.
    ASSERT_EQ(detector.currentState.get(), VibeState::idle());
    h.notifications.onAction(second.identifier, "start-workout");
    EXPECT_EQ(h.settle(), (Lines{"🔔 [Rep-Break] Notification action: start-workout",
                                 "\u26A1\uFE0F [Rep-Break] Trainer panel activated (manually)"}));
    EXPECT_EQ(detector.currentState.get(), VibeState::workout());
    EXPECT_TRUE(h.panel().wasManuallyOpened.get());
    // The same notification still takes a second action. Snoozing closes even a manually opened
    // panel, and does so before the snooze is logged; one hour from 14:05 gives 15:05.
    h.notifications.onAction(second.identifier, "snooze-1-hour");
    EXPECT_EQ(h.settle(),
              (Lines{"🔔 [Rep-Break] Notification action: snooze-1-hour",
                     "💤 [Rep-Break] Trainer panel deactivated", "😴 [Rep-Break] Snoozed until 15:05"}));
}

}  // namespace
