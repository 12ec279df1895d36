/*
 * Stores handlers with their masks under rising handles and calls those whose mask shares a bit
 * with the delivered kind.
 */
#include "platform/linux/input/InputMonitorRegistry.h"

#include <vector>

InputMonitors::Handle InputMonitorRegistry::add(std::uint64_t mask, InputMonitors::Handler handler) {
    auto handle = nextHandle++;
    monitors.emplace(handle, std::make_pair(mask, std::move(handler)));
    return handle;
}

void InputMonitorRegistry::remove(InputMonitors::Handle handle) {
    monitors.erase(handle);
}

bool InputMonitorRegistry::wants(std::uint64_t kind) const {
    for (const auto& [handle, monitor] : monitors) {
        if ((monitor.first & kind) != 0) {
            return true;
        }
    }
    return false;
}

void InputMonitorRegistry::deliver(std::uint64_t kind) {
    // Handles are collected first, since a handler that removes monitors could break a running
    // iteration. One added meanwhile waits for the next delivery.
    std::vector<InputMonitors::Handle> due;
    for (const auto& [handle, monitor] : monitors) {
        if ((monitor.first & kind) != 0) {
            due.push_back(handle);
        }
    }
    for (auto handle : due) {
        // Looked up again: an earlier handler may have removed this monitor.
        if (auto found = monitors.find(handle); found != monitors.end()) {
            // Copied, so a handler that removes its own monitor does not destroy the function
            // being run.
            auto handler = found->second.second;
            handler();
        }
    }
}
