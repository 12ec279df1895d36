#include "LoadScout/ProcessCPUClock.h"

#include <ctime>

std::optional<std::uint64_t> ProcessCPUClock::ranNanoseconds(pid_t pid) {
    // What clock_getcpuclockid() makes of a pid, without the check it adds (a second system call).
    constexpr clockid_t processClock = 2;  // CPUCLOCK_SCHED, all the threads of the process
    auto clock = static_cast<clockid_t>((~static_cast<unsigned>(pid) << 3) | processClock);
    timespec spent{};
    if (::clock_gettime(clock, &spent) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(spent.tv_sec) * 1000000000 + static_cast<std::uint64_t>(spent.tv_nsec);
}
