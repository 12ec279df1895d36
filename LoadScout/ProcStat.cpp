/*
 * Parses one stat line in a single pass without allocating, and gives nothing when a field it
 * walks over is missing or malformed.
 */
#include "LoadScout/ProcStat.h"

#include <algorithm>
#include <charconv>

std::optional<ProcStat> ProcStat::parse(std::string_view line) {
    std::size_t close = line.rfind(')');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    const char* at = line.data() + close + 1;
    const char* end = line.data() + line.size();
    // From the state on: the flags are the 7th field, utime the 12th, stime the 13th, the start the 20th.
    std::int64_t fields[20] = {};
    for (int field = 0; field < 20; ++field) {
        if (at == end || *at != ' ') {
            return std::nullopt;
        }
        ++at;
        // The state is a letter, so it is skipped and fields[0] stays 0; the index is one less
        // than the field's position, which puts utime at 11.
        if (field == 0) {
            at = std::find(at, end, ' ');
            continue;
        }
        auto parsed = std::from_chars(at, end, fields[field]);
        if (parsed.ec != std::errc()) {
            return std::nullopt;
        }
        at = parsed.ptr;
    }
    // Other fields may be negative, such as a terminal's process group of -1, but here the casts
    // below would turn -1 into a huge count.
    if (fields[11] < 0 || fields[12] < 0 || fields[19] < 0) {
        return std::nullopt;
    }
    constexpr std::int64_t kernelThreadFlag = 0x00200000;  // PF_KTHREAD
    return ProcStat{static_cast<std::uint64_t>(fields[11]) + static_cast<std::uint64_t>(fields[12]),
                    static_cast<std::uint64_t>(fields[19]), (fields[6] & kernelThreadFlag) != 0};
}
