#pragma once

#include <cstdint>
#include <deque>

#include "LoadScout/ClaudeTimes.h"
#include "base/Time.h"

// Claude's CPU use over the last few seconds, from reads of the matching processes' CPU time: what the
// processes used between two reads is put down to that stretch, evenly, and the answer is the average over
// the window that ends at the newest read. A process seen for the first time counts from its start when it
// started after the read before, else from the read that found it (its earlier time lies outside what was
// watched); one that is gone counts up to its last read. After a gap of more than staleAfter the window
// starts afresh, so an answer never averages over a quiet spell of the clients.
class CPUWindow {
  public:
    //! What an answer averages over: twice the clients' usual gap, so one late read does not jump it.
    static constexpr Seconds span{2.0};
    //! A window whose newest read is older than this is no longer current.
    static constexpr Seconds staleAfter{3.0};

    explicit CPUWindow(long ticksPerSecond) : ticksPerSecond(ticksPerSecond) {}

    //! Whether the next read starts afresh; one read alone says nothing about use.
    bool needsBaseline(MonotonicInstant now) const;
    void add(MonotonicInstant at, const ClaudeTimes& times);
    //! Percent of one core, summed over the processes; 0 before two reads.
    double percent() const;

  private:
    struct Point {
        MonotonicInstant at;
        std::uint64_t ticks;  // used since the window started
    };

    std::uint64_t ticksSince(const ClaudeTimes& times) const;
    double ticksAt(MonotonicInstant at) const;

    long ticksPerSecond;
    std::deque<Point> points;
    ClaudeTimes last{0.0, {}};
};
