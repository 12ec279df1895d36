/*
 * Turns a workout outcome into its stored name and back by searching one table, so the two
 * directions cannot disagree.
 */
#include "RepBreak/history/WorkoutOutcome.h"

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<WorkoutOutcome, std::string_view>, 4> names{{
    {WorkoutOutcome::completed, "completed"},
    {WorkoutOutcome::skipped, "skipped"},
    {WorkoutOutcome::declined, "declined"},
    {WorkoutOutcome::unanswered, "unanswered"},
}};
}  // namespace

std::string_view outcomeName(WorkoutOutcome outcome) {
    for (auto& [value, name] : names) {
        if (value == outcome) {
            return name;
        }
    }
    return {};
}

// Names match exactly, case included; a text that is not in the table gives none.
std::optional<WorkoutOutcome> outcomeNamed(std::string_view name) {
    for (auto& [value, text] : names) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}
