#pragma once

#include <sched.h>

// The cores this process may run on (taskset's, a container's), which load tests size themselves by.
inline int usableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    return ::sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
}
