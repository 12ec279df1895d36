#pragma once

#include <chrono>

// Wall-clock instants and durations in seconds as doubles, the units every threshold is written in.
using Instant = std::chrono::system_clock::time_point;
using Seconds = std::chrono::duration<double>;

inline double secondsBetween(Instant from, Instant to) {
    return Seconds(to - from).count();
}
