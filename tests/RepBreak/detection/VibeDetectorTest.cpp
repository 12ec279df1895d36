#include <clocale>
#include <gtest/gtest.h>

#include "RepBreak/detection/VibeDetector.h"
#include "tests/support/DetectorHarness.h"

using Lines = std::vector<std::string>;
using namespace DetectorText;

namespace {

const std::string typingStopsWait = "\u2328\uFE0F [VibeDetector] User typing detected - stopping wait timer";
const std::string typingCancelsWorkout =
    "\u2328\uFE0F [VibeDetector] User typing detected - canceling workout prompt";
const std::string missingMonitor =
    "\u26A0\uFE0F [VibeDetector] Global monitor returned nil. Accessibility permissions likely missing.";

// A busy Claude (the service answers 10 %) with Terminal in front from the start: the verdict turns true
// at the third sample, 3.0 s after start, which enters Terminal.
struct BusyTerminal : ::testing::Test {
    BusyTerminal() {
        h.workspace.frontmost = "Terminal";
        // Set before the start, which requests the first sample at once; the next two follow at
        // 1.5 s and 3.0 s.
        h.load = 10.0;
        h.detector->startMonitoring(0.5);
        h.loop.advance(Seconds(3.0));
        h.console.clear();
    }
    //! Advance to the virtual instant `at` seconds after monitoring started.
    void until(double at) { h.loop.advance(Seconds(at - elapsed())); }
    // The virtual clock also moves through suspended time, so after a suspend the instants given
    // to until() include it.
    double elapsed() const { return secondsBetween(VirtualMainLoop::defaultStart(), h.loop.now()); }
    // State changes go into the same console as log lines and callbacks, so one list shows their
    // relative order. Subscribing does not replay the current state; later writes are marked even
    // when the value is equal to the one before.
    void markStates() {
        stateMarks = h.detector->currentState.subscribe(
            [this](const VibeState& state) { h.console.mark("state " + state.describe()); });
    }

    DetectorHarness h;
    Subscription stateMarks;
};

}  // namespace

// Construction already installs the monitors but no timers. Stopping logs its line even though
// monitoring never started, and it leaves the scroll monitor in place.
TEST(VibeDetectorLifecycle, StopRightAfterConstructionRemovesOnlyTheKeyMonitor) {
    DetectorHarness h;
    EXPECT_EQ(h.input.monitorsFor(EventMask::keyDown), 1);
    EXPECT_EQ(h.input.monitorsFor(EventMask::keyUp), 1);
    EXPECT_EQ(h.input.monitorsFor(EventMask::scrollWheel), 1);
    h.detector->stopMonitoring();
    EXPECT_EQ(h.console.entries(), Lines{stopped});
    EXPECT_EQ(h.input.monitorsFor(EventMask::keyDown), 0);
    EXPECT_EQ(h.input.monitorsFor(EventMask::scrollWheel), 1);
    EXPECT_EQ(h.loop.liveTimerCount(), 0u);
}

TEST(VibeDetectorLifecycle, StartingTwiceLeavesOneOfEachAndLogsAStopBeforeEachStart) {
    DetectorHarness h;
    h.detector->startMonitoring(0.5);
    h.detector->startMonitoring(0.5);
    EXPECT_EQ(h.console.entries(), concat({{stopped}, startBlock(), {stopped}, startBlock()}));
    EXPECT_EQ(h.loop.liveTimerCount(), 2u);
    EXPECT_TRUE(h.detector->hasPollingTimer());
    EXPECT_TRUE(h.detector->hasIdleCheckTimer());
    EXPECT_EQ(h.input.monitorsFor(EventMask::keyDown), 1);
    EXPECT_EQ(h.input.monitorsFor(EventMask::scrollWheel), 1);
    // Nothing is in front, so the polls change nothing and request nothing.
    h.loop.advance(Seconds(10));
    // Two rounds of one stop line and a six-line start block make 14, so ten seconds of polling
    // have added nothing.
    EXPECT_EQ(h.console.entries().size(), 14u);
    EXPECT_EQ(h.detector->currentApp.get(), std::nullopt);
    EXPECT_TRUE(h.connector.requestedNames.empty());
}

