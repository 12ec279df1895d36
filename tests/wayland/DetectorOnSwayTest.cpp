// The real detector on a real headless sway: the front toplevel from the foreign-toplevel protocol and
// sway's IPC, input idleness from the compositor, keys typed through the virtual keyboard protocol.
// Only the CPU service is played, holding Claude busy at 50 %.
#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "platform/Lazy.h"
#include "platform/linux/qt/QtMainLoop.h"
#include "platform/linux/session/DesktopSession.h"
#include "platform/testing/FakeAlerts.h"
#include "platform/testing/FakeServiceConnector.h"
#include "platform/testing/RecordingConsole.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/TempDir.h"
#include "tests/wayland/SwaySession.h"

namespace {

class DetectorOnSway : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(sway.waylandSocket().empty()) << "sway could not be started";
        data.write("applications/foot.desktop", "[Desktop Entry]\nType=Application\nName=Terminal\n");
        data.write("applications/xterm.desktop",
                   "[Desktop Entry]\nType=Application\nName=XTerm\nStartupWMClass=XTerm\n");
        setenv("XDG_DATA_HOME", data.path.c_str(), 1);
        setenv("XDG_DATA_DIRS", (data.path / "none").c_str(), 1);
        ASSERT_TRUE(sway.exec("foot"));
        ASSERT_TRUE(sway.waitForWindow("[app_id=\"foot\"]"));
        ASSERT_TRUE(sway.exec("xterm"));
        ASSERT_TRUE(sway.waitForWindow("[class=\"XTerm\"]"));
        DesktopSession::Environment environment;
        environment.waylandDisplay = sway.waylandSocket();
        environment.swaySocket = sway.ipcSocket();
        environment.inputDevices = (data.path / "no-devices").string();
        session = DesktopSession::choose(environment, console, alerts);
    }

    bool seen(const std::string& marker, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return runEventsUntil(
            [&] {
                auto entries = console.entries();
                return std::find(entries.begin(), entries.end(), marker) != entries.end();
            },
            limit);
    }

    bool frontIs(const std::optional<std::string>& name) {
        return runEventsUntil([&] { return session->workspace().frontmostApplicationName() == name; },
                              std::chrono::seconds(5));
    }

    SwaySession sway;
    TempDir data;
    RecordingConsole console;
    FakeAlerts alerts{console};
    std::unique_ptr<DesktopSession> session;
};

}  // namespace

TEST_F(DetectorOnSway, NamesNativeAndXWaylandWindowsInTurnAndNoneOnceTheCompositorIsGone) {
    EXPECT_EQ(console.entries().back(),
              "🔧 [Rep-Break] Desktop backend: Wayland (front application: zwlr_foreign_toplevel_manager_v1 "
              "and sway IPC; input: org_kde_kwin_idle)");
    EXPECT_TRUE(session->accessibilityTrust().isTrusted(true));
    ASSERT_TRUE(frontIs("XTerm"));
    ASSERT_TRUE(sway.command("[app_id=\"foot\"] focus"));
    EXPECT_TRUE(frontIs("Terminal"));
    ASSERT_TRUE(sway.command("[class=\"XTerm\"] focus"));
    EXPECT_TRUE(frontIs("XTerm"));

    sway.kill();
    EXPECT_TRUE(seen("⚠️ [Rep-Break] The Wayland compositor went away: no application in front"));
    EXPECT_EQ(session->workspace().frontmostApplicationName(), std::nullopt);
}

TEST_F(DetectorOnSway, AWaitStartsAfterSilenceAndEndsOnATypedKey) {
    ASSERT_TRUE(sway.command("[app_id=\"foot\"] focus"));
    QtMainLoop loop;
    FakeServiceConnector connector;
    connector.answer = [] { return std::optional<double>(50.0); };
    auto processMonitor = std::make_shared<Lazy<ProcessMonitorClient>>([&] {
        return ProcessMonitorClient::create({loop, console, connector}, "dev.repbreak.RepBreak.LoadScout");
    });
    auto detector =
        VibeDetector::create({loop, console, session->workspace(), session->inputMonitors(), processMonitor});
    int starts = 0;
    detector->onWaitingStarted = [&](const std::string& app) {
        console.mark("onWaitingStarted(" + app + ") " + std::to_string(++starts));
    };
    detector->onWaitingStopped = [&] { console.mark("onWaitingStopped"); };

    detector->startMonitoring(0.5);
    ASSERT_TRUE(seen("onWaitingStarted(Terminal) 1"));
    ASSERT_TRUE(sway.exec("wtype x"));
    ASSERT_TRUE(seen("⌨️ [VibeDetector] User typing detected - stopping wait timer"));
    EXPECT_TRUE(seen("onWaitingStopped"));
    // After the key the next wait needs the full silence again, as on X11.
    auto typed = std::chrono::steady_clock::now();
    ASSERT_TRUE(seen("onWaitingStarted(Terminal) 2"));
    EXPECT_GE(std::chrono::steady_clock::now() - typed, std::chrono::milliseconds(2900));

    sway.kill();
    EXPECT_TRUE(seen("⚠️ [Rep-Break] The Wayland compositor went away: no application in front"));
    runEventsFor(std::chrono::seconds(1));
    detector->stopMonitoring();
}
