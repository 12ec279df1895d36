#pragma once

#include <cstdint>
#include <map>

#include "platform/InputMonitors.h"

// The installed monitors of an input source and the delivery of one event kind to those whose mask
// covers it. A handler may add or remove monitors while it runs.
class InputMonitorRegistry {
  public:
    InputMonitors::Handle add(std::uint64_t mask, InputMonitors::Handler handler);
    void remove(InputMonitors::Handle handle);
    void deliver(std::uint64_t kind);
    bool wants(std::uint64_t kind) const;

  private:
    InputMonitors::Handle nextHandle = 1;
    std::map<InputMonitors::Handle, std::pair<std::uint64_t, InputMonitors::Handler>> monitors;
};
