// The detector told by the agents' sessions, in virtual time: a working session counts as Claude active
// whatever the CPU shows, and a session turning to the user ends the wait.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/agents/AgentSessions.h"
#include "RepBreak/detection/AgentProcessSetting.h"
#include "platform/testing/FakeSettings.h"
#include "tests/support/DetectorHarness.h"

using Lines = std::vector<std::string>;
using namespace DetectorText;

namespace {

const std::string working = "🔍 [VibeDetector] Agent session working - counts as Claude active";
const std::string noneWorking = "🔍 [VibeDetector] No agent session working";

// Terminal in front and Claude's processes idle (the service answers 0 %): only the agents' events can
// make it an AI tool.
struct AgentInTerminal : ::testing::Test {
    AgentInTerminal() {
        h.workspace.frontmost = "Terminal";
        h.load = 0.0;
        sessions->onChanged = [this](bool anyWorking, const std::optional<AgentCall>& call) {
            h.detector->agentSessionsChanged(anyWorking,
                                             call ? std::optional<std::string>(call->text()) : std::nullopt);
        };
        notices = h.detector->agentNotice.subscribe(
            [this](const std::string& notice) { h.console.mark("notice \"" + notice + "\""); });
        h.detector->startMonitoring(0.5);
        h.loop.advance(Seconds(1.0));
        h.console.clear();
    }
    void send(const std::string& event, const std::string& session = "a1", const std::string& kind = "") {
        sessions->handle({"claude", event, kind, session, "/home/ann/src/api"});
    }
    void until(double at) {
        h.loop.advance(Seconds(at - secondsBetween(VirtualMainLoop::defaultStart(), h.loop.now())));
    }

    DetectorHarness h;
    std::shared_ptr<AgentSessions> sessions = AgentSessions::create({h.loop, h.console});
    Subscription notices;
};

}  // namespace

TEST_F(AgentInTerminal, APromptWithoutAnyCPULoadLeadsToAWaitAndAWorkout) {
    send("UserPromptSubmit");
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{"🤖 [Agents] claude in api: working", working,
                     transition("📱", "ENTERED", "Terminal (agent working)", "14:05:10")}));
    until(4.0);
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{waitingBox("Terminal"), "onWaitingStarted(Terminal)"}));
    send("PreToolUse");  // tool steps change nothing of the wait
    until(34.0);
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{workoutBox(30), "onWorkoutTriggered"}));
    EXPECT_FALSE(h.detector->isClaudeCLIRunning());
}

TEST_F(AgentInTerminal, StopEndsTheWaitAsClaudeGoingQuietAndSaysSo) {
    send("UserPromptSubmit");
    until(10.0);
    h.console.clear();
    send("Stop");
    EXPECT_EQ(
        h.takeWithoutSamples(),
        (Lines{"🤖 [Agents] claude in api: done", noneWorking,
               "💤 [VibeDetector] Waiting state ended after 6s", "onWaitingStopped", "onAppExited",
               transition("📱", "EXITED", "Terminal", "14:05:19"),
               "📣 [VibeDetector] Claude Code in api is done", "notice \"Claude Code in api is done\""}));
    EXPECT_EQ(h.detector->currentState.get(), VibeState::idle());
    // The user is back at the keyboard: the notice goes.
    h.input.sendKey();
    h.loop.runPosted();
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{"notice \"\""}));
}

TEST_F(AgentInTerminal, ACallWhileTheUserTypesIsNoNotice) {
    send("UserPromptSubmit");
    until(2.0);
    send("Notification", "a1", "permission_prompt");
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{"🤖 [Agents] claude in api: working", working,
                     transition("📱", "ENTERED", "Terminal (agent working)", "14:05:10"),
                     "🤖 [Agents] claude in api: needs your approval", noneWorking, "onAppExited",
                     transition("📱", "EXITED", "Terminal", "14:05:11")}));
    EXPECT_EQ(h.detector->agentNotice.get(), "");
}

