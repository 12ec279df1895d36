#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The fields of a /proc/<pid>/stat line that the CPU figure needs. The process name in parentheses may hold
// anything, parentheses and digits too, so the fields are counted from the last ')'.
struct ProcStat {
    std::uint64_t ticks;       // user plus system time, in clock ticks
    std::uint64_t startTicks;  // start after boot, in clock ticks
    bool kernelThread;         // its line is "[name]" under root for its whole life

    static std::optional<ProcStat> parse(std::string_view line);
};
