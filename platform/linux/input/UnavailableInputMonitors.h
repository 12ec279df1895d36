#pragma once

#include "platform/InputMonitors.h"

// Where neither an X server nor a readable input device is at hand: every monitor is refused, which the
// detector reports as missing permission.
class UnavailableInputMonitors final : public InputMonitors {
  public:
    std::optional<Handle> addGlobalMonitor(std::uint64_t, Handler) override { return std::nullopt; }
    void removeMonitor(Handle) override {}
};