TEST(VibeDetectorLifecycle, StartBlockPrintsPointsUnderACommaLocale) {
    // Copied into a string, because a later setlocale call may overwrite the text behind the
    // returned pointer.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "de_DE.UTF-8 is missing from LOCPATH; the build makes it in locale/";
    DetectorHarness h;
    h.detector->startMonitoring(0.5);
    // Restored before the expected block is built, so the comma locale can affect just the
    // detector's own output, where 0.5 might turn into 0,5.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(h.console.entries(), concat({{stopped}, startBlock()}));
}

TEST(VibeDetectorLifecycle, WithoutKeyPermissionItWarnsAndRunsOn) {
    DetectorHarness h;
    h.input.grantsKeyMonitors = false;
    h.detector.reset();
    h.console.clear();
    h.detector = VibeDetector::create({h.loop, h.console, h.workspace, h.input, h.processMonitor});
    h.detector->startMonitoring(0.5);
    // The first warning comes from construction. The start then stops, tries to install the key
    // monitor again and warns a second time before its block.
    EXPECT_EQ(h.console.entries(), concat({{missingMonitor, stopped, missingMonitor}, startBlock()}));
    EXPECT_FALSE(h.detector->hasKeyMonitor());
    EXPECT_EQ(h.input.monitorsFor(EventMask::scrollWheel), 2);  // the first detector's stays for the process
    EXPECT_EQ(h.loop.liveTimerCount(), 2u);
}

TEST(VibeDetectorLifecycle, NothingOutlivesTheDetector) {
    DetectorHarness h;
    h.workspace.frontmost = "Terminal";
    h.detector->startMonitoring(0.5);  // a CPU request is now pending at the fake service
    h.load.reset();
    h.input.sendKey();  // a key reaction is posted
    // Destroyed with a key reaction still posted and a CPU reply outstanding; neither may have an
    // effect once the detector is gone.
    h.detector.reset();
    EXPECT_EQ(h.loop.liveTimerCount(), 0u);
    h.console.clear();
    h.input.sendKey();
    // The scroll monitor outlives its detector, so its callback does run here and has to cope with
    // the missing object.
    h.input.sendScroll();
    h.connector.latest().reply(50.0);
    h.loop.advance(Seconds(60));
    EXPECT_TRUE(h.console.entries().empty());
}

TEST(VibeDetectorPoll, NoFrontmostApplicationChangesNothing) {
    DetectorHarness h;
    h.detector->checkFrontmostApp();
    EXPECT_EQ(h.detector->currentApp.get(), std::nullopt);
    EXPECT_TRUE(h.connector.requestedNames.empty());
    EXPECT_TRUE(h.console.entries().empty());
}

TEST(VibeDetectorPoll, AToolInFrontWhileClaudeIsQuietIsNotAnAITool) {
    DetectorHarness h;
    h.workspace.frontmost = "Terminal";
    h.load = 0.0;
    int appWrites = 0;
    auto counting = h.detector->currentApp.subscribe([&](const auto&) { ++appWrites; });
    h.detector->startMonitoring(0.5);
    h.loop.advance(Seconds(10));
    EXPECT_EQ(h.detector->currentApp.get(), std::optional<std::string>("Terminal"));
    // Being a known tool is not enough: with the load at 0 % the app is recorded in currentApp but
    // never entered.
    EXPECT_FALSE(h.detector->isInAITool);
    EXPECT_EQ(h.detector->currentState.get(), VibeState::idle());
    EXPECT_EQ(h.takeWithoutSamples(), concat({{stopped}, startBlock()}));
    // One poll at the start and twenty more in ten seconds.
    EXPECT_EQ(appWrites, 21);  // every poll writes, also when nothing changed
}

