/*
 * Checks how the delegate connects the detector's callbacks to the status line, the notification
 * and the trainer panel. Most tests fire a callback by hand through the harness, which makes sure
 * that the callback itself prints nothing, then runs the posted work and returns the output in
 * order. Since no detection runs in these, a test sets the detector's fields itself where the
 * delegate reads them. One test goes the other way and lets the detector reach its trigger from a
 * faked load.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ShellHarness.h"

namespace {

using Lines = std::vector<std::string>;

// The box is a single console entry with its line breaks inside, so it is compared as one element
// of Lines.
const std::string workoutBox =
    "\n\U0001F3CB\uFE0F ═══════════════════════════════════════════════════════════════\n"
    "║                    TIME FOR A MICRO-WORKOUT!                   ║\n"
    "║                                                                ║\n"
    "║   You've been waiting in an AI tool for a while.               ║\n"
    "║   Let's do a quick stretch!                                    ║\n"
    "╚═══════════════════════════════════════════════════════════════\n";

// Marks every write of the status line and every panel visibility change among the output.
struct WiredHarness : ShellHarness {
    WiredHarness() { launch(); }
    void watch() {
        // The marks go into the same console as the printed lines, so their order against each
        // other can be compared. The tests that call watch get them, the others see only the usual
        // output.
        visible =
            panel().isVisible.subscribe([this](bool shown) { console.mark(shown ? "shown" : "hidden"); });
    }
    //! Fires the detector callback and lets the main loop run everything it posted.
    Lines after(const std::function<void(VibeDetector&)>& fire) {
        fire(*delegate->vibeDetector());
        EXPECT_EQ(console.take(), Lines{}) << "a callback must only post";
        Lines out;
        // Posted work may post more, so the queue is run until it is empty and the output covers
        // the whole chain.
        while (loop.postedCount() > 0) {
            loop.runPosted();
        }
        for (auto& entry : console.take()) {
            // Window calls are left out so that the tests compare the application's own lines; a
            // test that wants window.orderOut reads the console directly.
            if (entry.rfind("window.", 0) != 0) {
                out.push_back(entry);
            }
        }
        return out;
    }
    // A member of the derived struct is destroyed before the base, so the subscription goes before
    // the console that its callback writes to.
    Subscription visible;
};

TEST(Wiring, EachEventSetsTheStatusLineThenActsOnThePanel) {
    WiredHarness h;
    h.watch();
    h.after([](VibeDetector& d) { d.onWaitingStarted("Terminal"); });
    EXPECT_EQ(h.statusLine(), "Waiting: Terminal...");
    EXPECT_TRUE(h.panel().isVisible.get());

    auto& detector = *h.delegate->vibeDetector();
    // What the status line says after a wait depends on these two fields. Firing the callback does
    // not set them, so the test does: with Terminal as the current tool the line becomes In:
    // Terminal.
    detector.currentApp = std::string("Terminal");
    detector.isInAITool = true;
    EXPECT_EQ(h.after([](VibeDetector& d) { d.onWaitingStopped(); }),
              (Lines{"hidden", "💤 [Rep-Break] Trainer panel deactivated"}));
    EXPECT_EQ(h.statusLine(), "In: Terminal");

    // currentApp still holds Terminal, so the idle text must come from isInAITool alone.
    detector.isInAITool = false;
    h.after([](VibeDetector& d) { d.onWaitingStopped(); });
    EXPECT_EQ(h.statusLine(), "Status: Idle");

    // Shows the panel again, because leaving the app can report hidden only for a panel that is
    // visible.
    h.after([](VibeDetector& d) { d.onWaitingStarted("Cursor"); });
    EXPECT_EQ(h.after([](VibeDetector& d) { d.onAppExited(); }),
              (Lines{"hidden", "💤 [Rep-Break] Trainer panel deactivated"}));
    EXPECT_EQ(h.statusLine(), "Status: Idle");
}

TEST(Wiring, TheStatusChangeRunsBeforeThePanelAction) {
    WiredHarness h;
    std::string seenWhenShown;
    // Reads the status line inside the visibility callback, at the moment the panel changes. A
    // look after the loop has run would find the same text whichever came first.
    auto seen = h.panel().isVisible.subscribe([&](bool) { seenWhenShown = h.statusLine().value_or(""); });
    h.delegate->vibeDetector()->onWaitingStarted("Terminal");
    h.loop.runPosted();
    EXPECT_EQ(seenWhenShown, "Waiting: Terminal...");
}

TEST(Wiring, WorkoutTriggerPrintsTheBoxBeforeTheNotificationAndThePanel) {
    WiredHarness h;
    EXPECT_EQ(
        h.after([](VibeDetector& d) { d.onWorkoutTriggered(); }),
        (Lines{workoutBox, "notification", "\U0001F3CB\uFE0F [Rep-Break] Entered workout mode - panel locked",
               "\u26A1\uFE0F [Rep-Break] Trainer panel activated (automatically)"}));
    ASSERT_EQ(h.notifications.requests.size(), 1u);
    const auto& content = h.notifications.requests[0].content;
    EXPECT_EQ(content.title, "Rep-Break");
    EXPECT_EQ(content.subtitle, "Time for a micro-workout!");
    EXPECT_EQ(content.body, "You've been waiting on AI for a while. Let's stretch!");
    EXPECT_TRUE(content.playsDefaultSound);
    EXPECT_TRUE(h.panel().isInWorkoutMode.get());

    // A second trigger must send a request of its own under another identifier, although the panel
    // is already in workout mode.
    h.after([](VibeDetector& d) { d.onWorkoutTriggered(); });
    ASSERT_EQ(h.notifications.requests.size(), 2u);
    EXPECT_NE(h.notifications.requests[0].identifier, h.notifications.requests[1].identifier);
    EXPECT_EQ(h.notifications.requests[0].identifier.size(), 36u);
}

TEST(Wiring, AFailedNotificationIsLoggedAndThePanelStillShows) {
    WiredHarness h;
    h.notifications.addError = "org.freedesktop.DBus.Error.ServiceUnknown: The name is not activatable";
    Lines out = h.after([](VibeDetector& d) { d.onWorkoutTriggered(); });
    // Guards the index below. The warning is the third entry and the panel's line is still the
    // last, so a failed notification does not stop the steps after it.
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[2],
              "\u26A0\uFE0F [Rep-Break] Failed to show notification: "
              "org.freedesktop.DBus.Error.ServiceUnknown: The "
              "name is not activatable");
    EXPECT_EQ(out.back(), "\u26A1\uFE0F [Rep-Break] Trainer panel activated (automatically)");
}

TEST(Wiring, OutsideABundleTheNotificationIsOnlyALine) {
    WiredHarness h;
    // Cleared after the launch, so the test also shows that the identifier is looked at when the
    // trigger fires and not just once at the start.
    h.bundle.bundleIdentifier.reset();
    Lines out = h.after([](VibeDetector& d) { d.onWorkoutTriggered(); });
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[1], "🔔 [Rep-Break] Workout notification (notifications disabled in CLI mode)");
    EXPECT_TRUE(h.notifications.requests.empty());
}

TEST(Wiring, WhileSnoozed) {
    WiredHarness h;
    // Snoozing comes before watch, and its output is thrown away, so what follows is only the
    // answer to the detector's events.
    h.delegate->snooze15();
    h.loop.runPosted();
    h.console.take();
    h.watch();

    EXPECT_EQ(h.after([](VibeDetector& d) { d.onWaitingStarted("Terminal"); }),
              Lines{"😴 [Rep-Break] Snoozed - not showing panel"});
    EXPECT_EQ(h.statusLine(), "Snoozed until 14:20");
    // A wait that starts prints one line while snoozed; the trigger prints nothing at all, not
    // even the box.
    EXPECT_EQ(h.after([](VibeDetector& d) { d.onWorkoutTriggered(); }), Lines{});
    EXPECT_TRUE(h.notifications.requests.empty());

    auto& detector = *h.delegate->vibeDetector();
    detector.currentApp = std::string("Terminal");
    detector.isInAITool = true;
    h.after([](VibeDetector& d) { d.onWaitingStopped(); });
    // The snooze holds back the panel and the notification but not the status line, which goes on
    // following the detector while the snooze still runs.
    EXPECT_EQ(h.statusLine(), "In: Terminal");
    EXPECT_EQ(h.statusItem().menu()->items[9].title, "Snoozed until 14:20");  // until the next rebuild
    h.after([](VibeDetector& d) { d.onAppExited(); });
    EXPECT_EQ(h.statusLine(), "Status: Idle");
    EXPECT_FALSE(h.panel().isVisible.get());
}

TEST(Wiring, APinnedPanelStaysAndTakesTheWorkoutMode) {
    WiredHarness h;
    h.delegate->showPanel();
    h.console.take();
    // The panel is already up and pinned, so a starting wait changes only the status line.
    EXPECT_EQ(h.after([](VibeDetector& d) { d.onWaitingStarted("Terminal"); }), Lines{});
    EXPECT_EQ(h.statusLine(), "Waiting: Terminal...");
    Lines out = h.after([](VibeDetector& d) { d.onWorkoutTriggered(); });
    EXPECT_EQ(out.back(), "\U0001F3CB\uFE0F [Rep-Break] Entered workout mode - panel locked");
    // The panel is both pinned and in workout mode by now, and the pin is the reason that gets
    // printed.
    EXPECT_EQ(h.after([](VibeDetector& d) { d.onWaitingStopped(); }),
              Lines{"📌 [Rep-Break] Panel pinned (manually opened) - not auto-hiding"});
}

TEST(Wiring, TrainerViewCallbacksDriveTheController) {
    WiredHarness h;
    // These are the callbacks handed to the fake trainer views; calling them plays the part of the
    // view.
    auto& callbacks = h.trainerViews.callbacks;
    callbacks.onEnterWorkout();
    EXPECT_TRUE(h.panel().isInWorkoutMode.get());
    callbacks.onExitWorkout();
    EXPECT_FALSE(h.panel().isInWorkoutMode.get());
    h.delegate->showPanel();
    h.console.take();
    // Dismissing hides even a pinned panel, and the flag checked at the end records that it was
    // dismissed for the session.
    callbacks.onDismissSession();
    EXPECT_EQ(h.console.take(),
              (Lines{"window.orderOut", "💤 [Rep-Break] Trainer panel deactivated",
                     "🚫 [Rep-Break] Panel dismissed - will re-appear on next waiting event"}));
    EXPECT_TRUE(h.panel().isDismissedForSession.get());
}

// WORKOUT pressed during a wait, as the trainer reports it: when the wait reaches the trigger, one line
// and nothing else, and the workout runs on to its end.
TEST(Wiring, ATriggerDuringAWorkoutIsOneLineAndChangesNothingElse) {
    WiredHarness h;
    // A steady load of 10.0 with Terminal in front makes the detector begin a wait by itself
    // within the ten seconds below.
    h.connector.answer = [] { return std::optional<double>(10.0); };
    h.workspace.frontmost = "Terminal";
    h.loop.advance(Seconds(10));
    VibeDetector& detector = *h.delegate->vibeDetector();
    ASSERT_TRUE(detector.isWaitingForGeneration);
    h.trainerViews.callbacks.onEnterWorkout();
    // The callback above only locks the panel; the detector learns about the workout through this
    // separate call.
    detector.setWorkoutRunning(true);
    h.console.take();
    std::size_t notified = h.notifications.requests.size();
    // Carries the wait far beyond the 30 seconds named in the line, so a trigger that repeated
    // itself would show as a second entry.
    h.loop.advance(Seconds(120));
    Lines out;
    for (auto& entry : h.console.take()) {
        // The load samples are printed again and again while time passes and say nothing about the
        // trigger, so they are dropped.
        if (entry.rfind("🔍 [CPU]", 0) != 0) {
            out.push_back(entry);
        }
    }
    EXPECT_EQ(out, Lines{"\U0001F3CB\uFE0F [VibeDetector] Waited 30s - a workout is running, no prompt"});
    EXPECT_EQ(h.notifications.requests.size(), notified);
    EXPECT_TRUE(h.panel().isVisible.get());
    EXPECT_TRUE(h.panel().isInWorkoutMode.get());
    EXPECT_EQ(h.statusLine(), "Waiting: Terminal...");
}

TEST(Wiring, CallbacksAfterTheDelegateIsGoneDoNothing) {
    WiredHarness h;
    auto detector = h.delegate->vibeDetector();
    // The callback is copied before the delegate is destroyed and called afterwards. It must cope
    // with the missing delegate both in the call and in whatever it leaves for the loop to run.
    auto onStarted = detector->onWaitingStarted;
    h.delegate.reset();
    onStarted("Terminal");
    h.loop.runPosted();
    EXPECT_EQ(h.console.take(), Lines{});
}

}  // namespace
