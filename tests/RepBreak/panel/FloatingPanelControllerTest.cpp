/*
 * Calls FloatingPanelController's operations and checks the log lines, the window calls and the
 * four published flags that result. The recording factory and window write into the same console
 * as the controller, so one list shows the order of both. A table of rows covers one operation
 * from a given state; separate tests cover fades that overlap or end late, windows that cannot
 * fade, placement, and a controller without a panel. A fade ends when the test calls finishFade or
 * runs a stored completion, which lets it look at the time between.
 */
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "RepBreak/panel/FloatingPanelController.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/RecordingPanelWindow.h"

namespace {

using Lines = std::vector<std::string>;

const std::string activatedAuto = "\u26A1\uFE0F [Rep-Break] Trainer panel activated (automatically)";
const std::string activatedManual = "\u26A1\uFE0F [Rep-Break] Trainer panel activated (manually)";
const std::string deactivated = "\U0001F4A4 [Rep-Break] Trainer panel deactivated";
const std::string pinned = "\U0001F4CC [Rep-Break] Panel pinned (manually opened) - not auto-hiding";
const std::string inWorkout = "\U0001F3CB\uFE0F [Rep-Break] In workout mode - not auto-hiding";
const std::string dismissed = "\U0001F6AB [Rep-Break] Panel dismissed - will re-appear on next waiting event";
const std::string entered = "\U0001F3CB\uFE0F [Rep-Break] Entered workout mode - panel locked";
const std::string exited = "\u2705 [Rep-Break] Exited workout mode";

const std::string fadeIn = "window.fadeAlpha(1.0, 0.3, easeOut)";
const std::string fadeOut = "window.fadeAlpha(0.0, 0.3, easeIn)";

// A plain copy of the controller's four flags, so that they compare in one EXPECT_EQ and print
// together when it fails.
struct Flags {
    bool isVisible;
    bool wasManuallyOpened;
    bool isDismissedForSession;
    bool isInWorkoutMode;
    bool operator==(const Flags&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Flags& f) {
    return out << "{visible " << f.isVisible << ", manual " << f.wasManuallyOpened << ", dismissed "
               << f.isDismissedForSession << ", workout " << f.isInWorkoutMode << "}";
}

// The controller is built from console, factory and screens, so it is declared after them and
// destroyed before them.
struct Fixture {
    explicit Fixture(bool fades = true) : factory(console, fades) {}

    void setup() {
        controller.setupPanel(nullptr, 300, 400);
        console.clear();
    }
    Flags flags() const {
        return {controller.isVisible, controller.wasManuallyOpened, controller.isDismissedForSession,
                controller.isInWorkoutMode};
    }
    // Valid only once a panel has been created: until then factory.last is null.
    RecordingPanelWindow& window() { return *factory.last; }

