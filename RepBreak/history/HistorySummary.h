#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "RepBreak/history/HistoryDay.h"

// What the history shows: today's completed workouts, the streak and the recent days.
struct HistorySummary {
    static constexpr int shownDays = 14;

    int today = 0;
    //! Days in a row with a completed workout, up to today, or up to yesterday while today has none yet.
    int streak = 0;
    //! The last `shownDays` days, oldest first, today last; days without entries count zero.
    std::vector<HistoryDay> lastDays;

    //! The summary of the tallies (keyed by day) as seen on the given local day.
    static HistorySummary of(const std::map<std::string, HistoryDay>& days, std::string_view today);
    //! The day `count` days before a "YYYY-MM-DD" day (negative: after); none for a malformed day.
    static std::optional<std::string> daysBefore(std::string_view day, int count);

    bool operator==(const HistorySummary&) const = default;
};
