#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "RepBreak/history/WorkoutOutcome.h"
#include "base/Time.h"

// One line of the workout history.
struct WorkoutRecord {
    Instant at;
    std::string day;  // the user's local date when it happened, "YYYY-MM-DD"
    WorkoutOutcome outcome = WorkoutOutcome::completed;
    std::optional<std::string> exercise;
    std::optional<std::string> category;
    //! The exercise's countdown, or how long an unanswered prompt waited.
    std::optional<std::int64_t> durationSeconds;
    //! The coding agent ("claude", "codex", "gemini") whose work the user waited on; none when only the CPU
    //! told, or before agents were recorded.
    std::optional<std::string> agent;
};
