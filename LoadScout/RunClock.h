#pragma once

#include <cstdint>
#include <optional>
#include <sys/types.h>

// How long a process's threads have run so far: a process that has not run since cannot have changed its
// command line, name or owner.
class RunClock {
  public:
    virtual ~RunClock() = default;
    //! None when the process is gone or its time cannot be read.
    virtual std::optional<std::uint64_t> ranNanoseconds(pid_t pid) = 0;
};
