/*
 * Tables of cases for two decisions DesktopSession takes from a session's environment: whether Qt
 * is to run without XInput2, and which platform to ask Qt for. Each row fills an Environment by
 * hand and compares the answer, and a failure prints the row's inputs.
 */
#include <gtest/gtest.h>

#include "platform/linux/session/DesktopSession.h"

namespace {

struct PlatformCase {
    const char* waylandDisplay;
    // Optional, to tell an unset DISPLAY from an empty one; both must count as no XWayland.
    std::optional<std::string> display;
    const char* currentDesktop;
    const char* requested;
    const char* expected;
};

}  // namespace

// GNOME offers no layer shell: there the panel needs XWayland, unless the user chose a platform or there is
// no XWayland. Elsewhere Qt chooses.
TEST(DesktopSession, QtLeavesXInput2AloneOnlyOnAWaylandSessionsXWayland) {
    struct Case {
        const char* waylandDisplay;
        const char* platform;
        bool expected;
    };
    // True takes both a Wayland display and xcb as the platform, alone or first in a list. DISPLAY
    // is the same in each row.
    for (const Case& c : {Case{"wayland-0", "xcb;wayland", true}, Case{"wayland-0", "xcb", true},
                          Case{"wayland-0", "wayland", false}, Case{"wayland-0", "", false},
                          Case{"", "xcb", false}, Case{"", "", false}}) {
        DesktopSession::Environment environment;
        environment.waylandDisplay = c.waylandDisplay;
        environment.display = ":0";
        EXPECT_EQ(DesktopSession::qtWithoutXInput2(environment, c.platform), c.expected)
            << "display " << c.waylandDisplay << " platform " << c.platform;
    }
}

TEST(DesktopSession, AsksForXcbOnlyOnGnomeWaylandWithXWaylandWhenNothingIsChosen) {
    // Two rows expect a request, the second with GNOME inside a colon-separated list. Each later
    // row changes one input of the first and expects an empty answer.
    const PlatformCase cases[] = {
        {"wayland-0", ":0", "GNOME", "", "xcb;wayland"},
        {"wayland-0", ":0", "ubuntu:GNOME", "", "xcb;wayland"},
        {"wayland-0", ":0", "GNOME", "wayland", ""},
        {"wayland-0", std::nullopt, "GNOME", "", ""},
        {"wayland-0", "", "GNOME", "", ""},
        {"", ":0", "GNOME", "", ""},
        {"wayland-0", ":0", "KDE", "", ""},
        {"wayland-0", ":0", "sway", "", ""},
    };
    for (const PlatformCase& c : cases) {
        DesktopSession::Environment environment;
        environment.waylandDisplay = c.waylandDisplay;
        environment.display = c.display;
        environment.currentDesktop = c.currentDesktop;
        EXPECT_EQ(DesktopSession::qtPlatform(environment, c.requested), c.expected)
            << c.currentDesktop << " display " << c.display.value_or("(none)") << " requested "
            << c.requested;
    }
}
