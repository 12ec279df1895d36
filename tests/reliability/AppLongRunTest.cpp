#include <cstdio>
#include <gtest/gtest.h>
#include <malloc.h>
#include <random>
#include <set>
#include <string>

#include "RepBreak/workout/ExerciseCatalogue.h"
#include "RepBreak/workout/WorkoutViewModel.h"
#include "platform/RandomSource.h"
#include "tests/support/ShellHarness.h"

namespace {

constexpr int days = 30;

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

// Exercise picks for the month: the same sequence every run.
class ScriptedRandom final : public RandomSource {
  public:
    std::uint64_t uniformBelow(std::uint64_t bound) override {
        return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(engine);
    }
    void fill(std::uint8_t* bytes, std::size_t count) override {
        for (std::size_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<std::uint8_t>(engine());
        }
    }

  private:
    std::mt19937_64 engine{7};
};

// Thirty days of the whole application in virtual time: the detector, the panel controller and the
// workout model wired by the delegate, with a scripted user who works in AI tools, lets workouts start,
// does them, declines them, snoozes, pins and hides the panel and changes the trigger duration.
class AppLongRun : public ::testing::Test {
  protected:
    void SetUp() override {
        h.launch();
        h.workspace.frontmost = "Finder";
        h.connector.answer = [this] { return std::optional<double>(load); };
        auto& callbacks = h.trainerViews.callbacks;
        ASSERT_TRUE(callbacks.onEnterWorkout && callbacks.onExitWorkout && callbacks.onDismissSession);
        for (auto* flag : {&h.panel().isVisible, &h.panel().wasManuallyOpened, &h.panel().isInWorkoutMode,
                           &h.panel().isDismissedForSession}) {
            flags.push_back(flag->subscribe(
                [this, flag](bool value) { (value ? flagsSet : flagsCleared).insert(flag); }));
        }
        states = detector().currentState.subscribe([this](const VibeState& state) {
            std::string name = state.describe();
            seenStates.insert(name.substr(0, name.find('(')));
        });
    }

    VibeDetector& detector() { return *h.delegate->vibeDetector(); }

    void run(double seconds) {
        h.loop.advance(Seconds(seconds));
        h.console.clear();
    }

    //! What the trainer view does when the user presses LET'S GO: a workout model, started, that leaves
    //! workout mode when it completes, and tells the detector while it runs. The model lives only while
    //! the workout runs.
    void doTheWorkout() {
        h.trainerViews.callbacks.onEnterWorkout();
        detector().setWorkoutRunning(true);
        workout = WorkoutViewModel::create({h.loop, h.console, catalogue});
        std::weak_ptr<WorkoutViewModel> weakWorkout = workout;
        workout->onWorkoutComplete = [this, weakWorkout] {
            ++workoutsDone;
            if (auto done = weakWorkout.lock(); done && done->hasLiveTimer()) {
                ++timersLeftRunning;
            }
            detector().setWorkoutRunning(false);
            h.trainerViews.callbacks.onExitWorkout();
            workout.reset();
        };
        workout->startWorkout();
    }

    std::size_t observerCount() {
        auto& d = detector();
        auto& p = h.panel();
        return d.currentState.observerCount() + d.currentApp.observerCount() + d.isInAITool.observerCount() +
               d.isWaitingForGeneration.observerCount() + d.waitingDuration.observerCount() +
               p.isVisible.observerCount() + p.wasManuallyOpened.observerCount() +
               p.isInWorkoutMode.observerCount() + p.isDismissedForSession.observerCount();
    }

