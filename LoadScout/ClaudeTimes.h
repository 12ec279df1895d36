#pragma once

#include <cstdint>
#include <sys/types.h>
#include <vector>

// The CPU time one process has used so far, as /proc/<pid>/stat gives it. The pid and start together
// name one process: a pid may be another process's later.
struct ProcessTimes {
    pid_t pid;
    std::uint64_t startTicks;  // start after boot, in clock ticks
    std::uint64_t ticks;       // user plus system time, in clock ticks
};

// One read of the processes whose ps line names Claude.
struct ClaudeTimes {
    double secondsSinceBoot;  // when the read began, on the clock the start times count on
    std::vector<ProcessTimes> processes;
};
