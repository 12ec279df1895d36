/*
 * Tries the candidate sources in order and keeps the first that reports itself available. A
 * rejected candidate is destroyed at the end of its if statement, before the next is built. The
 * last one is returned unchecked, so the caller gets an object even when no input can be observed.
 */
#include "platform/linux/input/InputMonitorsChooser.h"

#include "platform/linux/input/UnavailableInputMonitors.h"
#include "platform/linux/input/evdev/EvdevInputMonitors.h"
#include "platform/linux/input/xinput2/X11InputMonitors.h"

std::unique_ptr<InputMonitors> InputMonitorsChooser::choose(const std::optional<std::string>& displayName,
                                                            const std::filesystem::path& devices,
                                                            bool preferDevices) {
    if (preferDevices) {
        if (auto evdev = std::make_unique<EvdevInputMonitors>(devices); evdev->isAvailable()) {
            return evdev;
        }
    }
    if (auto x11 = std::make_unique<X11InputMonitors>(displayName); x11->isAvailable()) {
        return x11;
    }
    if (auto evdev = std::make_unique<EvdevInputMonitors>(devices); evdev->isAvailable()) {
        return evdev;
    }
    return std::make_unique<UnavailableInputMonitors>();
}
