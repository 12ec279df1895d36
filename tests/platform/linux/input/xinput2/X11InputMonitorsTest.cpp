/*
 * Checks global input monitors against an Xvfb server started for the test: a desktop client sends
 * keys and button clicks, and handlers registered per event mask count what comes back. Counts
 * move only while runEventsUntil turns the Qt event loop, so a test waits for a count before it
 * compares the others. To show that an event did not arrive, a later event of another kind serves
 * as the marker. The last tests cover the choice of monitors and the trust answer, with and
 * without a display.
 */
#include <gtest/gtest.h>

#include "platform/linux/input/InputMonitorsChooser.h"
#include "platform/linux/input/LinuxAccessibilityTrust.h"
#include "platform/linux/input/xinput2/X11InputMonitors.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDesktop.h"
#include "tests/support/XvfbServer.h"

namespace {

class X11InputMonitorsTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
        ASSERT_TRUE(desktop.isConnected());
        ASSERT_TRUE(monitors.isAvailable());
    }

    // The handler keeps a reference to the counter, so the counter must outlive the last event the
    // loop delivers to that monitor.
    std::optional<InputMonitors::Handle> count(std::uint64_t mask, int& counter) {
        return monitors.addGlobalMonitor(mask, [&counter] { ++counter; });
    }

    // The order of these members matters: the other two are built from the server's display, and
    // as members go in reverse, the server is the last to be destroyed.
    XvfbServer server;
    TestDesktop desktop{server.display()};
    X11InputMonitors monitors{server.display()};
};

}  // namespace

TEST_F(X11InputMonitorsTest, KeysArriveAsPressAndReleaseAndWheelClicksAsScroll) {
    int keys = 0, downs = 0, ups = 0, scrolls = 0;
    ASSERT_TRUE(count(EventMask::keyDown | EventMask::keyUp, keys));
    ASSERT_TRUE(count(EventMask::keyDown, downs));
    ASSERT_TRUE(count(EventMask::keyUp, ups));
    ASSERT_TRUE(count(EventMask::scrollWheel, scrolls));

    desktop.sendKey(true);
    desktop.sendKey(false);
    ASSERT_TRUE(runEventsUntil([&] { return keys == 2; }));
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1);

    // X reports wheel steps as buttons 4 to 7. Four of them here and the last 4 make five scrolls,
    // so a click counts once, not once for press and once for release.
    desktop.clickButton(4);
    desktop.clickButton(5);
    desktop.clickButton(6);
    desktop.clickButton(7);
    desktop.clickButton(1);  // a plain click is no scroll
    desktop.clickButton(4);
    ASSERT_TRUE(runEventsUntil([&] { return scrolls == 5; }));
    EXPECT_EQ(keys, 2);
    desktop.sendKey(true);  // everything sent before this key has been delivered once it arrives
    ASSERT_TRUE(runEventsUntil([&] { return keys == 3; }));
    EXPECT_EQ(scrolls, 5);
}

TEST_F(X11InputMonitorsTest, RemovedKeyMonitorHearsNothingWhileTheScrollMonitorGoesOn) {
    int keys = 0, scrolls = 0;
    auto keyMonitor = count(EventMask::keyDown | EventMask::keyUp, keys);
    ASSERT_TRUE(keyMonitor);
    ASSERT_TRUE(count(EventMask::scrollWheel, scrolls));
    desktop.sendKey(true);
    ASSERT_TRUE(runEventsUntil([&] { return keys == 1; }));

    monitors.removeMonitor(*keyMonitor);
    desktop.sendKey(false);
    desktop.sendKey(true);
    desktop.sendKey(false);
    desktop.clickButton(5);  // arrives after the keys: once it is here, they would have been too
    ASSERT_TRUE(runEventsUntil([&] { return scrolls == 1; }));
    EXPECT_EQ(keys, 1);
}

TEST_F(X11InputMonitorsTest, HandlerMayRemoveItsOwnMonitor) {
    int calls = 0;
    std::optional<InputMonitors::Handle> handle;
    // The handler reads `handle` by reference, which is filled by the time the event loop first
    // calls it.
    handle = monitors.addGlobalMonitor(EventMask::keyDown, [&] {
        ++calls;
        monitors.removeMonitor(*handle);
    });
    int scrolls = 0;
    count(EventMask::scrollWheel, scrolls);
    desktop.sendKey(true);
    desktop.sendKey(false);
    // A monitor still registered would count this second press and make calls 2.
    desktop.sendKey(true);
    desktop.clickButton(4);
    ASSERT_TRUE(runEventsUntil([&] { return scrolls == 1; }));
    EXPECT_EQ(calls, 1);
}

TEST_F(X11InputMonitorsTest, FactoryPrefersTheXServer) {
    // With no device files to read, a key that arrives must have come through the X server.
    TempDir noDevices;
    auto chosen = InputMonitorsChooser::choose(server.display(), noDevices.path);
    int keys = 0;
    ASSERT_TRUE(chosen->addGlobalMonitor(EventMask::keyDown, [&] { ++keys; }));
    desktop.sendKey(true);
    ASSERT_TRUE(runEventsUntil([&] { return keys == 1; }));
}

TEST(LinuxAccessibilityTrust, TrustedUnderAnXServer) {
    XvfbServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb could not be started";
    TempDir noDevices;
    EXPECT_TRUE(LinuxAccessibilityTrust(server.display(), noDevices.path).isTrusted(true));
}

TEST(LinuxAccessibilityTrust, NotTrustedWithoutDisplayOrReadableKeyboard) {
    TempDir devices;
    devices.write("event0", "not a device");  // a plain file answers no input ioctl
    EXPECT_FALSE(LinuxAccessibilityTrust(std::nullopt, devices.path).isTrusted(true));
    EXPECT_FALSE(LinuxAccessibilityTrust(":9999", devices.path).isTrusted(false));
    // The chooser still returns an object here; its refusal shows in the empty handle.
    auto none = InputMonitorsChooser::choose(std::nullopt, devices.path);
    EXPECT_EQ(none->addGlobalMonitor(EventMask::keyDown | EventMask::keyUp, [] {}), std::nullopt);
    EXPECT_EQ(none->addGlobalMonitor(EventMask::scrollWheel, [] {}), std::nullopt);
}