TEST_F(BusyTerminal, TheRoadOfOneEvent) {
    markStates();
    // Entered 3.0 s after start (before the fixture cleared the log); the first wait starts 3.0 s later.
    EXPECT_EQ(h.detector->currentState.get(), VibeState::inAIApp("Terminal"));
    until(5.5);
    EXPECT_EQ(h.takeWithoutSamples(), Lines{});
    until(6.0);
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{"state waitingForGeneration(Terminal, 0.0)",
                                             waitingBox("Terminal"), "onWaitingStarted(Terminal)"}));
    until(12.5);
    EXPECT_DOUBLE_EQ(h.detector->waitingDuration, 6.5);
    EXPECT_EQ(h.detector->currentState.get(), VibeState::waitingForGeneration("Terminal", 6.5));
    EXPECT_EQ(VibeDetector::statusText(h.detector->currentState), "Waiting in Terminal... 6s");
    h.console.clear();
    until(35.5);
    EXPECT_FALSE(h.detector->currentState.get().is<VibeState::Workout>());
    h.console.clear();
    until(36.0);  // 30.0 s of waiting, 33.0 s after entering
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{"state waitingForGeneration(Terminal, 30.0)", "state workout",
                                             workoutBox(30), "onWorkoutTriggered"}));
    EXPECT_FALSE(h.detector->isWaitingForGeneration);
    EXPECT_EQ(h.detector->waitingDuration.get(), 0.0);
    EXPECT_TRUE(h.detector->isAwaitingUser);
    until(36.5 + 600);  // still silent in a busy tool: no new wait until the user is back
    EXPECT_EQ(h.takeWithoutSamples(), Lines{});
    EXPECT_EQ(h.detector->currentState.get(), VibeState::workout());
}

// From the prompt until the user is back (a key, another application in front) no new wait starts, so
// there is no second trigger; Claude going quiet and busy again in the same terminal is no return.
TEST_F(BusyTerminal, OneAbsenceGetsOnePrompt) {
    until(35.5);
    h.console.clear();
    until(36.0);
    ASSERT_TRUE(h.detector->isAwaitingUser);
    h.load = 1.0;
    until(40.0);
    h.load = 10.0;
    until(60.0);
    EXPECT_EQ(
        h.takeWithoutSamples(),
        (Lines{workoutBox(30), "onWorkoutTriggered", "📉 [VibeDetector] Claude CPU dropped below threshold",
               "🔍 [VibeDetector] Claude IDLE or stopped", "onAppExited",
               transition("📱", "EXITED", "Terminal", "14:05:46"), "📈 [VibeDetector] Claude CPU spike started",
               "🔍 [VibeDetector] Claude ACTIVELY WORKING (CPU: 10.0%)",
               transition("📱", "ENTERED", "Terminal (Claude active)", "14:05:52")}));
    EXPECT_TRUE(h.detector->isAwaitingUser);
    h.input.sendKey();
    h.loop.runPosted();
    EXPECT_FALSE(h.detector->isAwaitingUser);
    until(62.5);
    EXPECT_EQ(h.takeWithoutSamples(), Lines{});
    until(63.0);  // 3.0 s after the key: the next absence may begin
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{waitingBox("Terminal"), "onWaitingStarted(Terminal)"}));

    // Another application in front is a return too; the same one polled again is not.
    until(96.0);
    ASSERT_TRUE(h.detector->isAwaitingUser);
    h.workspace.frontmost = "Firefox";
    until(96.5);
    EXPECT_FALSE(h.detector->isAwaitingUser);
    h.workspace.frontmost = "Terminal";
    until(100.5);
    EXPECT_TRUE(h.detector->isWaitingForGeneration);
}

// A wait that reaches the trigger while the trainer runs a workout (WORKOUT pressed during it) is one
// line: no prompt, no callback, and no new wait until the user is back.
TEST_F(BusyTerminal, ATriggerDuringAWorkoutIsOneLine) {
    until(10.0);
    h.detector->setWorkoutRunning(true);
    h.console.clear();
    until(36.0);
    EXPECT_EQ(h.takeWithoutSamples(),
              Lines{"\U0001F3CB\uFE0F [VibeDetector] Waited 30s - a workout is running, no prompt"});
    EXPECT_FALSE(h.detector->isWaitingForGeneration);
    EXPECT_TRUE(h.detector->isAwaitingUser);
    until(120.0);
    h.detector->setWorkoutRunning(false);
    until(200.0);
    EXPECT_EQ(h.takeWithoutSamples(), Lines{});
    h.detector->offerWorkout();  // the notification's Start Workout, with no workout running
    EXPECT_EQ(h.detector->currentState.get(), VibeState::workout());
    h.detector->setWorkoutRunning(true);
    h.input.sendKey();
    h.loop.runPosted();
    h.detector->offerWorkout();  // while one runs: nothing
    EXPECT_EQ(h.detector->currentState.get(), VibeState::inAIApp("Terminal"));
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{typingCancelsWorkout, "onWaitingStopped"}));
}

