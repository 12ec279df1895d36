#pragma once

#include "LoadScout/RunClock.h"

// The kernel's CPU clock of a process, all its threads together: one system call, no file to hold, about
// half of what a read of one of its /proc files costs. Any process of this PID namespace may be read.
class ProcessCPUClock final : public RunClock {
  public:
    std::optional<std::uint64_t> ranNanoseconds(pid_t pid) override;
};
