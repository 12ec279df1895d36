#pragma once

#include <optional>

#include "base/Time.h"

// Calendar arithmetic in the process's time zone for the snooze.
namespace SnoozeCalendar {

//! 09:00:00 on the calendar day after the one `now` falls on. A 09:00 skipped by a clock change moves to
//! the first valid time after it; a repeated one takes its first occurrence. None when the calendar
//! cannot say.
std::optional<Instant> nineOClockTomorrow(Instant now);

}  // namespace SnoozeCalendar
