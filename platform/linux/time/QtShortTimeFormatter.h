#pragma once

#include <QString>

#include "platform/ShortTimeFormatter.h"

// The locale's short time format (QLocale::system()) to the minute, in the process's time zone.
class QtShortTimeFormatter final : public ShortTimeFormatter {
  public:
    std::string shortTime(Instant instant) const override;

    //! A Qt time format without its seconds.
    static QString withoutSeconds(QString format);
};
