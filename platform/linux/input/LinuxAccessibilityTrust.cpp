#include "platform/linux/input/LinuxAccessibilityTrust.h"

#include "platform/linux/evdev/EvdevInputMonitors.h"
#include "platform/linux/x11/X11InputMonitors.h"

LinuxAccessibilityTrust::LinuxAccessibilityTrust(std::optional<std::string> displayName,
                                                 std::filesystem::path devices)
    : displayName(std::move(displayName)), devices(std::move(devices)) {}

bool LinuxAccessibilityTrust::isTrusted(bool /*prompt*/) {
    return X11InputMonitors::canObserveKeys(displayName) || EvdevInputMonitors::hasReadableKeyboard(devices);
}
