#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/ScreenPresence.h"

// The screen seen or not as the test sets it (`seen = false` publishes); a window is covered when the
// test says so.
class FakeScreenPresence final : public ScreenPresence {
  public:
    Published<bool>& screenSeen() override { return seen; }
    Published<bool>& windowCovered(std::uint64_t window) override {
        auto& slot = covered[window];
        if (!slot) {
            slot = std::make_unique<Published<bool>>(false);
        }
        return *slot;
    }

    Published<bool> seen{true};
    std::map<std::uint64_t, std::unique_ptr<Published<bool>>> covered;
};
