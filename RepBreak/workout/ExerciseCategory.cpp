/*
 * Maps categories to their shown names and back; the way back compares against rawValue, so the
 * two directions cannot drift apart.
 */
#include "RepBreak/workout/ExerciseCategory.h"

#include "RepBreak/workout/ShownText.h"

std::string_view rawValue(ExerciseCategory category) {
    switch (category) {
        case ExerciseCategory::stretch:
            return shownText("RepBreak", "Stretch");
        case ExerciseCategory::strength:
            return shownText("RepBreak", "Strength");
        case ExerciseCategory::eyeCare:
            return shownText("RepBreak", "Eye Care");
        case ExerciseCategory::posture:
            return shownText("RepBreak", "Posture");
    }
    // Reached only by a value that is none of the enumerators, which gets an empty name.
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