    void episode(std::mt19937& random) {
        static const char* tools[] = {"Terminal", "Cursor", "Claude", "kitty", "PyCharm"};
        std::uniform_int_distribution<int> pick(0, 11);
        h.workspace.frontmost = tools[pick(random) % 5];
        load = 25.0;
        switch (pick(random)) {
            case 0:  // the workout is done to the end
            case 1:
                run(40.0);
                doTheWorkout();
                run(150.0);
                break;
            case 2:  // started, then closed with the back button mid-countdown
                run(40.0);
                doTheWorkout();
                run(5.0);
                workout.reset();
                detector().setWorkoutRunning(false);
                h.trainerViews.callbacks.onExitWorkout();
                run(2.0);
                break;
            case 3:  // NOT NOW
                run(40.0);
                detector().resetWaitingState();
                h.trainerViews.callbacks.onExitWorkout();
                run(5.0);
                break;
            case 4:  // typing cancels the prompt
                run(40.0);
                h.input.sendKey();
                run(3.0);
                break;
            case 5:  // dismissed for the session with the close button
                run(10.0);
                h.trainerViews.callbacks.onDismissSession();
                run(5.0);
                break;
            case 6:  // a snooze from the menu, often resumed by hand
                ASSERT_TRUE(h.statusItem().choose(pick(random) % 2 ? "15 minutes" : "1 hour"));
                run(50.0);
                if (pick(random) % 2) {
                    ASSERT_TRUE(h.statusItem().choose("Resume Now"));
                } else {
                    run(3700.0);  // the snooze timer ends it
                }
                break;
            case 7:  // pinned from the menu, then hidden again
                ASSERT_TRUE(h.statusItem().choose("Show Trainer"));
                run(45.0);
                ASSERT_TRUE(h.statusItem().choose("Hide Trainer"));
                break;
            case 8: {  // the trigger duration from the menu or the settings window
                static const char* choices[] = {"15 seconds", "30 seconds", "45 seconds", "60 seconds"};
                if (pick(random) % 2) {
                    ASSERT_TRUE(h.statusItem().choose(choices[pick(random) % 4]));
                } else {
                    h.delegate->workoutDurationSettingChanged(15.0 * (1 + pick(random) % 8));
                }
                run(30.0);
                break;
            }
            case 9:  // Claude goes quiet mid-wait
                run(12.0);
                load = 0.0;
                run(3.0);
                break;
            default:  // switching tools
                run(10.0);
                h.workspace.frontmost = tools[(pick(random) + 1) % 5];
                run(10.0);
                break;
        }
        load = 0.0;
        h.workspace.frontmost = "Finder";
        run(std::uniform_real_distribution<double>(20.0, 400.0)(random));
        // Each workout notification is new: no identifier repeats within the day's records.
        for (auto& request : h.notifications.requests) {
            ASSERT_TRUE(notificationIds.insert(request.identifier).second);
        }
        postedNotifications += h.notifications.requests.size();
        h.notifications.requests.clear();
    }

    ShellHarness h;
    ScriptedRandom random;
    ExerciseCatalogue catalogue{random};
    double load = 0.0;
    std::shared_ptr<WorkoutViewModel> workout;
    std::vector<Subscription> flags;
    Subscription states;
    std::set<const Published<bool>*> flagsSet;
    std::set<const Published<bool>*> flagsCleared;
    std::set<std::string> seenStates;
    std::set<std::string> notificationIds;
    std::size_t postedNotifications = 0;
    int workoutsDone = 0;
    int timersLeftRunning = 0;
};

}  // namespace

TEST_F(AppLongRun, ThirtyDaysOfTheWholeAppStayFlat) {
    std::mt19937 script(4242);
    Instant start = h.loop.now();
    std::size_t timersAfterFirstDay = 0;
    std::size_t observersAfterFirstDay = 0;
    std::size_t heapAfterFirstWeek = 0;
    for (int d = 1; d <= days; ++d) {
        while (h.loop.now() - start < std::chrono::hours(24 * d)) {
            episode(script);
        }
        notificationIds.clear();
        h.connector.requestedNames.clear();
        if (d == 1) {
            timersAfterFirstDay = h.loop.liveTimerCount();
            observersAfterFirstDay = observerCount();
            continue;
        }
        if (d == 7) {
            // By then the fakes' buffers have reached the longest episode's size.
            heapAfterFirstWeek = heapInUse();
        }
        ASSERT_EQ(h.loop.liveTimerCount(), timersAfterFirstDay) << "day " << d;
        ASSERT_EQ(h.loop.postedCount(), 0u) << "day " << d;
        ASSERT_EQ(observerCount(), observersAfterFirstDay) << "day " << d;
        ASSERT_EQ(h.input.monitorsFor(EventMask::keyDown), 1) << "day " << d;
    }
    std::size_t heapAtEnd = heapInUse();  // before printf allocates its buffer
    std::printf(
        "30 days of the app: %d workouts done, %zu notifications, %zu live timers, heap %zu bytes after a "
        "week, %zu at the end\n",
        workoutsDone, postedNotifications, timersAfterFirstDay, heapAfterFirstWeek, heapAtEnd);
    // Between episodes only the detector's poll and idle check run: no snooze, no countdown.
    EXPECT_EQ(timersAfterFirstDay, 2u);
    EXPECT_EQ(timersLeftRunning, 0);
    EXPECT_LT(heapAtEnd, heapAfterFirstWeek + 4096);
    EXPECT_EQ(seenStates, (std::set<std::string>{"idle", "inAIApp", "waitingForGeneration", "workout"}));
    EXPECT_EQ(flagsSet.size(), 4u);
    EXPECT_EQ(flagsCleared.size(), 4u);
    EXPECT_GT(workoutsDone, 500);
    EXPECT_GT(postedNotifications, static_cast<std::size_t>(workoutsDone));
}
