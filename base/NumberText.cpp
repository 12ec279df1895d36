#include "base/NumberText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace NumberText {

std::string shortest(double value) {
    std::array<char, 64> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string fixed(double value, int precision, int width) {
    std::array<char, 400> buffer{};
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                precision);
    std::string text(buffer.data(), result.ptr);
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

std::string truncated(double value) {
    if (std::isnan(value)) {
        return "0";
    }
    // Durations are never near the limits; clamp so a wild value cannot be undefined behaviour.
    constexpr double limit = 9.0e18;
    double clamped = std::fmax(-limit, std::fmin(limit, std::trunc(value)));
    return std::to_string(static_cast<std::int64_t>(clamped));
}

}  // namespace NumberText
