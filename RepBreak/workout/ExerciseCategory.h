#pragma once

#include <array>
#include <optional>
#include <string_view>

enum class ExerciseCategory { stretch, strength, eyeCare, posture };

//! Every category, in the order the chips are laid out.
inline constexpr std::array<ExerciseCategory, 4> allExerciseCategories{
    ExerciseCategory::stretch, ExerciseCategory::strength, ExerciseCategory::eyeCare,
    ExerciseCategory::posture};

//! The shown name: "Stretch", "Strength", "Eye Care", "Posture".
std::string_view rawValue(ExerciseCategory category);
//! Exact, case-sensitive match of a shown name.
std::optional<ExerciseCategory> exerciseCategoryFromRawValue(std::string_view text);