TEST_F(BusyTerminal, AKeyTenSecondsIntoAWaitStopsItAndTheNextWaitComesThreeSecondsLater) {
    until(16.0);
    EXPECT_DOUBLE_EQ(h.detector->waitingDuration, 10.0);
    h.console.clear();
    markStates();
    // A key release counts as typing too. The reaction is posted, and runPosted lets it happen
    // without moving the clock.
    h.input.sendKey(EventMask::keyUp);
    h.loop.runPosted();
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{typingStopsWait, "onWaitingStopped", "state inAIApp(Terminal)"}));
    EXPECT_FALSE(h.detector->isWaitingForGeneration);
    EXPECT_EQ(h.detector->waitingDuration.get(), 0.0);
    until(18.5);
    EXPECT_EQ(h.takeWithoutSamples(), Lines{});
    // Silence now counts from the key at 16.0, so the next wait starts at 19.0.
    until(19.0);
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{"state waitingForGeneration(Terminal, 0.0)",
                                             waitingBox("Terminal"), "onWaitingStarted(Terminal)"}));
}

TEST_F(BusyTerminal, KeysOutsideAWaitOnlyPostponeIt) {
    until(5.0);
    // Counted from entry at 3.0, the silence would be complete at 6.0; this key at 5.0 moves the
    // start of the wait to 8.0.
    h.input.sendKey();
    h.loop.runPosted();
    until(7.5);
    EXPECT_FALSE(h.detector->isWaitingForGeneration);
    until(8.0);
    EXPECT_TRUE(h.detector->isWaitingForGeneration);
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{waitingBox("Terminal"), "onWaitingStarted(Terminal)"}));
}

TEST_F(BusyTerminal, AKeyCancelsTheWorkoutPrompt) {
    until(36.0);
    ASSERT_TRUE(h.detector->currentState.get().is<VibeState::Workout>());
    h.console.clear();
    markStates();
    h.input.sendKey();
    h.loop.runPosted();
    // The state changes before the callback here, the reverse of the order for a key during a
    // wait.
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{typingCancelsWorkout, "state inAIApp(Terminal)", "onWaitingStopped"}));
}

TEST_F(BusyTerminal, AScrollDuringAWaitHoldsTheDurationThenItJumpsOn) {
    until(10.0);
    EXPECT_DOUBLE_EQ(h.detector->waitingDuration, 4.0);
    h.console.clear();
    h.input.sendScroll();
    h.loop.runPosted();
    // The scroll keeps the wait alive but restarts the three silent seconds, and the duration
    // stands still until they have passed. At 13.0 it is measured from the start of the wait at
    // 6.0 again, so it goes from 4.0 straight to 7.0.
    until(12.5);
    EXPECT_TRUE(h.detector->isWaitingForGeneration);
    EXPECT_DOUBLE_EQ(h.detector->waitingDuration, 4.0);
    until(13.0);
    EXPECT_DOUBLE_EQ(h.detector->waitingDuration, 7.0);
    EXPECT_EQ(h.takeWithoutSamples(), Lines{});
}

// Moving between two tools is not an exit, so neither the end-of-wait line nor onWaitingStopped
// appears. Listeners learn of it from the state alone, which is written twice.
TEST_F(BusyTerminal, SwitchingToolsDuringAWaitClearsItSilently) {
    until(10.0);
    h.console.clear();
    markStates();
    h.workspace.frontmost = "iTerm2";
    until(10.5);
    // The reset already sees the new name in front.
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{"state inAIApp(iTerm2)", "state inAIApp(iTerm2)"}));
    EXPECT_FALSE(h.detector->isWaitingForGeneration);
    // The switch counts as activity: the next wait starts 3.0 s after it.
    until(13.0);
    EXPECT_FALSE(h.detector->isWaitingForGeneration);
    until(13.5);
    EXPECT_EQ(h.detector->currentState.get(), VibeState::waitingForGeneration("iTerm2", 0));
}