    RecordingConsole console;
    RecordingPanelWindowFactory factory;
    FakeScreens screens;
    FloatingPanelController controller{{console, factory, screens}};
};

using Step = std::function<void(FloatingPanelController&)>;

// The flags and onScreen describe the moment right after the operation. In ShownAutoHide visible
// is already false while the window is still on screen, because the fade-out has begun but not
// ended. In PinnedBeforeWorkout both reasons to stay apply, and the expected line shows that the
// pin takes precedence.
struct Row {
    const char* name;
    std::vector<Step> given;  // brings the controller into the starting state; its output is ignored
    Step operation;
    Lines expected;  // log lines and window calls, in order
    Flags after;
    bool onScreen;
};

const Step showAuto = [](FloatingPanelController& c) { c.showAutomatically(); };
const Step showManual = [](FloatingPanelController& c) { c.showManually(); };
const Step hideManual = [](FloatingPanelController& c) { c.hideManually(); };
const Step autoHide = [](FloatingPanelController& c) { c.autoHide(true); };
const Step dismiss = [](FloatingPanelController& c) { c.dismissForSession(true); };
const Step enter = [](FloatingPanelController& c) { c.enterWorkoutMode(); };
const Step exitWorkout = [](FloatingPanelController& c) { c.exitWorkoutMode(); };
// Entering comes first, so the workout line precedes the window calls in the expected output.
const Step workoutTriggered = [](FloatingPanelController& c) {
    c.enterWorkoutMode();
    c.showAutomatically();
};

// States: Hidden; Shown automatically (given showAuto); Pinned (showManual); Workout (enter + showAuto).
const std::vector<Row> rows = {
    {"HiddenWaitingStarted",
     {},
     showAuto,
     {"window.setAlpha(0.0)", "window.orderFront", fadeIn, activatedAuto},
     {true, false, false, false},
     true},
    {"ShownWaitingStarted", {showAuto}, showAuto, {}, {true, false, false, false}, true},
    {"PinnedWaitingStarted", {showManual}, showAuto, {}, {true, true, false, false}, true},
    {"WorkoutWaitingStarted", {workoutTriggered}, showAuto, {}, {true, false, false, true}, true},
    {"DismissedWaitingStartedShowsAgain",
     {showAuto, dismiss},
     showAuto,
     {"window.setAlpha(0.0)", "window.orderFront", fadeIn, activatedAuto},
     {true, false, false, false},
     true},
    {"HiddenWorkoutTriggered",
     {},
     workoutTriggered,
     {entered, "window.setAlpha(0.0)", "window.orderFront", fadeIn, activatedAuto},
     {true, false, false, true},
     true},
    {"ShownWorkoutTriggered", {showAuto}, workoutTriggered, {entered}, {true, false, false, true}, true},
    {"PinnedWorkoutTriggered", {showManual}, workoutTriggered, {entered}, {true, true, false, true}, true},
    {"HiddenEnterWorkout", {}, enter, {entered}, {false, false, false, true}, false},
    {"WorkoutExit", {workoutTriggered}, exitWorkout, {exited}, {true, false, false, false}, true},
    {"HiddenExitKeepsHidden", {enter}, exitWorkout, {exited}, {false, false, false, false}, false},
    {"ShownAutoHide", {showAuto}, autoHide, {fadeOut, deactivated}, {false, false, false, false}, true},
    {"HiddenAutoHide", {}, autoHide, {}, {false, false, false, false}, false},
    {"PinnedAutoHide", {showManual}, autoHide, {pinned}, {true, true, false, false}, true},
    {"WorkoutAutoHide", {workoutTriggered}, autoHide, {inWorkout}, {true, false, false, true}, true},
    {"PinnedBeforeWorkout", {showManual, enter}, autoHide, {pinned}, {true, true, false, true}, true},
    {"HiddenShowManually",
     {},
     showManual,
     {"window.setAlpha(0.0)", "window.orderFront", fadeIn, activatedManual},
     {true, true, false, false},
     true},
    {"ShownShowManuallyPins", {showAuto}, showManual, {}, {true, true, false, false}, true},
    {"DismissedShowManually",
     {dismiss},
     showManual,
     {"window.setAlpha(0.0)", "window.orderFront", fadeIn, activatedManual},
     {true, true, false, false},
     true},
    {"PinnedWorkoutHideManually",
     {showManual, enter},
     hideManual,
     {fadeOut, deactivated},
     {false, false, false, false},
     true},
    {"HiddenHideManually", {enter}, hideManual, {}, {false, false, false, false}, false},
    {"WorkoutDismiss",
     {workoutTriggered},
     dismiss,
     {fadeOut, deactivated, dismissed},
     {false, false, true, false},
     true},
    {"PinnedDismiss",
     {showManual},
     dismiss,
     {fadeOut, deactivated, dismissed},
     {false, false, true, false},
     true},
    {"HiddenDismiss", {}, dismiss, {dismissed}, {false, false, true, false}, false},
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class ControllerTable : public ::testing::TestWithParam<Row> {};

TEST_P(ControllerTable, OperationFromState) {
    const Row& row = GetParam();
    Fixture f;
    f.setup();
    // Ending the fade after each step puts the window at rest, so that the operation under test
    // starts from a settled state. The call also comes after steps that began no fade.
    for (auto& step : row.given) {
        step(f.controller);
        f.window().finishFade();
    }
    f.console.clear();

    row.operation(f.controller);

    EXPECT_EQ(f.console.take(), row.expected);
    EXPECT_EQ(f.flags(), row.after);
    // A fade-out still runs: the window is on screen until it ends.
    EXPECT_EQ(f.window().isOnScreen, row.onScreen);
    f.window().finishFade();
    // Once settled, the window and the flag must agree again for every row, whichever way the
    // operation went.
    EXPECT_EQ(f.window().isOnScreen, f.controller.isVisible.get());
}

INSTANTIATE_TEST_SUITE_P(Controller, ControllerTable, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& rowInfo) {
                             // Becomes part of the test's name, so a row's name must be unique and
                             // made of letters, digits or underscores.
                             return std::string(rowInfo.param.name);
                         });

TEST(FloatingPanelController, FadeOutOrdersOutOnlyWhenItEnds) {
    Fixture f;
    f.setup();
    f.controller.showAutomatically();
    f.window().finishFade();
    EXPECT_EQ(f.window().alpha, 1.0);
    f.console.clear();

    // The flag turns false at once, but the window leaves the screen only with the completion of
    // the fade; the single orderOut line below shows that step.
    f.controller.autoHide(true);
    EXPECT_TRUE(f.window().isOnScreen);
    EXPECT_FALSE(f.controller.isVisible.get());
    f.console.clear();
    f.window().finishFade();
    EXPECT_EQ(f.console.take(), Lines{"window.orderOut"});
    EXPECT_FALSE(f.window().isOnScreen);
    EXPECT_EQ(f.window().alpha, 0.0);
}

TEST(FloatingPanelController, ShowDuringFadeOutStaysOnScreen) {
    Fixture f;
    f.setup();
    f.controller.showAutomatically();
    f.window().finishFade();
    f.controller.autoHide(true);
    // The fade-out's completion is kept aside as if the toolkit delivered it late.
    f.console.clear();

    // The hide has already set isVisible to false, so this counts as a fresh show: alpha returns
    // to 0.0 and a new fade-in starts. Ending that fade must not order the window out on behalf of
    // the replaced one.
    f.controller.showManually();
    EXPECT_EQ(f.console.take(),
              (Lines{"window.setAlpha(0.0)", "window.orderFront", fadeIn, activatedManual}));
    f.window().finishFade();
    EXPECT_TRUE(f.window().isOnScreen);
    EXPECT_TRUE(f.controller.isVisible.get());
    EXPECT_EQ(f.window().alpha, 1.0);
}

TEST(FloatingPanelController, StaleFadeOutCompletionIsIgnored) {
    // A window whose fade completions outlive a replacing fade (the toolkit may deliver them late).
    struct LateWindow final : PanelWindow {
        void setFrameOrigin(int, int) override {}
        void setAlpha(double) override {}
        void orderFront() override { onScreen = true; }
        void orderOut() override { onScreen = false; }
        bool canFade() const override { return true; }
        void fadeAlpha(double, Seconds, Easing, std::function<void()> completion) override {
            // Kept instead of run, and earlier ones are not discarded when a new fade starts; the
            // test decides when they arrive.
            completions.push_back(std::move(completion));
        }
        bool onScreen = false;
        std::vector<std::function<void()>> completions;
    };
    struct LateFactory final : PanelWindowFactory {
        std::unique_ptr<PanelWindow> createPanel(std::unique_ptr<PanelContent>, int, int) override {
            auto w = std::make_unique<LateWindow>();
            window = w.get();
            return w;
        }
        LateWindow* window = nullptr;
    };
    RecordingConsole console;
    LateFactory factory;
    FakeScreens screens;
    FloatingPanelController controller{{console, factory, screens}};
    controller.setupPanel(nullptr, 300, 400);
    // Show, hide, show leaves the hide's completion outdated. It runs below while the panel is
    // visible again and must not take the window away.
    controller.showAutomatically();
    controller.autoHide(true);
    controller.showAutomatically();
    for (auto& completion : factory.window->completions) {
        // A fade may come without a completion, and calling an empty std::function throws.
        if (completion) {
            completion();
        }
    }
    EXPECT_TRUE(factory.window->onScreen);
    EXPECT_TRUE(controller.isVisible.get());

    // The latest hide's own completion still takes the window away.
    controller.autoHide(true);
    // The last entry belongs to the hide just started. Without this check, ignoring completions
    // altogether would pass the test and leave hidden panels on screen.
    factory.window->completions.back()();
    EXPECT_FALSE(factory.window->onScreen);
}

TEST(FloatingPanelController, WithoutCompositorShowsAndHidesAtOnce) {
    Fixture f(false);
    f.setup();
    // With no fade available the window does not start at alpha 0.0: it is ordered front and set
    // to 1.0 directly, and the hide orders it out within the call.
    f.controller.showAutomatically();
    f.controller.autoHide(true);
    f.controller.showManually();
    EXPECT_EQ(f.console.take(),
              (Lines{"window.orderFront", "window.setAlpha(1.0)", activatedAuto, "window.orderOut",
                     deactivated, "window.orderFront", "window.setAlpha(1.0)", activatedManual}));
    EXPECT_FALSE(f.window().hasPendingFade());
}

TEST(FloatingPanelController, NonAnimatedShowAndHide) {
    Fixture f;
    f.setup();
    // With both arguments false the show is logged as automatic and skips the fade, though this
    // window can do one. The hide then leaves alpha at 1.0, whereas a finished fade-out leaves
    // 0.0.
    f.controller.show(false, false);
    f.controller.hide(false);
    EXPECT_EQ(f.console.take(), (Lines{"window.orderFront", "window.setAlpha(1.0)", activatedAuto,
                                       "window.orderOut", deactivated}));
    EXPECT_EQ(f.window().alpha, 1.0);
}

TEST(FloatingPanelController, PlacedOnceInTheBottomRightCorner) {
    Fixture f;
    f.screens.frame = Screens::Rect{100, 30, 1820, 1020};
    f.controller.setupPanel(nullptr, 300, 400);
    // The right edge 100 + 1820 = 1920, less the width 300 and a margin of 20, gives 1600;
    // downwards 30 + 1020 - 400 - 20 = 630. Taking the lines here leaves only later calls for the
    // loop below.
    EXPECT_EQ(f.console.take(), (Lines{"factory.createPanel(300, 400)", "window.setFrameOrigin(1600, 630)"}));
    f.controller.showManually();
    f.controller.hideManually();
    f.controller.showAutomatically();
    for (auto& entry : f.console.take()) {
        EXPECT_EQ(entry.find("setFrameOrigin"), std::string::npos) << entry;
    }
}

TEST(FloatingPanelController, NoScreenKeepsTheOrigin) {
    Fixture f;
    f.screens.frame.reset();
    f.controller.setupPanel(nullptr, 300, 400);
    EXPECT_EQ(f.window().x, 0);
    EXPECT_EQ(f.window().y, 0);
}

TEST(FloatingPanelController, WithoutPanelOnlyFlagsChange) {
    Fixture f;
    // Without setupPanel the flags still decide: the manual show sets its flag but not isVisible,
    // so autoHide reports the pin. The dismissal then clears the manual and workout flags, and no
    // window is created along the way.
    f.controller.showManually();
    f.controller.enterWorkoutMode();
    f.controller.autoHide(true);
    f.controller.dismissForSession(true);
    EXPECT_EQ(f.console.take(), (Lines{entered, pinned, dismissed}));
    EXPECT_EQ(f.flags(), (Flags{false, false, true, false}));
    EXPECT_EQ(f.factory.last, nullptr);
}

TEST(FloatingPanelController, EveryFlagWriteIsPublished) {
    Fixture f;
    f.setup();
    int writes = 0;
    auto a = f.controller.isVisible.subscribe([&](bool) { ++writes; });
    auto b = f.controller.wasManuallyOpened.subscribe([&](bool) { ++writes; });
    auto c = f.controller.isDismissedForSession.subscribe([&](bool) { ++writes; });
    auto d = f.controller.isInWorkoutMode.subscribe([&](bool) { ++writes; });
    f.controller.dismissForSession(true);  // three flag writes; the hide does nothing
    // Dismissed becomes true, while manual and workout are written false over false. The count of
    // 3 shows that subscribers hear of unchanged values too, and that subscribing alone reports
    // nothing.
    EXPECT_EQ(writes, 3);
}

}  // namespace
