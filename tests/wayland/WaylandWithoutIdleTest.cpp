// A Wayland compositor that reports neither idleness nor the front window (weston), next to a reachable X
// server: the X server's input does not count, so input access is not granted and no monitor is offered.
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

#include "platform/linux/session/DesktopSession.h"
#include "platform/testing/FakeAlerts.h"
#include "platform/testing/RecordingConsole.h"
#include "tests/support/TempDir.h"
#include "tests/support/XvfbServer.h"
#include "tests/wayland/CompositorProcess.h"

namespace process = compositor_process;

// Runs a headless weston and an Xvfb server side by side, has DesktopSession choose a backend with
// both reachable, then checks the logged choice, the trust answer and the refused monitor. The
// session must go before weston, and weston before its runtime directory.
TEST(WaylandWithoutIdle, AReachableXServerAloneGrantsNoInputAccess) {
    XvfbServer x11;
    ASSERT_FALSE(x11.display().empty()) << "Xvfb could not be started";
    auto runtime = process::makeRuntimeDir("repbreak-weston");
    ASSERT_FALSE(runtime.empty());
    // env -i drops the inherited variables, so weston sees only those listed here; XDG_RUNTIME_DIR
    // decides where its wayland-rb socket appears.
    int weston = process::spawn(
        {"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + runtime.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
         "weston", "--backend=headless-backend.so", "--socket=wayland-rb", "--idle-time=0"},
        (runtime / "weston.log").string());
    // Starting the process does not mean it is listening yet, so the socket file serves as the
    // ready signal.
    ASSERT_TRUE(process::waitUntil([&] { return std::filesystem::exists(runtime / "wayland-rb"); },
                                   std::chrono::seconds(10)))
        << "weston could not be started";

    TempDir data;
    RecordingConsole console;
    FakeAlerts alerts(console);
    DesktopSession::Environment environment;
    // libwayland accepts an absolute socket path, so this process's own XDG_RUNTIME_DIR need not
    // match weston's.
    environment.waylandDisplay = (runtime / "wayland-rb").string();
    environment.display = x11.display();
    environment.inputDevices = (data.path / "no-devices").string();
    auto session = DesktopSession::choose(environment, console, alerts);

    EXPECT_EQ(
        console.entries().back(),
        "🔧 [Rep-Break] Desktop backend: Wayland (front application: XWayland windows only; input: none)");
    EXPECT_FALSE(session->accessibilityTrust().isTrusted(true));
    EXPECT_EQ(session->inputMonitors().addGlobalMonitor(EventMask::keyDown, [] {}), std::nullopt);
    // Ends the session while its compositor still runs.
    session.reset();
    ::kill(weston, SIGTERM);
    // Waiting before the removal keeps weston from still using its socket or log there.
    process::wait(weston);
    std::filesystem::remove_all(runtime);
}
