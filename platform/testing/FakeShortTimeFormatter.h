#pragma once

#include <string>

#include "base/LocalTime.h"
#include "platform/ShortTimeFormatter.h"

// A 24-hour locale: "08:59".
class FakeShortTimeFormatter final : public ShortTimeFormatter {
  public:
    std::string shortTime(Instant instant) const override { return LocalTime::format(instant, "%H:%M"); }
};
