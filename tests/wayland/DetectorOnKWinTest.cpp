// The real detector on a real headless KWin: the front window reported by our KWin script over a private
// session bus, input idleness from ext_idle_notifier_v1, keys typed through KWin's fake input.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <csignal>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "tests/wayland/DetectorOnWayland.h"
#include "tests/wayland/KWinFakeKeyboard.h"
#include "tests/wayland/KWinSession.h"

namespace {

// Here the compositor is already running when SetUp() begins, so its socket is checked first. A
// terminal is started before the session is chosen, and each test begins by waiting for it to be
// in front.
class DetectorOnKWin : public DetectorOnWayland<KWinSession> {
  protected:
    void SetUp() override {
        ASSERT_FALSE(compositor.waylandSocket().empty()) << "kwin_wayland could not be started";
        useDesktopEntries({{"weston-terminal.desktop", "[Desktop Entry]\nType=Application\nName=Terminal\n"},
                           {"xterm.desktop", "[Desktop Entry]\nType=Application\nName=XTerm\n"}});
        // Must come before chooseSession(), so that the session and KWin meet on the same private
        // bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", compositor.busAddress().c_str(), 1);
        compositor.start({"weston-terminal"});
        DesktopSession::Environment environment;
        environment.waylandDisplay = compositor.waylandSocket();
        environment.currentDesktop = "KDE";
        environment.runtimeDir = compositor.runtimeFolder();
        chooseSession(environment);
    }
};

}  // namespace

// Follows the front window from a Wayland client to an X11 one and back, tries to report a false
// one in between, and finally takes the compositor away.
TEST_F(DetectorOnKWin, NamesNativeAndXWaylandWindowsInTurnAndNoneOnceTheCompositorIsGone) {
    EXPECT_EQ(console.entries().back(),
              "🔧 [Rep-Break] Desktop backend: Wayland (front application: KWin script; input: "
              "ext_idle_notifier_v1)");
    EXPECT_TRUE(session->accessibilityTrust().isTrusted(true));
    ASSERT_TRUE(frontIs("Terminal"));
    // Another client of the bus may not name the front window.
    QDBusConnection intruder =
        QDBusConnection::connectToBus(QString::fromStdString(compositor.busAddress()), "intruder");
    // Addressed to the unique name of our own connection, so the call does reach the object and is
    // turned down there.
    auto call = QDBusMessage::createMethodCall(
        QDBusConnection(QStringLiteral("repbreak-desktop")).baseService(),
        "/dev/repbreak/RepBreak/KWinFrontWindow", "dev.repbreak.RepBreak.FrontWindow", "Activated");
    call << QString("Konsole") << QString("konsole") << QString("org.kde.konsole");
    // Asynchronous: the object answers from this thread's event loop.
    QDBusPendingCall answer = intruder.asyncCall(call);
    ASSERT_TRUE(runEventsUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.error().name(), "org.freedesktop.DBus.Error.AccessDenied");
    // The refused call must leave no trace: had it been accepted, Konsole would now be in front.
    EXPECT_EQ(session->workspace().frontmostApplicationName(), "Terminal");
    int xterm = compositor.start({"xterm"});
    EXPECT_TRUE(frontIs("XTerm"));
    ::kill(xterm, SIGTERM);
    EXPECT_TRUE(frontIs("Terminal"));

    compositor.kill();
    // Two losses are reported separately, one for the Wayland connection and one for KWin's name
    // on the bus.
    EXPECT_TRUE(seen("⚠️ [Rep-Break] The Wayland compositor went away: no application in front"));
    EXPECT_TRUE(seen("⚠️ [Rep-Break] KWin left the session bus: no application in front"));
    EXPECT_EQ(session->workspace().frontmostApplicationName(), std::nullopt);
}

// Runs one full cycle: silence starts a wait, a key ends it, and renewed silence starts the
// second.
TEST_F(DetectorOnKWin, AWaitStartsAfterSilenceAndEndsOnATypedKey) {
    ASSERT_TRUE(frontIs("Terminal"));
    // The keyboard is a Wayland client of its own, so its keys reach the detector only by way of
    // the compositor.
    KWinFakeKeyboard keyboard(compositor.waylandSocket());
    ASSERT_TRUE(keyboard.isReady());
    VibeDetector& detector = startDetector();
    ASSERT_TRUE(seen("onWaitingStarted(Terminal) 1"));
    ASSERT_TRUE(keyboard.type(KEY_A));
    ASSERT_TRUE(seen("⌨️ [VibeDetector] User typing detected - stopping wait timer"));
    EXPECT_TRUE(seen("onWaitingStopped"));
    // Taken after both messages were seen, a little later than the key itself, so the measured gap
    // comes out shorter than the real silence.
    auto typed = std::chrono::steady_clock::now();
    ASSERT_TRUE(seen("onWaitingStarted(Terminal) 2"));
    // A wait that restarted straight after the key would fail here; the second one has to be
    // earned by nearly three seconds without input.
    EXPECT_GE(std::chrono::steady_clock::now() - typed, std::chrono::milliseconds(2900));
    detector.stopMonitoring();
}
