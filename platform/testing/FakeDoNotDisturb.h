#pragma once

#include <optional>
#include <string>

#include "platform/DoNotDisturb.h"

// Do Not Disturb as the test sets it.
class FakeDoNotDisturb final : public DoNotDisturb {
  public:
    std::optional<std::string> activeSource() override { return source; }
    std::optional<std::string> source;
};
