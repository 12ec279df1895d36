#pragma once

#include <string>

#include "base/Time.h"

// Times of day the way the user's locale writes them in short form: "3:45 PM", "15:45".
class ShortTimeFormatter {
  public:
    virtual ~ShortTimeFormatter() = default;
    virtual std::string shortTime(Instant instant) const = 0;
};
