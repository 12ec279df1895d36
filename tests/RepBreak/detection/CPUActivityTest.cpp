/*
 * Checks how VibeDetector turns CPU samples into a verdict, and when it asks the service for them.
 * The CPUVerdict tests hand samples straight to handleCPUUsage; the CPURequests tests go through
 * polls or activity checks and a connection whose replies and failures they control. The harness
 * supplies the clock, the front app and a recorded console, so times such as exactly 1.0 s or 2.0
 * s can be hit without waiting. Console lines are compared as whole lists, which makes an extra,
 * missing or misplaced line fail.
 */
#include <clocale>
#include <gtest/gtest.h>
#include <limits>

#include "RepBreak/detection/VibeDetector.h"
#include "tests/support/DetectorHarness.h"

using Lines = std::vector<std::string>;
using namespace DetectorText;

namespace {

const std::string spike = "📈 [VibeDetector] Claude CPU spike started";
const std::string dropped = "📉 [VibeDetector] Claude CPU dropped below threshold";
const std::string idleLine = "🔍 [VibeDetector] Claude IDLE or stopped";
const std::string noConnection = "\u26A0\uFE0F [XPC] No connection available";

// The caller pads cpu itself to the five characters the detector prints, as in "  7.3" or " 10.0";
// a longer number such as 1234.6 stays as it is.
std::string sample(const std::string& cpu, const std::string& sustained, const std::string& app,
                   bool supported, bool active) {
    return "🔍 [CPU] " + cpu + "% | threshold: 5.0% | sustained: " + sustained + "s/2.0s | app: " + app +
           " | supported: " + (supported ? "true" : "false") + " | active: " + (active ? "true" : "false");
}

std::string working(const std::string& cpu) {
    return "🔍 [VibeDetector] Claude ACTIVELY WORKING (CPU: " + cpu + "%)";
}

}  // namespace

// The load has lasted 0.0, 1.2 and 2.4 s at the three samples, and only the last reaches 2.0 s.
// Its line still says active: false because it is printed before the verdict changes; the poll
// that the change sets off then prints ENTERED.
TEST(CPUVerdict, SustainedLoadTurnsItOnAtTheThirdSampleAndReRunsThePoll) {
    DetectorHarness h;
    h.workspace.frontmost = "Terminal";
    h.detector->handleCPUUsage(7.3);
    h.loop.advance(Seconds(1.2));
    h.detector->handleCPUUsage(8.0);
    EXPECT_FALSE(h.detector->isClaudeCLIRunning());
    h.loop.advance(Seconds(1.2));
    h.detector->handleCPUUsage(9.1);
    EXPECT_TRUE(h.detector->isClaudeCLIRunning());
    EXPECT_EQ(h.console.take(), (Lines{sample("  7.3", "0.0", "Terminal", true, false), spike,
                                       sample("  8.0", "1.2", "Terminal", true, false),
                                       sample("  9.1", "2.4", "Terminal", true, false), working("9.1"),
                                       transition("📱", "ENTERED", "Terminal (Claude active)", "14:05:11")}));
    EXPECT_DOUBLE_EQ(h.detector->lastCPUValue(), 9.1);
}

// The 2.0 sample still reports the 1.2 s reached so far, then clears it, so the 6.0 sample starts
// again at 0.0 and not at 2.4. The idle line belongs to the end of a working verdict, which was
// never reached here.
TEST(CPUVerdict, ASampleBelowTheThresholdEndsASpikeWithoutAnIdleLine) {
    DetectorHarness h;
    h.workspace.frontmost = "Xcode";
    h.detector->handleCPUUsage(7.3);
    h.loop.advance(Seconds(1.2));
    h.detector->handleCPUUsage(2.0);
    h.loop.advance(Seconds(1.2));
    h.detector->handleCPUUsage(6.0);
    EXPECT_EQ(h.console.take(), (Lines{sample("  7.3", "0.0", "Xcode", false, false), spike,
                                       sample("  2.0", "1.2", "Xcode", false, false), dropped,
                                       sample("  6.0", "0.0", "Xcode", false, false), spike}));
}

