/*
 * Drives a workout as a small state machine whose state lies in published values: the exercise,
 * the seconds left, and the active and complete flags. startWorkout() arms a repeating one-second
 * timer, tick() counts down, and completeWorkout() stops the timer, tells the journal and calls
 * back later. shuffleExercise() and selectCategory() put a new exercise in place and return to the
 * idle state.
 */
#include "RepBreak/workout/WorkoutViewModel.h"

#include "base/WeakCallback.h"

std::shared_ptr<WorkoutViewModel> WorkoutViewModel::create(Ports ports) {
    // The constructor is private, so std::make_shared could not reach it; a shared_ptr must own
    // the object before weak_from_this() yields a live pointer.
    return std::shared_ptr<WorkoutViewModel>(new WorkoutViewModel(ports));
}

WorkoutViewModel::WorkoutViewModel(Ports ports)
    : currentExercise(ports.catalogue.randomExercise()),
      timeRemaining(currentExercise.get().duration),
      ports(ports) {}

WorkoutViewModel::~WorkoutViewModel() {
    invalidateTimer();
}

void WorkoutViewModel::invalidateTimer() {
    if (timer) {
        timer->invalidate();
    }
}

void WorkoutViewModel::startWorkout() {
    isActive = true;
    isComplete = false;
    timeRemaining = currentExercise.get().duration;
    invalidateTimer();
    timer =
        ports.mainLoop.scheduleRepeating(Seconds(1.0), whileAlive(weak_from_this(), &WorkoutViewModel::tick));
}

void WorkoutViewModel::tick() {
    // Zero stays on show for a full second: a 30 s exercise reaches 0 on the 30th tick and
    // completes on the 31st.
    if (timeRemaining.get() > 0) {
        timeRemaining = timeRemaining.get() - 1;
    } else {
        completeWorkout();
    }
}

void WorkoutViewModel::completeWorkout() {
    invalidateTimer();
    isActive = false;
    isComplete = true;
    ports.console.print("\u2705 [Workout] Completed: " + currentExercise.get().name);
    if (ports.journal) {
        ports.journal->exerciseCompleted(currentExercise.get());
    }
    ports.mainLoop.postAfter(Seconds(1.5), whileAlive(weak_from_this(), [](WorkoutViewModel& self) {
                                 // Read at firing time: the view may have handed over a new callback
                                 // meanwhile.
                                 if (self.onWorkoutComplete) {
                                     self.onWorkoutComplete();
                                 }
                             }));
}

void WorkoutViewModel::shuffleExercise() {
    currentExercise = ports.catalogue.randomExercise();
    timeRemaining = currentExercise.get().duration;
    isComplete = false;
    isActive = false;
}

void WorkoutViewModel::skipExercise() {
    // Reported first, because shuffleExercise() replaces the exercise and clears isActive.
    if (ports.journal && isActive.get()) {
        ports.journal->exerciseSkipped(currentExercise.get());
    }
    invalidateTimer();
    shuffleExercise();
}

void WorkoutViewModel::selectCategory(ExerciseCategory category) {
    currentExercise = ports.catalogue.randomExercise(category);
    timeRemaining = currentExercise.get().duration;
    isComplete = false;
    isActive = false;
}
