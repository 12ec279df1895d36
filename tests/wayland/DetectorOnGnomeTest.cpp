// The real detector on a real headless GNOME Shell: our extension, installed with consent, names the front
// window over a private session bus; Mutter's idle monitor gives input idleness; keys are typed through
// Mutter's RemoteDesktop. Only the CPU service is played, holding Claude busy at 50 %.
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <memory>
#include <string>

#include "RepBreak/detection/ProcessMonitorClient.h"
#include "RepBreak/detection/VibeDetector.h"
#include "platform/Lazy.h"
#include "platform/linux/gnome/GnomeShellExtension.h"
#include "platform/linux/qt/QtMainLoop.h"
#include "platform/linux/session/DesktopSession.h"
#include "platform/testing/FakeAlerts.h"
#include "platform/testing/FakeServiceConnector.h"
#include "platform/testing/RecordingConsole.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/TempDir.h"
#include "tests/wayland/GnomeSession.h"

namespace {

class DetectorOnGnome : public testing::Test {
  protected:
    void SetUp() override {
        data.write("applications/foot.desktop", "[Desktop Entry]\nType=Application\nName=Terminal\n");
        data.write("applications/xterm.desktop",
                   "[Desktop Entry]\nType=Application\nName=XTerm\nStartupWMClass=XTerm\n");
        setenv("XDG_DATA_HOME", data.path.c_str(), 1);
        setenv("XDG_DATA_DIRS", (data.path / "none").c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", gnome.busAddress().c_str(), 1);
        // gsettings, as RepBreak runs it, reads and writes the shell's settings file.
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
        setenv("GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas", 1);
        setenv("XDG_CONFIG_HOME", (gnome.home() / ".config").c_str(), 1);
    }

    void chooseSession() {
        DesktopSession::Environment environment;
        environment.waylandDisplay = gnome.waylandSocket();
        environment.currentDesktop = "GNOME";
        environment.dataHome = (gnome.home() / ".local/share").string();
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
                              std::chrono::seconds(10));
    }

    GnomeSession gnome;
    TempDir data;
    RecordingConsole console;
    FakeAlerts alerts{console};
    std::unique_ptr<DesktopSession> session;
};

}  // namespace

TEST_F(DetectorOnGnome, FirstStartAsksInstallsAndSaysToLogInAgainOnce) {
    ASSERT_TRUE(gnome.startShell()) << "gnome-shell could not be started";
    chooseSession();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, "Rep-Break Needs Its GNOME Shell Extension");
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Install Extension", "Not Now"}));
    GnomeShellExtension extension((gnome.home() / ".local/share").string());
    EXPECT_TRUE(extension.isInstalled());
    EXPECT_TRUE(extension.isEnabled());
    EXPECT_TRUE(seen("✅ [Rep-Break] GNOME Shell extension installed in " + extension.folder().string() +
                     ": log out and log in again once to start it"));
    EXPECT_TRUE(
        seen("⚠️ [Rep-Break] GNOME Shell has not loaded Rep-Break's extension yet: log out and log in "
             "again once; until then no application is in front"));
    EXPECT_EQ(console.entries().back(),
              "⚠️ [Rep-Break] GNOME Shell has not loaded Rep-Break's extension yet: log "
              "out and log in again once; until then no application is in front");
    EXPECT_TRUE(std::find(console.entries().begin(), console.entries().end(),
                          "🔧 [Rep-Break] Desktop backend: Wayland (front application: GNOME Shell extension; "
                          "input: org.gnome.Mutter.IdleMonitor)") != console.entries().end());
}

TEST_F(DetectorOnGnome, AfterLoginNamesWindowsWaitsAndEndsOnATypedKey) {
    GnomeShellExtension extension((gnome.home() / ".local/share").string());
    ASSERT_TRUE(extension.install() && extension.enable());
    ASSERT_TRUE(gnome.startShell()) << "gnome-shell could not be started";
    chooseSession();
    EXPECT_TRUE(alerts.shown.empty());
    gnome.start({"foot"});
    ASSERT_TRUE(frontIs("Terminal"));
    int xterm = gnome.start({"xterm"});
    EXPECT_TRUE(frontIs("XTerm"));
    ::kill(xterm, SIGTERM);
    ASSERT_TRUE(frontIs("Terminal"));

    QtMainLoop loop;
    FakeServiceConnector connector;
    connector.answer = [] { return std::optional<double>(50.0); };
    auto processMonitor = std::make_shared<Lazy<ProcessMonitorClient>>([&] {
        return ProcessMonitorClient::create({loop, console, connector}, "dev.repbreak.RepBreak.LoadScout");
    });
    auto detector =
        VibeDetector::create({loop, console, session->workspace(), session->inputMonitors(), processMonitor});
    detector->onWaitingStarted = [&](const std::string& app) {
        console.mark("onWaitingStarted(" + app + ")");
    };
    detector->onWaitingStopped = [&] { console.mark("onWaitingStopped"); };
    detector->startMonitoring(0.5);
    ASSERT_TRUE(seen("onWaitingStarted(Terminal)"));
    ASSERT_TRUE(gnome.type(KEY_A));
    ASSERT_TRUE(seen("⌨️ [VibeDetector] User typing detected - stopping wait timer"));
    EXPECT_TRUE(seen("onWaitingStopped"));

    gnome.kill();
    EXPECT_TRUE(seen("⚠️ [Rep-Break] GNOME Shell left the session bus: no application in front"));
    EXPECT_EQ(session->workspace().frontmostApplicationName(), std::nullopt);
    detector->stopMonitoring();
}
