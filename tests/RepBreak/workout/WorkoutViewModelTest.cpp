/*
 * Runs the workout countdown on a virtual loop, so seconds pass only through advance(). A model
 * starts ready with an exercise, counts down once a second after startWorkout(), logs its
 * completion and calls onWorkoutComplete 1.5 seconds later. The console records both the log line
 * and a mark from the callback, which shows their order. Skipping, restarting or destroying the
 * model must leave no old timer behind.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "RepBreak/workout/WorkoutViewModel.h"
#include "platform/linux/random/SystemRandomSource.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/VirtualMainLoop.h"

namespace {

using Lines = std::vector<std::string>;

// One stretch and one eye care exercise, so choosing either category gives a known exercise and a
// known time. Posture has none on purpose. random is declared before catalogue because building
// the catalogue draws ids from it.
struct Fixture {
    Fixture()
        : catalogue(random, {{Uuid::random(random), "Wrist Circles", "Rotate wrists slowly.", 15, "rotate.3d",
                              ExerciseCategory::stretch},
                             {Uuid::random(random), "Palming", "Cup warm palms.", 25, "hand.raised.fill",
                              ExerciseCategory::eyeCare}}) {}

    std::shared_ptr<WorkoutViewModel> make() {
        auto model = WorkoutViewModel::create({loop, console, catalogue});
        // The callback captures the fixture, which therefore has to outlive the model. Tests
        // declare the fixture first for that reason.
        model->onWorkoutComplete = [this] { console.mark("onWorkoutComplete"); };
        return model;
    }

    SystemRandomSource random;
    ExerciseCatalogue catalogue;
    VirtualMainLoop loop;
    RecordingConsole console;
};

TEST(WorkoutViewModel, CreatedReadyWithTheExercisesFullDuration) {
    Fixture f;
    auto model = f.make();
    EXPECT_FALSE(model->isActive.get());
    EXPECT_FALSE(model->isComplete.get());
    // The first exercise is drawn at random, so the time is compared with its own duration and not
    // with a fixed number.
    EXPECT_EQ(model->timeRemaining.get(), model->currentExercise.get().duration);
    EXPECT_FALSE(model->hasLiveTimer());
}

TEST(WorkoutViewModel, FifteenSecondsCountDownCompleteAtSixteenCallBackAtSeventeenAndAHalf) {
    Fixture f;
    auto model = f.make();
    model->selectCategory(ExerciseCategory::stretch);
    model->startWorkout();
    EXPECT_EQ(model->timeRemaining.get(), 15);
    f.loop.advance(Seconds(1.0));
    EXPECT_EQ(model->timeRemaining.get(), 14);
    // At 15 s the display shows 0 but the workout is still active: completion takes one more tick.
    f.loop.advance(Seconds(14.0));
    EXPECT_EQ(model->timeRemaining.get(), 0);
    EXPECT_TRUE(model->isActive.get());
    EXPECT_TRUE(f.console.take().empty());

    f.loop.advance(Seconds(1.0));  // 16 s
    EXPECT_FALSE(model->isActive.get());
    EXPECT_TRUE(model->isComplete.get());
    EXPECT_EQ(model->timeRemaining.get(), 0);
    EXPECT_FALSE(model->hasLiveTimer());
    EXPECT_EQ(f.console.take(), Lines{"\u2705 [Workout] Completed: Wrist Circles"});

    // Up to 17.4 s, just short of the 1.5 second delay after completion.
    f.loop.advance(Seconds(1.4));
    EXPECT_TRUE(f.console.take().empty());
    f.loop.advance(Seconds(0.1));  // 17.5 s
    EXPECT_EQ(f.console.take(), Lines{"onWorkoutComplete"});
    // The callback comes once, and no timer is left on the loop.
    f.loop.advance(Seconds(10));
    EXPECT_TRUE(f.console.take().empty());
    EXPECT_EQ(f.loop.liveTimerCount(), 0u);
}

// Writes are published even when the value stays the same: time=25 and isComplete=0 each appear
// twice. The first three entries come from choosing the category and the last three from starting,
// so changing the order of the assignments in the model breaks this test.
TEST(WorkoutViewModel, EveryWriteIsPublishedInOrder) {
    Fixture f;
    auto model = f.make();
    std::vector<std::string> writes;
    auto a = model->isActive.subscribe(
        [&](bool v) { writes.push_back(std::string("isActive=") + (v ? "1" : "0")); });
    auto b = model->isComplete.subscribe(
        [&](bool v) { writes.push_back(std::string("isComplete=") + (v ? "1" : "0")); });
    auto c = model->timeRemaining.subscribe(
        [&](std::int64_t v) { writes.push_back("time=" + std::to_string(v)); });
    model->selectCategory(ExerciseCategory::eyeCare);
    model->startWorkout();
    EXPECT_EQ(writes,
              (Lines{"time=25", "isComplete=0", "isActive=0", "isActive=1", "isComplete=0", "time=25"}));
}

TEST(WorkoutViewModel, SkipDuringCountdownReturnsToReadyWithoutCompleting) {
    Fixture f;
    auto model = f.make();
    model->startWorkout();
    f.loop.advance(Seconds(5));
    model->skipExercise();
    EXPECT_FALSE(model->isActive.get());
    EXPECT_FALSE(model->isComplete.get());
    // Compared with the current exercise, since skipping may have picked a different one.
    EXPECT_EQ(model->timeRemaining.get(), model->currentExercise.get().duration);
    EXPECT_FALSE(model->hasLiveTimer());
    std::int64_t before = model->timeRemaining.get();
    f.loop.advance(Seconds(60));
    EXPECT_EQ(model->timeRemaining.get(), before);
    EXPECT_TRUE(f.console.take().empty());
}

TEST(WorkoutViewModel, StartingTwiceLeavesOneLiveTimer) {
    Fixture f;
    auto model = f.make();
    model->selectCategory(ExerciseCategory::stretch);
    model->startWorkout();
    f.loop.advance(Seconds(0.5));
    model->startWorkout();
    EXPECT_EQ(f.loop.liveTimerCount(), 1u);
    // This is 1.5 s after the first start and 1.0 s after the second. One tick has passed, so 14
    // is left; with both timers alive it would be 13.
    f.loop.advance(Seconds(1.0));  // the first timer would have ticked at 1.0 s
    EXPECT_EQ(model->timeRemaining.get(), 14);
    f.loop.advance(Seconds(15.0));  // 16 s after the second start
    EXPECT_EQ(f.console.take(), Lines{"\u2705 [Workout] Completed: Wrist Circles"});
}

TEST(WorkoutViewModel, CallbackReplacedDuringTheDelayIsTheOneCalled) {
    Fixture f;
    auto model = f.make();
    model->selectCategory(ExerciseCategory::stretch);
    model->startWorkout();
    // Completion has happened at 16 s and the callback is still pending, so the replacement falls
    // inside the delay. The model has to read the callback when the delay ends, not when it
    // begins.
    f.loop.advance(Seconds(16));
    f.console.clear();
    model->onWorkoutComplete = [&] { f.console.mark("replacement"); };
    f.loop.advance(Seconds(1.5));
    EXPECT_EQ(f.console.take(), Lines{"replacement"});
}

TEST(WorkoutViewModel, CompletionWithoutCallbackOnlyLogs) {
    Fixture f;
    auto model = f.make();
    model->onWorkoutComplete = nullptr;
    model->selectCategory(ExerciseCategory::stretch);
    model->startWorkout();
    // Goes past 17.5 s, when the callback would be due, to show that an empty one is not called.
    f.loop.advance(Seconds(20));
    EXPECT_EQ(f.console.take(), Lines{"\u2705 [Workout] Completed: Wrist Circles"});
    EXPECT_TRUE(model->isComplete.get());
}

TEST(WorkoutViewModel, DestroyedMidCountdownStopsTheTimer) {
    Fixture f;
    auto model = f.make();
    model->startWorkout();
    f.loop.advance(Seconds(3));
    model.reset();
    // Checked before time moves on: the timer has to go with the model, not at its next tick.
    EXPECT_EQ(f.loop.liveTimerCount(), 0u);
    f.loop.advance(Seconds(60));
    EXPECT_TRUE(f.console.take().empty());
}

TEST(WorkoutViewModel, DestroyedAfterCompletionNeverCallsBack) {
    Fixture f;
    auto model = f.make();
    model->selectCategory(ExerciseCategory::stretch);
    model->startWorkout();
    // Half a second into the delay, so the model is destroyed with the callback still pending.
    f.loop.advance(Seconds(16.5));
    EXPECT_EQ(f.console.take(), Lines{"\u2705 [Workout] Completed: Wrist Circles"});
    model.reset();
    f.loop.advance(Seconds(5));
    EXPECT_TRUE(f.console.take().empty());
}

TEST(WorkoutViewModel, CategoryChoiceResetsTheTimeEvenForTheSameExercise) {
    Fixture f;
    auto model = f.make();
    model->selectCategory(ExerciseCategory::eyeCare);
    EXPECT_EQ(model->currentExercise.get().name, "Palming");
    // Stands in for a countdown that is nearly over. Palming is the only eye care exercise, so the
    // next choice selects it again and must still put the time back to 25.
    model->timeRemaining = 3;
    model->selectCategory(ExerciseCategory::eyeCare);
    EXPECT_EQ(model->timeRemaining.get(), 25);
    // A category without entries draws from all of them.
    model->selectCategory(ExerciseCategory::posture);
    // Either of the two exercises may be drawn, so only the category that has none can be ruled
    // out.
    EXPECT_NE(model->currentExercise.get().category, ExerciseCategory::posture);
}

}  // namespace
