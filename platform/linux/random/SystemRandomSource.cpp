#include "platform/linux/random/SystemRandomSource.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <sys/random.h>

void SystemRandomSource::fill(std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        ssize_t got = getrandom(bytes + done, count - done, 0);
        if (got > 0) {
            done += static_cast<std::size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            // Kernels without getrandom: the library's device source is the same pool.
            std::random_device device;
            for (; done < count; ++done) {
                bytes[done] = static_cast<std::uint8_t>(device());
            }
        }
    }
}

std::uint64_t SystemRandomSource::uniformBelow(std::uint64_t bound) {
    if (bound <= 1) {
        return 0;
    }
    // Values below the threshold would make the low residues more likely; draw again for those.
    const std::uint64_t threshold = (0 - bound) % bound;
    for (;;) {
        std::uint64_t value = 0;
        fill(reinterpret_cast<std::uint8_t*>(&value), sizeof value);
        if (value >= threshold) {
            return value % bound;
        }
    }
}
