// The real detector on a real headless sway: the front toplevel from the foreign-toplevel protocol and
// sway's IPC, input idleness from the compositor, keys typed through the virtual keyboard protocol.
#include <QtGlobal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux/console/StdoutConsole.h"
#include "tests/wayland/DetectorOnWayland.h"
#include "tests/wayland/SwaySession.h"

namespace {

class DetectorOnSway : public DetectorOnWayland<SwaySession> {
  protected:
    void SetUp() override {
        ASSERT_FALSE(compositor.waylandSocket().empty()) << "sway could not be started";
        useDesktopEntries(
            {{"foot.desktop", "[Desktop Entry]\nType=Application\nName=Terminal\n"},
             {"xterm.desktop", "[Desktop Entry]\nType=Application\nName=XTerm\nStartupWMClass=XTerm\n"}});
        ASSERT_TRUE(compositor.exec("foot"));
        ASSERT_TRUE(compositor.waitForWindow("[app_id=\"foot\"]"));
        ASSERT_TRUE(compositor.exec("xterm"));
        ASSERT_TRUE(compositor.waitForWindow("[class=\"XTerm\"]"));
        chooseSession(environment());
    }

    DesktopSession::Environment environment() {
        DesktopSession::Environment environment;
        environment.waylandDisplay = compositor.waylandSocket();
        environment.swaySocket = compositor.ipcSocket();
        return environment;
    }
};

}  // namespace

TEST_F(DetectorOnSway, NamesNativeAndXWaylandWindowsInTurnAndNoneOnceTheCompositorIsGone) {
    EXPECT_EQ(console.entries().back(),
              "🔧 [Rep-Break] Desktop backend: Wayland (front application: zwlr_foreign_toplevel_manager_v1 "
              "and sway IPC; input: org_kde_kwin_idle)");
    EXPECT_TRUE(session->accessibilityTrust().isTrusted(true));
    ASSERT_TRUE(frontIs("XTerm", std::chrono::seconds(5)));
    ASSERT_TRUE(compositor.command("[app_id=\"foot\"] focus"));
    EXPECT_TRUE(frontIs("Terminal", std::chrono::seconds(5)));
    ASSERT_TRUE(compositor.command("[class=\"XTerm\"] focus"));
    EXPECT_TRUE(frontIs("XTerm", std::chrono::seconds(5)));

    compositor.kill();
    EXPECT_TRUE(seen("⚠️ [Rep-Break] The Wayland compositor went away: no application in front"));
    // Read without waiting: seen() has already run the events up to the message, so the name must
    // be gone by now.
    EXPECT_EQ(session->workspace().frontmostApplicationName(), std::nullopt);
}

TEST_F(DetectorOnSway, AWaitStartsAfterSilenceAndEndsOnATypedKey) {
    ASSERT_TRUE(compositor.command("[app_id=\"foot\"] focus"));
    VibeDetector& detector = startDetector();
    ASSERT_TRUE(seen("onWaitingStarted(Terminal) 1"));
    ASSERT_TRUE(compositor.exec("wtype x"));
    ASSERT_TRUE(seen("⌨️ [VibeDetector] User typing detected - stopping wait timer"));
    EXPECT_TRUE(seen("onWaitingStopped"));
    // After the key the next wait needs the full silence again, as on X11.
    auto typed = std::chrono::steady_clock::now();
    // seen() searches the whole console history; the running count in the marker keeps the first
    // wait from matching here.
    ASSERT_TRUE(seen("onWaitingStarted(Terminal) 2"));
    // The clock was read after both messages had been seen, so later than the key itself, and the
    // measured gap can be shorter than the real silence.
    EXPECT_GE(std::chrono::steady_clock::now() - typed, std::chrono::milliseconds(2900));

    compositor.kill();
    EXPECT_TRUE(seen("⚠️ [Rep-Break] The Wayland compositor went away: no application in front"));
    // Monitoring stays on for another second, so the detector also runs without a compositor
    // before it is stopped.
    runEventsFor(std::chrono::seconds(1));
    detector.stopMonitoring();
}

// Qt's Wayland platform, when its own connection sees the compositor's end first, says so and calls
// _exit(1), which runs no exit handler: RepBreak's line must still come, and the end be a clean one.
TEST_F(DetectorOnSway, WhenQtSeesTheCompositorGoFirstTheLineStillComesAndTheEndIsClean) {
    // A child of its own (the bus connection needs the threads a fork would not have).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            StdoutConsole out;
            auto ending = DesktopSession::choose(environment(), out, alerts);
            compositor.kill();
            qWarning("The Wayland connection broke. Did the Wayland compositor die?");
            std::_Exit(1);
        },
        testing::ExitedWithCode(0), "The Wayland compositor went away: no application in front");
}
