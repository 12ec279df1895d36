#pragma once

#include <string>

#include "base/Time.h"

// Wall-clock instants as the user's local time, in the process's time zone.
namespace LocalTime {

//! strftime() of the local time at the instant, e.g. "%H:%M:%S" for 14:05:09.
std::string format(Instant instant, const char* pattern);

}  // namespace LocalTime
