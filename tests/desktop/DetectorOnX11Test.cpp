// The real detector on the real desktop layer: Qt main loop, X11 workspace and XInput2 monitors against
// a private X server. Only the CPU service is played, holding Claude busy at 50 %.
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "platform/Lazy.h"
#include "platform/linux/qt/QtMainLoop.h"
#include "platform/linux/x11/X11InputMonitors.h"
#include "platform/linux/x11/X11Workspace.h"
#include "platform/testing/FakeServiceConnector.h"
#include "platform/testing/RecordingConsole.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/XvfbServer.h"

namespace {

// Appends the whole piece each time, because the box-drawing characters passed in take several
// bytes in UTF-8 and so cannot be repeated with std::string's count-and-char constructor.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Local times differ from run to run; the box's clock reading is compared by its shape.
std::string withClockMasked(std::string entry) {
    // Finds the first label and masks the eight characters after it, so "│ Time: 14:05:09" becomes
    // "│ Time: HH:mm:ss". Entries without the label come back unchanged.
    const std::string label = "Time: ";
    auto at = entry.find(label);
    // At least eight characters must follow the label; otherwise substr would return a shorter
    // clock and the shape check would pass on a fragment.
    if (at == std::string::npos || entry.size() < at + label.size() + 8) {
        return entry;
    }
    std::string clock = entry.substr(at + label.size(), 8);
    for (std::size_t i = 0; i < clock.size(); ++i) {
        // In "14:05:09" the colons sit at indexes 2 and 5, and the other six places must be ASCII
        // digits.
        bool colon = i == 2 || i == 5;
        if (colon ? clock[i] != ':' : (clock[i] < '0' || clock[i] > '9')) {
            // A malformed clock stays as it is, so the later comparison with the masked text fails
            // and shows it.
            return entry;
        }
    }
    return entry.replace(at + label.size(), 8, "HH:mm:ss");
}

// Builds the expected text with the clock already masked, so it can only match entries that went
// through withClockMasked.
std::string box(const std::string& line) {
    return "┌" + repeated("─", 41) + "\n" + line + "\n│ Time: HH:mm:ss\n└" + repeated("─", 41);
}

}  // namespace

TEST(DetectorOnX11, EntersWaitsStopsOnRealKeysAndLeavesWithTheActiveWindow) {
    XvfbServer server;
    // Everything below needs the display, hence a fatal assertion here rather than an EXPECT.
    ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
    TestDesktop desktop(server.display());
    ASSERT_TRUE(desktop.isConnected());
    TempDir data;
    // Ties the window class "Gnome-terminal" to the name "Terminal", which is the name the
    // callbacks and the log are expected to carry. It is written before the index over this
    // directory is constructed.
    data.write("applications/org.gnome.Terminal.desktop",
               "[Desktop Entry]\nType=Application\nName=Terminal\nStartupWMClass=Gnome-terminal\n");
    auto terminal = desktop.createWindow("gnome-terminal-server", "Gnome-terminal");
    auto browser = desktop.createWindow("Navigator", "firefox");
    // The terminal is active before monitoring starts, so it is the first application the detector
    // meets.
    desktop.setActiveWindow(terminal);

    QtMainLoop loop;
    RecordingConsole console;
    X11Workspace workspace(server.display(),
                           DesktopEntryIndex({data.path / "applications"}, MessagesLocale::parse("C")));
    X11InputMonitors input(server.display());
    ASSERT_TRUE(input.isAvailable());
    FakeServiceConnector connector;
    // 50 % lies well above the 5.0 % threshold in the expected log, and the constant answer keeps
    // it there for the required 2.0 s.
    connector.answer = [] { return std::optional<double>(50.0); };
    auto processMonitor = std::make_shared<Lazy<ProcessMonitorClient>>([&] {
        return ProcessMonitorClient::create({loop, console, connector}, "dev.repbreak.RepBreak.LoadScout");
    });
    auto detector = VibeDetector::create({loop, console, workspace, input, processMonitor});
    // The callbacks write marks into the same console as the detector's log lines, so the final
    // comparison also checks where each callback falls between those lines.
    detector->onWaitingStarted = [&](const std::string& app) {
        console.mark("onWaitingStarted(" + app + ")");
    };
    detector->onWaitingStopped = [&] { console.mark("onWaitingStopped"); };
    detector->onAppExited = [&] { console.mark("onAppExited"); };
    // Pumps the Qt event loop until the marker is among the recorded entries, or gives up after 20
    // seconds. It searches the whole log, so each step below waits for a marker that no earlier
    // step produces.
    const auto seen = [&](const std::string& marker) {
        return runEventsUntil(
            [&] {
                auto entries = console.entries();
                return std::find(entries.begin(), entries.end(), marker) != entries.end();
            },
            std::chrono::seconds(20));
    };

    detector->startMonitoring(0.5);
    // No key is sent before this point, because the waiting state needs 3.0 s without input as
    // well as the sustained CPU load.
    ASSERT_TRUE(seen("onWaitingStarted(Terminal)"));
    desktop.sendKey(true);
    desktop.sendKey(false);
    ASSERT_TRUE(seen("onWaitingStopped"));
    // The window changes only after the typing has ended the wait, which fixes the order of
    // onWaitingStopped and onAppExited in the log.
    desktop.setActiveWindow(browser);
    ASSERT_TRUE(seen("onAppExited"));
    // Adds the closing "Stopped monitoring" line, the last one expected.
    detector->stopMonitoring();

    std::vector<std::string> log;
    for (const auto& entry : console.entries()) {
        // rfind with position 0 tests only the start of the entry. Entries with this prefix are
        // dropped; all others must match the list below exactly.
        if (entry.rfind("🔍 [CPU]", 0) != 0) {
            log.push_back(withClockMasked(entry));
        }
    }
    const std::string rule = repeated("═", 39);
    // The application lists are taken from the detector itself, so changing their contents does
    // not break this test. The first expected entry is a "Stopped monitoring" line, logged ahead
    // of "Started monitoring".
    const std::vector<std::string> expected{
        "\u23F9 [VibeDetector] Stopped monitoring",
        "🔍 [VibeDetector] Started monitoring for AI generation waiting",
        "📱 [VibeDetector] AI apps: " + detector->targetApps.joined(),
        "💻 [VibeDetector] IDE apps (with Claude CLI): " + detector->ideApps.joined(),
        "\U0001F5A5\uFE0F [VibeDetector] Terminal apps (with Claude CLI): " + detector->terminalApps.joined(),
        "\u23F1 [VibeDetector] Idle threshold: 3.0s, Grace period: 1.5s",
        "📊 [VibeDetector] CPU detection: >5.0% for 2.0s",
        "📈 [VibeDetector] Claude CPU spike started",
        "🔍 [VibeDetector] Claude ACTIVELY WORKING (CPU: 50.0%)",
        box("│ 📱 ENTERED: Terminal (Claude active)"),
        "\u23F3 " + rule +
            "\n│ WAITING STATE DETECTED\n│ App: Terminal\n│ User idle for 3.0s (grace: 1.5s)\n│ Starting "
            "generation "
            "wait timer...\n" +
            rule,
        "onWaitingStarted(Terminal)",
        "\u2328\uFE0F [VibeDetector] User typing detected - stopping wait timer",
        "onWaitingStopped",
        "onAppExited",
        box("│ 📱 EXITED: firefox"),
        "\u23F9 [VibeDetector] Stopped monitoring",
    };
    // Compares whole vectors, so a missing, additional, repeated or reordered entry fails, not
    // just a wrong text.
    EXPECT_EQ(log, expected);
}
