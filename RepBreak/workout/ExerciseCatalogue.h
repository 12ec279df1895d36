#pragma once

#include <optional>
#include <vector>

#include "RepBreak/workout/Exercise.h"
#include "RepBreak/workout/ExerciseCategory.h"
#include "platform/RandomSource.h"

// The fixed set of exercises a workout offers, made once at start-up so that every entry keeps its id for
// the whole run, and the uniform random picks from it.
class ExerciseCatalogue {
  public:
    //! The twenty standard exercises, each with a fresh id.
    explicit ExerciseCatalogue(RandomSource& random);
    //! A catalogue of the given entries (tests use an empty one).
    ExerciseCatalogue(RandomSource& random, std::vector<Exercise> entries);

    const std::vector<Exercise>& entries() const { return list; }

    //! A copy of one entry, each equally likely; the fallback exercise when the catalogue is empty.
    Exercise randomExercise() const;
    //! A copy of one entry of the category, each equally likely; any entry when the category has none.
    Exercise randomExercise(ExerciseCategory category) const;
    //! "Quick Stretch", with a fresh id each time.
    Exercise fallbackExercise() const;

  private:
    RandomSource& random;
    std::vector<Exercise> list;
};
