#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/AccessibilityTrust.h"

// Trusted when global key events can be observed: an X server with XInput 2.2, a desktop that reports
// input idleness, or a readable evdev keyboard. Linux has no prompt to offer; access is granted by the
// session or the "input" group. In a Wayland session pass no display: XWayland sees only X clients.
class LinuxAccessibilityTrust final : public AccessibilityTrust {
  public:
    LinuxAccessibilityTrust(std::optional<std::string> displayName,
                            std::filesystem::path devices = "/dev/input", bool reportsIdleness = false);
    bool isTrusted(bool prompt) override;

  private:
    std::optional<std::string> displayName;
    std::filesystem::path devices;
    bool reportsIdleness;
};