TEST_F(BusyTerminal, LeavingDuringAWaitOf12Point7Seconds) {
    until(18.5);
    // 18.7 minus 6.0 gives 12.7. The comparison below needs a tolerance because 0.2 has no exact
    // binary form, unlike the half seconds used elsewhere.
    h.loop.advance(Seconds(0.2));
    h.detector->checkIdleState();  // an idle check off the timer's beat, 12.7 s into the wait
    h.loop.runPosted();
    ASSERT_NEAR(h.detector->waitingDuration, 12.7, 1e-6);
    h.console.clear();
    markStates();
    h.workspace.frontmost = "Firefox";
    // Called directly so that the clock stays at 18.7 s. The log cuts 12.7 to 12s, and the exit
    // line names Firefox, the app now in front, not the tool that was left.
    h.detector->checkFrontmostApp();
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{"💤 [VibeDetector] Waiting state ended after 12s", "onWaitingStopped", "state idle",
                     "onAppExited", transition("📱", "EXITED", "Firefox", "14:05:27")}));
    EXPECT_FALSE(h.detector->isInAITool);
    EXPECT_FALSE(h.detector->isWaitingForGeneration);
}

TEST_F(BusyTerminal, LeavingDuringTheWorkoutEndsNoWait) {
    until(36.0);
    h.console.clear();
    markStates();
    h.workspace.frontmost = "Firefox";
    until(36.5);
    // The workout had already ended the wait, so the end-of-wait line and onWaitingStopped are
    // absent and just the exit is reported.
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{"state idle", "onAppExited", transition("📱", "EXITED", "Firefox", "14:05:45")}));
}

TEST_F(BusyTerminal, ResetWaitsOutTheGracePeriodBeforeTheNextWait) {
    until(10.0);
    h.console.clear();
    markStates();
    // A reset is not activity: the silence has lasted since 3.0, so the grace period alone holds
    // the next wait back. That wait starts at 11.5, where a key at 10.0 would have delayed it to
    // 13.0.
    h.detector->resetWaitingState();
    EXPECT_EQ(h.takeWithoutSamples(), Lines{"state inAIApp(Terminal)"});
    EXPECT_FALSE(h.detector->isWaitingForGeneration);
    until(11.0);
    EXPECT_FALSE(h.detector->isWaitingForGeneration);
    until(11.5);
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{"state waitingForGeneration(Terminal, 0.0)",
                                             waitingBox("Terminal"), "onWaitingStarted(Terminal)"}));
}

TEST_F(BusyTerminal, ClaudeGoingQuietLeavesTheTool) {
    // One low sample turns the verdict off, while turning it on took three. The app in front has
    // not changed, so currentApp keeps its name although the state goes idle.
    h.load = 1.0;
    until(4.5);  // the next sample, 1.5 s after the last
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{"📉 [VibeDetector] Claude CPU dropped below threshold",
                                             "🔍 [VibeDetector] Claude IDLE or stopped", "onAppExited",
                                             transition("📱", "EXITED", "Terminal", "14:05:13")}));
    EXPECT_EQ(h.detector->currentState.get(), VibeState::idle());
    EXPECT_EQ(h.detector->currentApp.get(), std::optional<std::string>("Terminal"));
}

TEST(VibeDetectorPoll, EnteringLogsTheToolsSymbol) {
    struct Case {
        const char* app;
        const char* symbol;
    };
    // "claude" is entered because matching ignores case, but the symbol goes by the exact
    // spelling, so it gets the same general one as Cursor.
    for (Case c : {Case{"Claude", "🤖"}, Case{"ChatGPT", "💬"}, Case{"Cursor", "📱"}, Case{"claude", "📱"}}) {
        DetectorHarness h;
        h.workspace.frontmost = c.app;
        h.load = 50.0;
        h.detector->startMonitoring(0.5);
        h.loop.advance(Seconds(3.0));
        Lines lines = h.takeWithoutSamples();
        ASSERT_FALSE(lines.empty());
        // The virtual clock starts at 14:05:09, so entry after 3.0 s is stamped 14:05:12.
        EXPECT_EQ(lines.back(),
                  transition(c.symbol, "ENTERED", std::string(c.app) + " (Claude active)", "14:05:12"))
            << c.app;
    }
}

