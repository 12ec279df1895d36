#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/AccessibilityTrust.h"

// Trusted when global key events can be observed: an X server with XInput 2.2, or a readable evdev
// keyboard. Linux has no prompt to offer; access is granted by the session or the "input" group.
class LinuxAccessibilityTrust final : public AccessibilityTrust {
  public:
    LinuxAccessibilityTrust(std::optional<std::string> displayName,
                            std::filesystem::path devices = "/dev/input");
    bool isTrusted(bool prompt) override;

  private:
    std::optional<std::string> displayName;
    std::filesystem::path devices;
};
