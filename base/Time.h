#pragma once

#include <chrono>

// Wall-clock instants and durations in seconds as doubles, the units every threshold is written in.
using Instant = std::chrono::system_clock::time_point;
using Seconds = std::chrono::duration<double>;
// Instants of CLOCK_MONOTONIC, which neither jumps when the wall clock is set nor moves during a suspend:
// what lengths of time the user lived through are measured on.
using MonotonicInstant = std::chrono::steady_clock::time_point;

inline double secondsBetween(Instant from, Instant to) {
    return Seconds(to - from).count();
}

inline double secondsBetween(MonotonicInstant from, MonotonicInstant to) {
    return Seconds(to - from).count();
}
