#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "platform/InputMonitors.h"

// Input monitors driven by the test. sendKey()/sendScroll() call the handlers directly, the way a
// platform thread would; the handlers are expected to post.
class FakeInputMonitors final : public InputMonitors {
  public:
    std::optional<Handle> addGlobalMonitor(std::uint64_t mask, Handler handler) override;
    void removeMonitor(Handle handle) override;

    //! A key-down followed by nothing else; key-up is sendKey(EventMask::keyUp).
    void sendKey(std::uint64_t kind = EventMask::keyDown);
    void sendScroll();
    //! Monitors installed now whose mask covers the kind.
    int monitorsFor(std::uint64_t kind) const;

    //! When false, key monitors are refused (no permission); scroll monitors still work.
    bool grantsKeyMonitors = true;
    int removals = 0;

  private:
    void send(std::uint64_t kind);

    Handle nextHandle = 1;
    std::map<Handle, std::pair<std::uint64_t, Handler>> monitors;
};
