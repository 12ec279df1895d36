#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/InputMonitors.h"

// Picks the source of global input: the X server's raw events first, readable evdev devices second,
// and otherwise one that refuses every monitor. In a Wayland session the X server (XWayland) sees only
// X clients' input, so readable devices come first there.
class InputMonitorsChooser {
  public:
    static std::unique_ptr<InputMonitors> choose(const std::optional<std::string>& displayName,
                                                 const std::filesystem::path& devices = "/dev/input",
                                                 bool preferDevices = false);
};
