/*
 * Converts categories to their names and back; the search back goes through rawValue(), so the
 * names are written in one place.
 */
#include "RepBreak/workout/ExerciseCategory.h"

std::string_view rawValue(ExerciseCategory category) {
    switch (category) {
        case ExerciseCategory::stretch:
            return "Stretch";
        case ExerciseCategory::strength:
            return "Strength";
        case ExerciseCategory::eyeCare:
            return "Eye Care";
        case ExerciseCategory::posture:
            return "Posture";
    }
    // Reached just by a value outside the enum.
    return {};
}

std::optional<ExerciseCategory> exerciseCategoryFromRawValue(std::string_view text) {
    for (ExerciseCategory category : allExerciseCategories) {
        if (rawValue(category) == text) {
            return category;
        }
    }
    return std::nullopt;
}
