#pragma once

#include <cstdint>
#include <string>

#include "RepBreak/workout/ExerciseCategory.h"
#include "base/Uuid.h"

// One desk exercise. Identity is the id alone.
struct Exercise {
    Uuid id;
    std::string name;
    std::string description;
    std::int64_t duration = 0;  // seconds of countdown
    std::string icon;           // symbol name
    ExerciseCategory category = ExerciseCategory::stretch;

    bool sameIdentity(const Exercise& other) const { return id == other.id; }
};
