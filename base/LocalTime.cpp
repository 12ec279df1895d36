#include "base/LocalTime.h"

#include <array>
#include <ctime>

namespace LocalTime {

std::string format(Instant instant, const char* pattern) {
    std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(instant));
    std::tm local{};
    localtime_r(&seconds, &local);
    std::array<char, 128> buffer{};
    std::size_t length = std::strftime(buffer.data(), buffer.size(), pattern, &local);
    return std::string(buffer.data(), length);
}

}  // namespace LocalTime
