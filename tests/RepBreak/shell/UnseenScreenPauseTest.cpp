// What goes on while nobody sees the screen: the detector and the quiet watch pause, in virtual time.
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/shell/QuietMonitor.h"
#include "RepBreak/shell/UnseenScreenPause.h"
#include "platform/testing/FakeActiveWindow.h"
#include "platform/testing/FakeScreenPresence.h"
#include "tests/support/DetectorHarness.h"
#include "tests/support/ShellHarness.h"

namespace {

using Lines = std::vector<std::string>;
using namespace DetectorText;

const std::string paused = "\U0001F648 [Rep-Break] Screen unseen - detection paused";
const std::string resumed = "\U0001F440 [Rep-Break] Screen seen again - detection resumed";

// Do Not Disturb off, each read counted.
class CountingDoNotDisturb final : public DoNotDisturb {
  public:
    std::optional<std::string> activeSource() override {
        ++reads;
        return std::nullopt;
    }
    int reads = 0;
};

// A busy Claude (10 %) with Terminal in front from the start, the quiet watch running, the pause watching
// the screen from the start.
struct UnseenScreen : ::testing::Test {
    UnseenScreen() {
        h.workspace.frontmost = "Terminal";
        h.load = 10.0;
        h.detector->startMonitoring(0.5);
        quiet->start();
        pause.emplace(UnseenScreenPause::Ports{h.console, presence}, h.detector, quiet);
        h.console.clear();
    }
    void until(double at) {
        h.loop.advance(Seconds(at - secondsBetween(VirtualMainLoop::defaultStart(), h.loop.now())));
    }
    int requests() { return h.connector.latest().requestsSent; }

    DetectorHarness h;
    FakeScreenPresence presence;
    CountingDoNotDisturb doNotDisturb;
    FakeActiveWindow activeWindow;
    std::shared_ptr<QuietMonitor> quiet =
        std::make_shared<QuietMonitor>(QuietMonitor::Ports{h.loop, h.console, doNotDisturb, activeWindow});
    std::optional<UnseenScreenPause> pause;
};

}  // namespace

// The prompt waits for a user who is away and the screen saver starts: nothing more is asked, read or
// printed, and nothing wakes up, until the screen is seen again; then the poll runs at once.
TEST_F(UnseenScreen, ThePromptUnderTheScreenSaverAsksNothingUntilTheScreenIsSeen) {
    until(36.0);
    ASSERT_EQ(h.detector->currentState.get(), VibeState::workout());
    h.console.clear();
    presence.seen = false;
    EXPECT_EQ(h.console.take(), Lines{paused});
    EXPECT_EQ(h.loop.liveTimerCount(), 0u);
    int sent = requests();
    int lookups = h.workspace.lookups;
    int reads = doNotDisturb.reads;
    until(636.0);
    EXPECT_EQ(h.console.take(), Lines{});
    EXPECT_EQ(requests(), sent);
    EXPECT_EQ(h.workspace.lookups, lookups);
    EXPECT_EQ(doNotDisturb.reads, reads);

    presence.seen = false;  // told again: nothing new
    EXPECT_EQ(h.console.take(), Lines{});
    presence.seen = true;
    h.loop.runPosted();
    EXPECT_EQ(h.console.take(),
              (Lines{resumed,
                     "🔍 [CPU]  10.0% | threshold: 5.0% | sustained: 636.0s/2.0s | app: Terminal | "
                     "supported: true | active: true"}));
    EXPECT_EQ(requests(), sent + 1);
    EXPECT_EQ(doNotDisturb.reads, reads + 1);
    EXPECT_EQ(h.detector->currentState.get(), VibeState::workout());
    EXPECT_TRUE(h.detector->isAwaitingUser);
    until(637.5);
    EXPECT_EQ(requests(), sent + 2) << "the sampling is back at its pace";
}

// A wait that runs when the screen goes unseen goes on counting: at the first idle check after the return
// it has lasted long enough, and the prompt comes with the whole wait.
TEST_F(UnseenScreen, AWaitUnderwayWhenTheScreenGoesUnseenTriggersAtTheReturn) {
    until(10.0);
    ASSERT_TRUE(h.detector->isWaitingForGeneration);
    presence.seen = false;
    until(100.0);
    h.console.clear();
    presence.seen = true;
    h.loop.runPosted();
    EXPECT_EQ(h.takeWithoutSamples(), Lines{resumed});
    until(100.5);
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{workoutBox(94), "onWorkoutTriggered"}));
}

// A load seen just before the screen went unseen is not taken for a load that lasted all the while: the
// spike counts from the first sample after the return.
TEST_F(UnseenScreen, ASpikeBeforeThePauseIsWatchedAfreshAfterIt) {
    until(1.5);
    EXPECT_EQ(h.takeWithoutSamples(), Lines{"📈 [VibeDetector] Claude CPU spike started"});
    presence.seen = false;
    until(60.0);
    presence.seen = true;
    h.loop.runPosted();
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{paused, resumed, "📈 [VibeDetector] Claude CPU spike started"}));
    EXPECT_FALSE(h.detector->isClaudeCLIRunning());
    until(62.5);  // samples at 60.0 and 61.5
    EXPECT_EQ(h.takeWithoutSamples(), Lines{});
    until(63.0);  // 3.0 s of load since the return
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{"🔍 [VibeDetector] Claude ACTIVELY WORKING (CPU: 10.0%)",
                     transition("📱", "ENTERED", "Terminal (Claude active)", "14:06:12")}));
}

// A quiet watch asked for while the screen is unseen begins with the return; one stopped meanwhile does not.
TEST_F(UnseenScreen, TheQuietWatchFollowsTheScreenAndItsOwnStartsAndStops) {
    presence.seen = false;
    quiet->stop();
    quiet->start();
    until(30.0);
    int reads = doNotDisturb.reads;
    presence.seen = true;
    EXPECT_EQ(doNotDisturb.reads, reads + 1);
    presence.seen = false;
    quiet->stop();
    presence.seen = true;
    until(60.0);
    EXPECT_EQ(doNotDisturb.reads, reads + 1);
}

// The application follows the screen from its launch to its end.
TEST(UnseenScreenApplication, PausesFromLaunchToTermination) {
    ShellHarness h;
    FakeScreenPresence presence;
    presence.seen = false;
    h.presence = &presence;
    h.makeDelegate()->applicationDidFinishLaunching();
    const auto& launched = h.console.entries();
    EXPECT_EQ(std::count(launched.begin(), launched.end(), paused), 1);
    EXPECT_TRUE(h.delegate->vibeDetector()->isPaused());
    h.console.clear();
    presence.seen = true;
    EXPECT_EQ(h.console.take().front(), resumed);
    EXPECT_FALSE(h.delegate->vibeDetector()->isPaused());
    h.delegate->applicationWillTerminate();
    h.console.clear();
    presence.seen = false;
    EXPECT_EQ(h.console.take(), Lines{});
}
