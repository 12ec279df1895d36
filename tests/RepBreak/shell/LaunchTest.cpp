/*
 * Launches and ends the app delegate against fake services and compares the console line by line,
 * because the fakes log their calls there among the delegate's own messages. The order of set-up
 * steps is therefore part of what is tested. Separate cases take the branches away from a normal
 * launch: no bundle identifier, refused or failing notification permission, and missing input
 * access, which ends the launch before a detector, panel or tray item exists. The termination
 * tests then check that timers and the key monitor are gone.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/support/ShellHarness.h"

namespace {

using Lines = std::vector<std::string>;

// The text starts and ends with a newline that is not part of the box; the width test strips both.
const std::string banner =
    "\n"
    "╔══════════════════════════════════════════════════════════════╗\n"
    "║                                                              ║\n"
    "║   ████  █████  ████        ████  ████  █████   ███   █   █   ║\n"
    "║   █   █ █      █   █       █   █ █   █ █      █   █  █  █    ║\n"
    "║   ████  ████   ████   ███  ████  ████  ████   █████  ███     ║\n"
    "║   █  █  █      █           █   █ █  █  █      █   █  █  █    ║\n"
    "║   █   █ █      █           █   █ █   █ █      █   █  █   █   ║\n"
    "║   █   █ █████  █           ████  █   █ █████  █   █  █   █   ║\n"
    "║                                                              ║\n"
    "║         \U0001F3CB\uFE0F Developer Fitness for the Vibe Coding Era         ║\n"
    "╚══════════════════════════════════════════════════════════════╝\n";

//! What a detector on its own prints when it starts, to find its block inside the launch output.
Lines detectorStartBlock() {
    // A second harness keeps these lines out of the console under test, and taking the block from
    // a real detector spares the launch test a copy of its wording.
    ShellHarness other;
    auto detector =
        VibeDetector::create({other.loop, other.console, other.workspace, other.input, other.processMonitor});
    // Drops whatever creation printed, so the block holds just the lines of startMonitoring.
    other.console.take();
    detector->startMonitoring(0.5);
    return other.console.take();
}

// Counts terminal columns in UTF-8 text by counting the first byte of each character. A border row
// of 64 box characters takes 192 bytes, three per character, yet gives 64.
std::size_t displayColumns(const std::string& line) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        auto byte = static_cast<unsigned char>(line[i]);
        // Bytes of the form 10xxxxxx continue a character whose first byte was already counted.
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        // The lengths 4 and 3 are the UTF-8 sizes of the two characters. The motto row adds up as
        // 1 border, 9 spaces, 2 for the emoji, 0 for the selector, 1 space, 41 letters and spaces,
        // 9 spaces and 1 border: 64.
        if (line.compare(i, 4, "\U0001F3CB") == 0) {
            columns += 2;  // the emoji shows wide; its variation selector takes no column
        } else if (line.compare(i, 3, "\uFE0F") != 0) {
            columns += 1;
        }
    }
    return columns;
}

TEST(Launch, TrustedPrintsBannerSetUpLinesDetectorBlockAndTargets) {
    ShellHarness h;
    h.makeDelegate()->applicationDidFinishLaunching();
    Lines out = h.console.take();

    Lines expected{banner,
                   "setActivationPolicy(1)",
                   "🔧 [Rep-Break] Setting up VibeDetector...",
                   "🔧 [Rep-Break] Setting up FloatingPanel...",
                   "factory.createPanel(300, 400)",
                   "window.setFrameOrigin(1600, 660)",
                   "✅ [Rep-Break] Floating panel created successfully",
                   "🔧 [Rep-Break] Setting up MenuBar...",
                   "🔧 [Rep-Break] Setting up Notifications...",
                   "requestAuthorization",
                   "🔔 [Rep-Break] Notification permission granted",
                   "🔧 [Rep-Break] Starting monitoring..."};
    for (auto& line : detectorStartBlock()) {
        expected.push_back(line);
    }
    expected.push_back("✅ [Rep-Break] App initialized successfully");
    // The extra line is the list of monitored names, which is compared apart from the rest because
    // its two names may come in either order. The assertion must stop the test on a wrong size,
    // since the next line steps back from the end and needs at least one element.
    ASSERT_EQ(out.size(), expected.size() + 1);
    EXPECT_EQ(Lines(out.begin(), out.end() - 1), expected);
    EXPECT_TRUE(out.back() == "🎯 [Rep-Break] Monitoring: Claude, ChatGPT" ||
                out.back() == "🎯 [Rep-Break] Monitoring: ChatGPT, Claude")
        << out.back();

    EXPECT_EQ(h.trust.prompts, std::vector<bool>{true});
    EXPECT_EQ(h.notifications.requestedOptions, std::vector<int>{6});
    EXPECT_EQ(h.statusItem().imageSymbol, "dumbbell.fill");
    EXPECT_EQ(h.statusItem().imageDescription, "Rep-Break");
    EXPECT_EQ(h.statusBar.lengths, std::vector<double>{-1});
    EXPECT_TRUE(h.delegate->vibeDetector()->hasPollingTimer());
    // The trainer view must observe the very detector the delegate owns, not another instance; an
    // expired reference would give null and fail here.
    EXPECT_EQ(h.trainerViews.observed.lock(), h.delegate->vibeDetector());
    EXPECT_FALSE(h.trainerViews.callbacks.onDismiss);
}

TEST(Launch, BannerIsA64ColumnBox) {
    // Removes the leading and the trailing newline; either one left in would add an empty row of
    // width 0.
    std::string box = banner.substr(1, banner.size() - 2);
    std::size_t rows = 0;
    // The last row has no newline after it, so find() returns npos and start is set one past the
    // size, which ends the loop. The <= lets an empty final row still be measured.
    for (std::size_t start = 0; start <= box.size(); ++rows) {
        std::size_t end = box.find('\n', start);
        std::string line = box.substr(start, end == std::string::npos ? std::string::npos : end - start);
        EXPECT_EQ(displayColumns(line), 64u) << line;
        start = end == std::string::npos ? box.size() + 1 : end + 1;
    }
    EXPECT_EQ(rows, 11u);  // borders, two empty rows, six rows of letters, the motto
}

TEST(Launch, NotificationSetUpOutcomes) {
    struct Case {
        std::optional<std::string> bundleIdentifier;
        bool grants;
        std::optional<std::string> error;
        Lines expected;
    };
    // Without a bundle identifier no permission is requested at all. A refusal without an error
    // adds no line of its own, so "requestAuthorization" stands alone; a refusal with an error
    // reports that text.
    const Case cases[] = {
        {std::nullopt,
         true,
         std::nullopt,
         {"\u26A0\uFE0F [Rep-Break] Running without bundle - notifications disabled"}},
        {"dev.repbreak.RepBreak", false, std::nullopt, {"requestAuthorization"}},
        {"dev.repbreak.RepBreak",
         false,
         "org.freedesktop.DBus.Error.ServiceUnknown: no server",
         {"requestAuthorization",
          "\u26A0\uFE0F [Rep-Break] Notification permission error: "
          "org.freedesktop.DBus.Error.ServiceUnknown: "
          "no server"}},
    };
    for (const auto& c : cases) {
        ShellHarness h;
        h.bundle.bundleIdentifier = c.bundleIdentifier;
        h.notifications.grants = c.grants;
        h.notifications.authorizationError = c.error;
        // Just this one step of the launch is run, so the console holds no banner or other set-up
        // lines.
        h.makeDelegate()->setupNotifications();
        EXPECT_EQ(h.console.take(), c.expected);
    }
}

TEST(Launch, UntrustedShowsTheAlertAndEndsWithoutSettingUp) {
    // Both answers end in "terminate"; 1000 also opens the help page, and 1001 opens nothing.
    for (int response : {1000, 1001}) {
        ShellHarness h;
        h.trust.trusted = false;
        h.alerts.response = response;
        auto delegate = h.makeDelegate();
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(h.console.take(), (Lines{banner, "setActivationPolicy(1)",
                                           "📥 App is waiting for user to toggle Accessibility switch",
                                           "alert(Rep-Break Needs Accessibility Permissions)", "terminate"}));
        ASSERT_EQ(h.alerts.shown.size(), 1u);
        const auto& alert = h.alerts.shown[0];
        EXPECT_EQ(alert.style, Alerts::Style::warning);
        EXPECT_EQ(alert.informativeText,
                  "Rep-Break monitors your keyboard activity to detect when you're waiting for AI tools.\n\n"
                  "This desktop session lets Rep-Break see neither your typing nor when your input goes "
                  "idle. The help page explains how to grant input access on your desktop; start Rep-Break "
                  "again afterwards.");
        EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Open System Settings", "Quit"}));
        if (response == 1000) {
            EXPECT_EQ(h.workspace.openedURLs,
                      std::vector<std::string>{"file:///prefix/share/repbreak/help/input-access.html"});
        } else {
            EXPECT_TRUE(h.workspace.openedURLs.empty());
        }
        EXPECT_FALSE(delegate->vibeDetector());
        EXPECT_FALSE(delegate->panelController());
        EXPECT_TRUE(h.statusBar.items.empty());

        // Termination must cope with a launch that was cut short: there is no detector to stop, so
        // the farewell is the one line printed.
        delegate->applicationWillTerminate();
        EXPECT_EQ(h.console.take(), Lines{"👋 [Rep-Break] App terminated"});
    }
}

TEST(Launch, WithoutAHelpPageTheAlertOpensNothing) {
    // With the resources emptied there is no page to look up, and the launch must still end with
    // one request to terminate instead of hanging on the missing file.
    ShellHarness h;
    h.trust.trusted = false;
    h.bundle.resources.clear();
    h.makeDelegate()->applicationDidFinishLaunching();
    EXPECT_TRUE(h.workspace.openedURLs.empty());
    EXPECT_EQ(h.application.terminateRequests, 1);
}

TEST(Termination, StopsTheDetectorAndTheSnoozeTimer) {
    for (bool snoozed : {false, true}) {
        ShellHarness h;
        auto delegate = h.launch();
        if (snoozed) {
            delegate->snooze15();
            // Finishes the work that snoozing posted and drops its output, so that the timer count
            // and the console are settled before termination.
            h.loop.runPosted();
            h.console.take();
        }
        std::size_t timersBefore = h.loop.liveTimerCount();
        delegate->applicationWillTerminate();
        EXPECT_EQ(h.console.take(),
                  (Lines{"\u23F9 [VibeDetector] Stopped monitoring", "👋 [Rep-Break] App terminated"}));
        // Two timers go in a plain run; a snooze adds a third, which has to be cancelled as well.
        EXPECT_EQ(h.loop.liveTimerCount(), timersBefore - (snoozed ? 3 : 2));
        EXPECT_FALSE(delegate->vibeDetector()->hasKeyMonitor());
        // Sixteen minutes outlast the 15-minute snooze, so a timer left alive would fire and print
        // within this span.
        h.loop.advance(Seconds(16 * 60));
        EXPECT_EQ(h.console.take(), Lines{});
    }
}

TEST(Termination, QuitAsksTheApplicationToEnd) {
    ShellHarness h;
    h.launch();
    EXPECT_TRUE(h.statusItem().choose("Quit Rep-Break"));
    EXPECT_EQ(h.console.take(), Lines{"terminate"});
}

}  // namespace
