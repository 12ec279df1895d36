#pragma once

#include "RepBreak/workout/Exercise.h"

// Hears how the workouts offered and started end.
class WorkoutJournal {
  public:
    virtual ~WorkoutJournal() = default;
    virtual void exerciseCompleted(const Exercise& exercise) = 0;
    //! SKIP during a running countdown.
    virtual void exerciseSkipped(const Exercise& exercise) = 0;
    //! LET'S GO on the workout prompt.
    virtual void promptAccepted() = 0;
    //! NOT NOW on the workout prompt.
    virtual void promptDeclined() = 0;
};
