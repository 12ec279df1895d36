#pragma once

#include <string>

#include "RepBreak/history/WorkoutOutcome.h"

// The tallies of one local day.
struct HistoryDay {
    std::string day;  // "YYYY-MM-DD"
    int completed = 0;
    int skipped = 0;
    int declined = 0;
    int unanswered = 0;

    void add(WorkoutOutcome outcome, int count = 1);
    bool operator==(const HistoryDay&) const = default;
};