TEST_F(AgentInTerminal, WithAnotherSessionStillWorkingTheWaitEndsAndNoneStartsUntilTheUserIsBack) {
    send("UserPromptSubmit", "a1");
    send("UserPromptSubmit", "b2");
    until(10.0);
    h.console.clear();
    send("Notification", "b2", "permission_prompt");
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{"🤖 [Agents] claude in api: needs your approval",
                     "💤 [VibeDetector] Waiting state ended after 6s", "onWaitingStopped",
                     "📣 [VibeDetector] Claude Code in api needs your approval",
                     "notice \"Claude Code in api needs your approval\""}));
    EXPECT_EQ(h.detector->currentState.get(), VibeState::inAIApp("Terminal"));
    until(60.0);
    EXPECT_EQ(h.takeWithoutSamples(), Lines{});
    // The user answers the agent in the terminal; the other session still works, so the next silence is a
    // wait again.
    h.input.sendKey();
    until(63.5);
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{"notice \"\"", waitingBox("Terminal"), "onWaitingStarted(Terminal)"}));
}

TEST_F(AgentInTerminal, ACallDuringAWorkoutIsANoticeAndTheWorkoutGoesOn) {
    send("UserPromptSubmit");
    until(34.0);
    h.detector->setWorkoutRunning(true);  // the user accepted the prompt
    h.console.clear();
    send("Notification", "a1", "permission_prompt");
    EXPECT_EQ(h.takeWithoutSamples(), (Lines{"🤖 [Agents] claude in api: needs your approval", noneWorking,
                                             "onAppExited", transition("📱", "EXITED", "Terminal", "14:05:43"),
                                             "📣 [VibeDetector] Claude Code in api needs your approval",
                                             "notice \"Claude Code in api needs your approval\""}));
    EXPECT_TRUE(h.detector->isWorkoutRunning());
}

// The CPU path stays as it is beside the events: Claude busy by its CPU keeps the tool active after the
// session's Stop, and the wait the Stop ended does not come back at once.
TEST_F(AgentInTerminal, ABusyCPUKeepsTheToolActiveAfterAStop) {
    h.load = 10.0;
    until(4.0);  // busy by its CPU since about now: the wait starts at 7 s
    send("UserPromptSubmit");
    until(12.0);
    h.console.clear();
    send("Stop");
    EXPECT_EQ(h.takeWithoutSamples(),
              (Lines{"🤖 [Agents] claude in api: done", "💤 [VibeDetector] Waiting state ended after 5s",
                     "onWaitingStopped", "📣 [VibeDetector] Claude Code in api is done",
                     "notice \"Claude Code in api is done\""}));
    EXPECT_TRUE(h.detector->isInAITool.get());
}

// agentProcesses: the patterns the CPU path asks LoadScout to count beside Claude's. A value that is no
// such list counts Claude's alone, with a warning; without the setting the request is Claude's as always.
TEST(AgentProcesses, TheSettingsListGoesWithEachCPURequest) {
    const std::string warning =
        "\u26A0\uFE0F [VibeDetector] The setting agentProcesses is not a list of up to 16 process patterns "
        "(3 "
        "to 64 letters, digits, '.', '_', '-') separated by commas; counting claude and anthropic only";
    struct Case {
        std::optional<std::string> stored;
        std::vector<std::string> patterns;
        Lines lines;
    };
    const Case cases[] = {
        {std::nullopt, {}, {}},
        {"aider, opencode,goose ,", {"aider", "opencode", "goose"}, {}},
        {"", {}, {}},
        {"aider, $(touch /tmp/x)", {}, {warning}},
        {"aider|opencode", {}, {warning}},
        {"ai", {}, {warning}},
        {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q", {}, {warning}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(none)"));
        FakeSettings settings;
        if (c.stored) {
            settings.values[AgentProcessSetting::key] = *c.stored;
        }
        DetectorHarness h;
        h.detector->agentProcesses = AgentProcessSetting::fromSettings(settings, h.console);
        EXPECT_EQ(h.console.take(), c.lines);
        EXPECT_EQ(h.detector->agentProcesses, c.patterns);
        h.workspace.frontmost = "Terminal";
        h.load = 0.0;
        h.detector->startMonitoring(0.5);
        h.loop.advance(Seconds(3.0));
        auto& connection = h.connector.latest();
        EXPECT_EQ(connection.agentPatternsSent.empty(), c.patterns.empty());
        for (const auto& sent : connection.agentPatternsSent) {
            EXPECT_EQ(sent, c.patterns);
        }
        EXPECT_GE(connection.requestsSent, 2);
    }
}