// Both limits include their own value: 5.0 % counts as load, and 2.0 s as sustained.
TEST(CPUVerdict, TheThresholdAndTheHeldTimeCountWhenReachedExactly) {
    DetectorHarness h;
    h.detector->handleCPUUsage(5.0);
    h.loop.advance(Seconds(2.0));
    h.detector->handleCPUUsage(5.0);
    EXPECT_TRUE(h.detector->isClaudeCLIRunning());
    // Nothing in front: the re-run poll stops at once.
    EXPECT_EQ(h.console.take(), (Lines{sample("  5.0", "0.0", "Unknown", false, false), spike,
                                       sample("  5.0", "2.0", "Unknown", false, false), working("5.0")}));
}

// NaN compares false with every number, so it has to end the spike like a sample below the
// threshold.
TEST(CPUVerdict, SamplesThatAreNotNumbersOrHugeKeepTheirFormat) {
    DetectorHarness h;
    h.detector->handleCPUUsage(1234.56);
    h.detector->handleCPUUsage(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(h.console.take(), (Lines{sample("1234.6", "0.0", "Unknown", false, false), spike,
                                       sample("  nan", "0.0", "Unknown", false, false), dropped}));
    EXPECT_FALSE(h.detector->isClaudeCLIRunning());
}

TEST(CPUVerdict, TheSampleLinePrintsPointsUnderACommaLocale) {
    // Copied into a string, because a later setlocale call may overwrite the text the pointer
    // refers to.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "de_DE.UTF-8 is missing from LOCPATH; the build makes it in locale/";
    DetectorHarness h;
    h.workspace.frontmost = "Terminal";
    h.detector->handleCPUUsage(7.3);
    // Restored before the comparison, so that later tests run in the former locale whatever its
    // result.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(h.console.take(), (Lines{sample("  7.3", "0.0", "Terminal", true, false), spike}));
}

// The gap must be longer than 1.0 s. With polls at 0, 0.5, 1.0 and 1.5 s, requests go out at 0 and
// 1.5 s, which is why samples elsewhere in these tests come 1.5 s apart.
TEST(CPURequests, TwoPollsHalfASecondApartSendOneAndExactlyOneSecondIsNotEnough) {
    DetectorHarness h;
    h.workspace.frontmost = "Terminal";
    h.detector->checkFrontmostApp();
    // Fetched after the first poll, since the connection is made on first use.
    auto& service = h.connector.latest();
    EXPECT_EQ(service.requestsSent, 1);
    h.loop.advance(Seconds(0.5));
    h.detector->checkFrontmostApp();
    h.loop.advance(Seconds(0.5));
    h.detector->checkFrontmostApp();  // exactly 1.0 s after the request
    EXPECT_EQ(service.requestsSent, 1);
    h.loop.advance(Seconds(0.5));
    h.detector->checkFrontmostApp();
    EXPECT_EQ(service.requestsSent, 2);
}

TEST(CPURequests, AnErrorWhileBusyLeavesTheTool) {
    DetectorHarness h;
    h.workspace.frontmost = "Terminal";
    h.detector->startMonitoring(0.5);
    auto& service = h.connector.latest();
    // Samples at 0, 1.5 and 3.0 s turn the verdict on at the third. The last advance ends at 4.5 s
    // with a fourth request sent and unanswered, and that is the one made to fail.
    for (int i = 0; i < 3; ++i) {
        service.reply(10.0);
        h.loop.advance(Seconds(1.5));
    }
    ASSERT_TRUE(h.detector->isInAITool);
    h.console.clear();
    ASSERT_EQ(service.pendingRequests(), 1u);
    service.fail("org.freedesktop.DBus.Error.NoReply: Did not receive a reply");
    h.loop.runPosted();
    // An error counts as a sample of 0.0, so it ends the load like any low sample: the sample
    // line, still with active: true, then the drop, the idle line and the exit.
    EXPECT_EQ(h.console.take(),
              (Lines{"\u26A0\uFE0F [XPC] Error: org.freedesktop.DBus.Error.NoReply: Did not receive a reply",
                     sample("  0.0", "4.5", "Terminal", true, true), dropped, idleLine, "onAppExited",
                     transition("📱", "EXITED", "Terminal", "14:05:13")}));
    EXPECT_FALSE(h.detector->isInAITool);
}

TEST(CPURequests, WithoutAConnectionEachDueRequestIsAZeroSampleUntilTheReconnect) {
    DetectorHarness h;
    h.workspace.frontmost = "Terminal";
    h.detector->checkFrontmostApp();
    h.loop.advance(Seconds(0.5));
    h.connector.latest().invalidate();  // the pending request fails; the reconnect is due at 1.5 s
    h.loop.runPosted();
    EXPECT_EQ(h.console.take(), (Lines{"\u26A0\uFE0F [XPC] Error: Connection invalidated",
                                       "\u26A0\uFE0F [XPC] Connection invalidated, reconnecting...",
                                       sample("  0.0", "0.0", "Terminal", true, false)}));
    // Now 1.1 s in: a request is due again, but the reconnect at 1.5 s has not happened yet.
    h.loop.advance(Seconds(0.6));
    h.detector->checkFrontmostApp();  // due, 1.1 s after the last request, while there is no connection
    h.loop.runPosted();
    EXPECT_EQ(h.console.take(), (Lines{noConnection, sample("  0.0", "0.0", "Terminal", true, false)}));
    // Now 2.2 s in: the reconnect is done, and the last attempt is 1.1 s back, so this poll may
    // send.
    h.loop.advance(Seconds(1.1));
    ASSERT_EQ(h.connector.connections.size(), 2u);
    h.detector->checkFrontmostApp();
    EXPECT_EQ(h.connector.connections[1]->requestsSent, 1);
    // The new request has no reply yet, so there is no sample to print.
    EXPECT_TRUE(h.console.take().empty());
}

TEST(CPURequests, NoConnectionObjectAtAll) {
    DetectorHarness h;
    h.connector.makesConnections = false;
    h.workspace.frontmost = "Zed";
    h.detector->startMonitoring(0.5);
    h.loop.advance(Seconds(1.5));
    // The first noConnection line comes before the start block but its zero sample after it: the
    // sample is delivered by the loop, not inside the poll that failed. The second pair follows at
    // 1.5 s.
    EXPECT_EQ(h.console.take(), concat({{stopped, noConnection},
                                        startBlock(),
                                        {sample("  0.0", "0.0", "Zed", true, false), noConnection,
                                         sample("  0.0", "0.0", "Zed", true, false)}}));
    EXPECT_EQ(h.connector.requestedNames.size(), 1u);  // the client is made once, on first use
}

TEST(CPURequests, AProxyOfTheWrongInterfaceSendsNothingAndDeliversNothing) {
    DetectorHarness h;
    h.workspace.frontmost = "Zed";
    h.detector->checkClaudeActivity();
    h.connector.latest().conforms = false;
    // Long enough for a request to be due, so the count staying at 1 is down to the proxy and not
    // to the gap between requests.
    h.loop.advance(Seconds(1.5));
    h.detector->checkClaudeActivity();
    h.loop.runPosted();
    EXPECT_EQ(h.connector.latest().requestsSent, 1);
    EXPECT_TRUE(h.console.entries().empty());
}

TEST(CPURequests, RepliesAfterTheDetectorIsGoneDoNothing) {
    DetectorHarness h;
    h.detector->checkClaudeActivity();
    auto& service = h.connector.latest();
    // The connection outlives the detector, so the reply to the pending request arrives with
    // nobody left to handle it. The console is cleared next to drop whatever was printed up to
    // here.
    h.detector.reset();
    h.console.clear();
    service.reply(50.0);
    h.loop.runPosted();
    EXPECT_TRUE(h.console.entries().empty());
}

// Neither the gap between requests nor the sustained time may come from the wall clock: 120 s
// backwards would hold up both until it caught up. Only the printed time follows the step.
TEST(CPURequests, AWallClockStepBackKeepsThemComingAndTheLoadSustained) {
    DetectorHarness h;
    h.workspace.frontmost = "Terminal";
    // The harness answers each request with this load, so the test makes no replies by hand.
    h.load = 10.0;
    h.detector->startMonitoring(0.5);
    h.loop.advance(Seconds(1.0));
    h.console.clear();
    h.loop.stepWallClock(Seconds(-120));
    h.loop.advance(Seconds(3.5));
    // Samples 1.5 s apart; the verdict turns on 3.0 s into the load, entered at 14:03:12 by the clock.
    EXPECT_EQ(h.console.take(), (Lines{sample(" 10.0", "1.5", "Terminal", true, false),
                                       sample(" 10.0", "3.0", "Terminal", true, false), working("10.0"),
                                       transition("📱", "ENTERED", "Terminal (Claude active)", "14:03:12"),
                                       sample(" 10.0", "4.5", "Terminal", true, true)}));
    // Sent at 0, 1.5, 3.0 and 4.5 s, the first of them before the clock was set back.
    EXPECT_EQ(h.connector.latest().requestsSent, 4);
}
