#pragma once

#include <optional>

#include "platform/ActiveWindow.h"

// The active window as the test sets it.
class FakeActiveWindow final : public ActiveWindow {
  public:
    std::optional<Window> activeWindow() override { return window; }
    std::optional<Window> window;
};
