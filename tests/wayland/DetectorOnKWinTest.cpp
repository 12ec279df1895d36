// The real detector on a real headless KWin: the front window reported by our KWin script over a private
// session bus, input idleness from ext_idle_notifier_v1, keys typed through KWin's fake input.
// Only the CPU service is played, holding Claude busy at 50 %.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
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
#include "tests/wayland/KWinFakeKeyboard.h"
#include "tests/wayland/KWinSession.h"

namespace {

class DetectorOnKWin : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(kwin.waylandSocket().empty()) << "kwin_wayland could not be started";
        data.write("applications/weston-terminal.desktop",
                   "[Desktop Entry]\nType=Application\nName=Terminal\n");
        data.write("applications/xterm.desktop", "[Desktop Entry]\nType=Application\nName=XTerm\n");
        setenv("XDG_DATA_HOME", data.path.c_str(), 1);
        setenv("XDG_DATA_DIRS", (data.path / "none").c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", kwin.busAddress().c_str(), 1);
        kwin.start({"weston-terminal"});
        DesktopSession::Environment environment;
        environment.waylandDisplay = kwin.waylandSocket();
        environment.currentDesktop = "KDE";
        environment.runtimeDir = kwin.runtimeFolder();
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

    KWinSession kwin;
    TempDir data;
    RecordingConsole console;
    FakeAlerts alerts{console};
    std::unique_ptr<DesktopSession> session;
};

}  // namespace

TEST_F(DetectorOnKWin, NamesNativeAndXWaylandWindowsInTurnAndNoneOnceTheCompositorIsGone) {
    EXPECT_EQ(console.entries().back(),
              "🔧 [Rep-Break] Desktop backend: Wayland (front application: KWin script; input: "
              "ext_idle_notifier_v1)");
    EXPECT_TRUE(session->accessibilityTrust().isTrusted(true));
    ASSERT_TRUE(frontIs("Terminal"));
    // Another client of the bus may not name the front window.
    QDBusConnection intruder =
        QDBusConnection::connectToBus(QString::fromStdString(kwin.busAddress()), "intruder");
    auto call = QDBusMessage::createMethodCall(
        QDBusConnection(QStringLiteral("repbreak-desktop")).baseService(),
        "/dev/repbreak/RepBreak/KWinFrontWindow", "dev.repbreak.RepBreak.FrontWindow", "Activated");
    call << QString("Konsole") << QString("konsole") << QString("org.kde.konsole");
    // Asynchronous: the object answers from this thread's event loop.
    QDBusPendingCall answer = intruder.asyncCall(call);
    ASSERT_TRUE(runEventsUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(answer.error().name(), "org.freedesktop.DBus.Error.AccessDenied");
    EXPECT_EQ(session->workspace().frontmostApplicationName(), "Terminal");
    int xterm = kwin.start({"xterm"});
    EXPECT_TRUE(frontIs("XTerm"));
    ::kill(xterm, SIGTERM);
    EXPECT_TRUE(frontIs("Terminal"));

    kwin.kill();
    EXPECT_TRUE(seen("⚠️ [Rep-Break] The Wayland compositor went away: no application in front"));
    EXPECT_TRUE(seen("⚠️ [Rep-Break] KWin left the session bus: no application in front"));
    EXPECT_EQ(session->workspace().frontmostApplicationName(), std::nullopt);
}

TEST_F(DetectorOnKWin, AWaitStartsAfterSilenceAndEndsOnATypedKey) {
    ASSERT_TRUE(frontIs("Terminal"));
    KWinFakeKeyboard keyboard(kwin.waylandSocket());
    ASSERT_TRUE(keyboard.isReady());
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
    ASSERT_TRUE(keyboard.type(KEY_A));
    ASSERT_TRUE(seen("⌨️ [VibeDetector] User typing detected - stopping wait timer"));
    EXPECT_TRUE(seen("onWaitingStopped"));
    auto typed = std::chrono::steady_clock::now();
    ASSERT_TRUE(seen("onWaitingStarted(Terminal) 2"));
    EXPECT_GE(std::chrono::steady_clock::now() - typed, std::chrono::milliseconds(2900));
    detector->stopMonitoring();
}
