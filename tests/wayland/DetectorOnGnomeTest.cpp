// The real detector on a real headless GNOME Shell: our extension, installed with consent, names the front
// window over a private session bus; Mutter's idle monitor gives input idleness; keys are typed through
// Mutter's RemoteDesktop.
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "platform/linux/frontapp/gnome/GnomeShellExtension.h"
#include "tests/wayland/DetectorOnWayland.h"
#include "tests/wayland/GnomeSession.h"

namespace {

// Prepares the environment but leaves starting the shell to each test, because what matters is
// whether the extension was installed before or after the shell came up.
class DetectorOnGnome : public DetectorOnWayland<GnomeSession> {
  protected:
    void SetUp() override {
        // The names checked later come from these entries: a foot window counts as "Terminal",
        // while xterm is matched by its window class.
        useDesktopEntries(
            {{"foot.desktop", "[Desktop Entry]\nType=Application\nName=Terminal\n"},
             {"xterm.desktop", "[Desktop Entry]\nType=Application\nName=XTerm\nStartupWMClass=XTerm\n"}});
        // Points RepBreak and the programs it starts at the session's private bus. The last
        // argument replaces a value already set, such as that of the developer's own desktop.
        setenv("DBUS_SESSION_BUS_ADDRESS", compositor.busAddress().c_str(), 1);
        // gsettings, as RepBreak runs it, reads and writes the shell's settings file.
        setenv("GSETTINGS_BACKEND", "keyfile", 1);
        setenv("GSETTINGS_SCHEMA_DIR", "/usr/share/glib-2.0/schemas", 1);
        // The keyfile backend stores its settings below this folder, so enabling the extension
        // changes the test session's settings and not the user's.
        setenv("XDG_CONFIG_HOME", (compositor.home() / ".config").c_str(), 1);
    }

    // Call it after startShell(), as both tests do, so that the socket belongs to a running shell.
    // The data folder is the one in which the tests look for the extension.
    void chooseGnomeSession() {
        DesktopSession::Environment environment;
        environment.waylandDisplay = compositor.waylandSocket();
        environment.currentDesktop = "GNOME";
        environment.dataHome = (compositor.home() / ".local/share").string();
        chooseSession(environment);
    }
};

}  // namespace

TEST_F(DetectorOnGnome, FirstStartAsksInstallsAndSaysToLogInAgainOnce) {
    // The shell starts without the extension. Choosing the session then asks, installs and enables
    // it, but the running shell has not loaded it, which leads to the advice to log in again.
    ASSERT_TRUE(compositor.startShell()) << "gnome-shell could not be started";
    chooseGnomeSession();
    ASSERT_EQ(alerts.shown.size(), 1u);
    EXPECT_EQ(alerts.shown[0].messageText, "Rep-Break Needs Its GNOME Shell Extension");
    EXPECT_EQ(alerts.shown[0].buttons, (std::vector<std::string>{"Install Extension", "Not Now"}));
    GnomeShellExtension extension((compositor.home() / ".local/share").string(), 43);
    EXPECT_TRUE(extension.isInstalled());
    EXPECT_TRUE(extension.isEnabled());
    EXPECT_TRUE(seen("✅ [Rep-Break] GNOME Shell extension installed in " + extension.folder().string() +
                     ": log out and log in again once to start it"));
    EXPECT_TRUE(
        seen("⚠️ [Rep-Break] GNOME Shell has not loaded Rep-Break's extension yet: log out and log in "
             "again once; until then no application is in front"));
    // The advice must also be the last line on the console, so the backend line checked below has
    // to come before it and is searched for in the whole output.
    EXPECT_EQ(console.entries().back(),
              "⚠️ [Rep-Break] GNOME Shell has not loaded Rep-Break's extension yet: log "
              "out and log in again once; until then no application is in front");
    // One copy of the entries: two calls would give two vectors.
    auto entries = console.entries();
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        "🔧 [Rep-Break] Desktop backend: Wayland (front application: GNOME Shell extension; "
                        "input: org.gnome.Mutter.IdleMonitor)"),
              entries.end());
}

TEST_F(DetectorOnGnome, AfterLoginNamesWindowsWaitsAndEndsOnATypedKey) {
    GnomeShellExtension extension((compositor.home() / ".local/share").string(), 43);
    // Installed and enabled before the shell starts, which stands for a new login: the shell loads
    // the extension on its way up and no question is asked. Enabling is tried only if installing
    // worked.
    ASSERT_TRUE(extension.install() && extension.enable());
    ASSERT_TRUE(compositor.startShell()) << "gnome-shell could not be started";
    chooseGnomeSession();
    EXPECT_TRUE(alerts.shown.empty());
    compositor.start({"foot"});
    ASSERT_TRUE(frontIs("Terminal"));
    int xterm = compositor.start({"xterm"});
    EXPECT_TRUE(frontIs("XTerm"));
    ::kill(xterm, SIGTERM);
    // Closing xterm must bring the remaining window back to the front, and the wait below needs
    // "Terminal" there.
    ASSERT_TRUE(frontIs("Terminal"));

    VibeDetector& detector = startDetector();
    // No key has been typed yet, so the silence alone starts the first wait. The key typed next
    // has to end it.
    ASSERT_TRUE(seen("onWaitingStarted(Terminal) 1"));
    ASSERT_TRUE(compositor.type(KEY_A));
    ASSERT_TRUE(seen("⌨️ [VibeDetector] User typing detected - stopping wait timer"));
    EXPECT_TRUE(seen("onWaitingStopped"));

    // Ending the shell takes its name off the bus. The workspace must then report no application
    // instead of keeping the last one, while the detector is still monitoring.
    compositor.kill();
    EXPECT_TRUE(seen("⚠️ [Rep-Break] GNOME Shell left the session bus: no application in front"));
    EXPECT_EQ(session->workspace().frontmostApplicationName(), std::nullopt);
    detector.stopMonitoring();
}
