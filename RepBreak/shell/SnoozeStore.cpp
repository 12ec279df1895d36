/*
 * Keeps the snooze's end as decimal seconds since the clock's epoch under one settings key.
 * Reading also tidies up: text that cannot be a current snooze is cleared on the way.
 */
#include "RepBreak/shell/SnoozeStore.h"

#include <charconv>
#include <chrono>
#include <string>

void SnoozeStore::save(Instant end) {
    // Fractions are dropped, so a restored snooze may end up to a second early.
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(end.time_since_epoch()).count();
    settings.setValue(key, std::to_string(seconds));
}

void SnoozeStore::clear() {
    if (settings.value(key).value_or("").empty()) {
        return;
    }
    settings.setValue(key, "");
}

std::optional<Instant> SnoozeStore::pending(Instant now) {
    std::optional<std::string> stored = settings.value(key);
    if (!stored || stored->empty()) {
        return std::nullopt;
    }
    long long seconds = 0;
    auto [end, error] = std::from_chars(stored->data(), stored->data() + stored->size(), seconds);
    // Beyond a year is no snooze anyone chose: the text was edited or broken.
    constexpr long long yearSeconds = 366LL * 24 * 3600;
    long long nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // The whole text must be a number, so "1000x" is refused, and an end equal to now has passed.
    // Testing for the past first keeps the subtraction positive.
    if (error != std::errc() || end != stored->data() + stored->size() || seconds <= nowSeconds ||
        seconds - nowSeconds > yearSeconds) {
        clear();
        return std::nullopt;
    }
    return Instant(std::chrono::seconds(seconds));
}
