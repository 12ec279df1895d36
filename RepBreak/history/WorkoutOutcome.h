#pragma once

#include <optional>
#include <string_view>

// How one offered or started workout ended.
enum class WorkoutOutcome { completed, skipped, declined, unanswered };

//! The stored name: "completed", "skipped", "declined", "unanswered".
std::string_view outcomeName(WorkoutOutcome outcome);
std::optional<WorkoutOutcome> outcomeNamed(std::string_view name);
