#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "RepBreak/workout/Exercise.h"
#include "RepBreak/workout/ExerciseCatalogue.h"
#include "RepBreak/workout/WorkoutJournal.h"
#include "base/Published.h"
#include "platform/Console.h"
#include "platform/MainLoop.h"
#include "platform/Timer.h"

// Runs one micro-workout: the exercise on show, its once-a-second countdown, shuffling and skipping, and
// the completion, reported 1.5 s after the countdown ran out. Timer and delayed call hold it weakly.
class WorkoutViewModel : public std::enable_shared_from_this<WorkoutViewModel> {
  public:
    struct Ports {
        MainLoop& mainLoop;
        Console& console;
        const ExerciseCatalogue& catalogue;
        WorkoutJournal* journal = nullptr;  // hears completions and skips, when set
    };

    //! Ready, with a random exercise from the whole catalogue.
    static std::shared_ptr<WorkoutViewModel> create(Ports ports);
    ~WorkoutViewModel();
    WorkoutViewModel(const WorkoutViewModel&) = delete;
    WorkoutViewModel& operator=(const WorkoutViewModel&) = delete;

    Published<Exercise> currentExercise;
    Published<std::int64_t> timeRemaining;
    Published<bool> isActive{false};
    Published<bool> isComplete{false};
    std::function<void()> onWorkoutComplete;

    void startWorkout();
    void tick();
    void shuffleExercise();
    void skipExercise();
    void selectCategory(ExerciseCategory category);

    bool hasLiveTimer() const { return timer && timer->isValid(); }

  private:
    explicit WorkoutViewModel(Ports ports);
    void completeWorkout();
    void invalidateTimer();

    Ports ports;
    std::unique_ptr<Timer> timer;
};
