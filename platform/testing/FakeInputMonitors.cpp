/*
 * Keeps each monitor's mask and handler under its handle, and plays an event by calling, on the
 * caller's thread, the handlers whose mask shares a bit with it.
 */
#include "platform/testing/FakeInputMonitors.h"

#include <vector>

std::optional<InputMonitors::Handle> FakeInputMonitors::addGlobalMonitor(std::uint64_t mask,
                                                                         Handler handler) {
    // One key bit is enough for a refusal, even when the mask also asks for scrolling.
    if (!grantsKeyMonitors && (mask & (EventMask::keyDown | EventMask::keyUp)) != 0) {
        return std::nullopt;
    }
    Handle handle = nextHandle++;
    monitors.emplace(handle, std::make_pair(mask, std::move(handler)));
    return handle;
}

void FakeInputMonitors::removeMonitor(Handle handle) {
    ++removals;
    monitors.erase(handle);
}

void FakeInputMonitors::sendKey(std::uint64_t kind) {
    send(kind);
}

void FakeInputMonitors::sendScroll() {
    send(EventMask::scrollWheel);
}

int FakeInputMonitors::monitorsFor(std::uint64_t kind) const {
    int count = 0;
    for (const auto& [handle, monitor] : monitors) {
        count += (monitor.first & kind) != 0 ? 1 : 0;
    }
    return count;
}

void FakeInputMonitors::send(std::uint64_t kind) {
    // Handlers are copied out first, since one that adds or removes a monitor would otherwise
    // change the map during the loop.
    std::vector<Handler> handlers;
    for (const auto& [handle, monitor] : monitors) {
        if ((monitor.first & kind) != 0) {
            handlers.push_back(monitor.second);
        }
    }
    for (auto& handler : handlers) {
        handler();
    }
}