TEST(VibeDetectorLifecycle, DestructionStopsWhatStillRunsAndReportsOnlyThen) {
    DetectorHarness h;
    h.detector->startMonitoring(0.5);
    h.console.clear();
    h.detector.reset();
    EXPECT_EQ(h.console.take(), Lines{stopped});
    EXPECT_EQ(h.loop.liveTimerCount(), 0u);
    EXPECT_EQ(h.input.monitorsFor(EventMask::keyDown), 0);

    // After an explicit stop there is nothing left to end, so destruction must not log a second
    // stop.
    DetectorHarness stoppedFirst;
    stoppedFirst.detector->startMonitoring(0.5);
    stoppedFirst.detector->stopMonitoring();
    stoppedFirst.console.clear();
    stoppedFirst.detector.reset();
    EXPECT_EQ(stoppedFirst.console.entries(), Lines{});
}

TEST_F(BusyTerminal, AnHourOfSuspendDuringAWaitIsNoWait) {
    until(16.0);  // ten seconds into the wait
    h.console.clear();
    // The suspended hour moves the clock but not the wait: at 3616.5 s the duration is 10.5, not
    // 3610.5, and the workout comes at 3636.0 s.
    h.loop.suspend(Seconds(3600));
    h.loop.advance(Seconds(0.5));
    EXPECT_DOUBLE_EQ(h.detector->waitingDuration, 10.5);
    EXPECT_EQ(h.takeWithoutSamples(), Lines{});
    until(3600 + 35.5);
    EXPECT_EQ(h.takeWithoutSamples(), Lines{});
    until(3600 + 36.0);  // thirty seconds awake
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{workoutBox(30), "onWorkoutTriggered"}));
}

TEST_F(BusyTerminal, NoApplicationInFrontLeavesTheToolAndSamplingPauses) {
    until(10.0);  // four seconds into a wait
    h.console.clear();
    markStates();
    h.workspace.nothingInFront = true;
    until(11.0);
    // Less than a second is a focus change passing by: the wait goes on.
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{"state waitingForGeneration(Terminal, 4.5)",
                                             "state waitingForGeneration(Terminal, 5.0)"}));
    until(11.5);
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{"💤 [VibeDetector] Waiting state ended after 5s", "onWaitingStopped", "state idle",
                     "onAppExited", transition("📱", "EXITED", "Terminal", "14:05:20")}));
    EXPECT_EQ(h.detector->currentApp.get(), std::nullopt);
    EXPECT_FALSE(h.detector->isInAITool);
    until(70.0);
    EXPECT_EQ(h.console.take(), Lines{});  // no sample: nobody is in front to sample for
    h.workspace.nothingInFront = false;
    until(70.5);
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{"state inAIApp(Terminal)",
                     transition("📱", "ENTERED", "Terminal (Claude active)", "14:06:19")}));
}

// Window managers clear the active window for a few milliseconds on each focus change: nothing in front
// on one poll, between two polls that see the terminal, changes nothing, however often it happens; nor
// on two polls in a row (gaps that keep step with the polls), as long as it lasts less than a second.
namespace {

void expectGapsChangeNothing(BusyTerminal& t, Seconds gap) {
    t.until(7.0);
    t.markStates();
    t.h.console.clear();
    for (int gaps = 0; gaps < 40; ++gaps) {
        t.h.workspace.nothingInFront = true;
        t.h.loop.advance(gap);
        t.h.workspace.nothingInFront = false;
        t.h.loop.advance(Seconds(0.5));
    }
    // The one wait went on to its trigger, 30 s after it began at 6.0 s.
    EXPECT_EQ(t.h.detector->currentState.get(), VibeState::workout());
    int triggers = 0;
    for (const auto& line : t.h.takeWithoutSamples()) {
        EXPECT_EQ(line.find("EXITED"), std::string::npos);
        EXPECT_NE(line, "state idle");
        EXPECT_NE(line, "onWaitingStarted(Terminal)");
        triggers += line == "onWorkoutTriggered" ? 1 : 0;
    }
    EXPECT_EQ(triggers, 1);
}

}  // namespace

TEST_F(BusyTerminal, NothingInFrontOnOnePollAloneChangesNothing) {
    expectGapsChangeNothing(*this, Seconds(0.5));
}

TEST_F(BusyTerminal, NothingInFrontOnTwoPollsWithinASecondChangesNothing) {
    expectGapsChangeNothing(*this, Seconds(1.0));
}
