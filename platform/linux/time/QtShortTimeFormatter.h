#pragma once

#include "platform/ShortTimeFormatter.h"

// The locale's short time format (QLocale::system()), in the process's time zone.
class QtShortTimeFormatter final : public ShortTimeFormatter {
  public:
    std::string shortTime(Instant instant) const override;
};
