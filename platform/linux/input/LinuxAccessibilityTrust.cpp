/*
 * Probes for a way to notice typing and stops at the first that works, so reported idleness spares
 * both the X server and the devices. Nothing is cached: access granted later shows on the next
 * call.
 */
#include "platform/linux/input/LinuxAccessibilityTrust.h"

#include "platform/linux/input/evdev/EvdevInputMonitors.h"
#include "platform/linux/input/xinput2/X11InputMonitors.h"

LinuxAccessibilityTrust::LinuxAccessibilityTrust(std::optional<std::string> displayName,
                                                 std::filesystem::path devices, bool reportsIdleness)
    : displayName(std::move(displayName)), devices(std::move(devices)), reportsIdleness(reportsIdleness) {}

bool LinuxAccessibilityTrust::isTrusted(bool /*prompt*/) {
    return reportsIdleness || X11InputMonitors::canObserveKeys(displayName) ||
           EvdevInputMonitors::hasReadableKeyboard(devices);
}
