/*
 * Reads time from the monotonic steady clock and waits by blocking the calling thread.
 */
#pragma once

#include <thread>

#include "LoadScout/SampleClock.h"

class SteadySampleClock final : public SampleClock {
  public:
    MonotonicInstant now() const override { return std::chrono::steady_clock::now(); }
    void sleepFor(Seconds duration) override { std::this_thread::sleep_for(duration); }
};
