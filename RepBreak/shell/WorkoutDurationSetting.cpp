/*
 * Reads and writes the trigger duration as text in the settings. Both directions end in usable(),
 * so neither a hand-edited entry nor a caller's odd number gets past the bounds.
 */
#include "RepBreak/shell/WorkoutDurationSetting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "base/NumberText.h"

double WorkoutDurationSetting::usable(double seconds) {
    // NaN is caught first because it compares false with both bounds and clamp could not move it;
    // 200 becomes 120 and 5 becomes 15.
    return std::isnan(seconds) ? defaultValue : std::clamp(seconds, minimum, maximum);
}

double WorkoutDurationSetting::sanitized(const std::optional<std::string>& stored) {
    if (!stored) {
        return defaultValue;
    }
    std::string_view text = *stored;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // from_chars accepts no leading plus, so "+45" would otherwise fall back to the default.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double seconds = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // The whole text must be a number: "45s" stops before the s and gives 30.
    if (text.empty() || error == std::errc::invalid_argument || end != text.data() + text.size() ||
        std::isnan(seconds)) {
        return defaultValue;
    }
    // Too large ("1e999") reads as an infinity of its sign, too small ("1e-999") as zero; the bounds
    // then catch both.
    if (error == std::errc::result_out_of_range) {
        // from_chars leaves seconds untouched when out of range, so the direction is taken from
        // the text: "1e999" ends at 120, "1e-999" at 15.
        bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
        seconds = tiny ? 0.0 : (text.front() == '-' ? -HUGE_VAL : HUGE_VAL);
    }
    return usable(seconds);
}

void WorkoutDurationSetting::setValue(double seconds) {
    settings.setValue(key, NumberText::shortest(usable(seconds)));
}
