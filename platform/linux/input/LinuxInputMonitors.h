#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/InputMonitors.h"

// Picks the source of global input: the X server's raw events first, readable evdev devices second,
// and otherwise one that refuses every monitor.
class LinuxInputMonitors {
  public:
    static std::unique_ptr<InputMonitors> create(const std::optional<std::string>& displayName,
                                                 const std::filesystem::path& devices = "/dev/input");
};
