#pragma once

#include "base/Time.h"

// The time the measuring thread reads and waits on between two reads of the process table.
class SampleClock {
  public:
    virtual ~SampleClock() = default;
    virtual MonotonicInstant now() const = 0;
    //! Blocks the calling thread.
    virtual void sleepFor(Seconds duration) = 0;
};
