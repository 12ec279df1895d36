// Any bytes as a /proc/<pid>/stat line must not crash the reader; and any bytes as a process name, put
// into an otherwise ordinary line, never change the fields read after it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "LoadScout/ProcStat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ProcStat::parse(bytes);

    std::string line = "4242 (" + std::string(bytes) +
                       ") S 1 2 3 0 -1 4194304 110 0 0 0 17 25 0 0 20 0 1 0 279636 6049792 413 "
                       "18446744073709551615 0 0 0";
    auto parsed = ProcStat::parse(line);
    if (!parsed || parsed->ticks != 17 + 25 || parsed->startTicks != 279636) {
        std::abort();
    }
    return 0;
}
