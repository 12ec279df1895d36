// The delegate fed agents' events, on fakes in virtual time, with no CPU answer at all: the count in the
// tray, a call while the user waits on the panel and in a notification, and the panel going once the
// user is back.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "interface/AgentEvent.h"
#include "tests/support/ShellHarness.h"

namespace {

using Lines = std::vector<std::string>;

Lines settled(ShellHarness& h) {
    while (h.loop.postedCount() > 0) {
        h.loop.runPosted();
    }
    Lines out;
    for (auto& entry : h.console.take()) {
        if (entry.rfind("window.", 0) != 0 && entry.rfind("🔍 [CPU]", 0) != 0) {
            out.push_back(entry);
        }
    }
    return out;
}

}  // namespace

TEST(AgentWiring, TheCountShowsAndACallWhileTheUserWaitsStaysOnThePanelUntilTheyAreBack) {
    ShellHarness h;
    h.workspace.frontmost = "Terminal";
    h.launch();
    EXPECT_EQ(h.statusItem().toolTip, "Rep-Break");
    h.delegate->agentEvent({"claude", "UserPromptSubmit", "", "a1", "/home/ann/src/api"});
    h.delegate->agentEvent({"gemini", "BeforeAgent", "", "g1", "/home/ann/src/web"});
    settled(h);
    EXPECT_EQ(h.statusItem().toolTip, "2 agents working");
    h.loop.advance(Seconds(4));
    settled(h);
    EXPECT_EQ(h.statusLine(), "Waiting: Terminal... · 2 agents working");
    ASSERT_TRUE(h.panel().isVisible.get());

    h.delegate->agentEvent({"claude", "Stop", "", "a1", "/home/ann/src/api"});
    EXPECT_EQ(settled(h),
              (Lines{"🤖 [Agents] claude in api: done", "💤 [VibeDetector] Waiting state ended after 1s",
                     "📣 [VibeDetector] Claude Code in api is done", "notification",
                     "📣 [Rep-Break] Agent notice on show - not auto-hiding"}));
    EXPECT_TRUE(h.panel().isVisible.get());
    ASSERT_FALSE(h.notifications.requests.empty());
    EXPECT_EQ(h.notifications.requests.back().content.subtitle, "Claude Code in api is done");
    EXPECT_EQ(h.statusItem().toolTip, "1 agent working");
    EXPECT_EQ(h.statusLine(), "In: Terminal · 1 agent working");
    // Gemini goes on working, but no new wait comes while the call is unanswered.
    h.loop.advance(Seconds(20));
    EXPECT_EQ(settled(h), Lines{});

    h.input.sendKey();
    EXPECT_EQ(settled(h), (Lines{"💤 [Rep-Break] Trainer panel deactivated"}));
    EXPECT_FALSE(h.panel().isVisible.get());

    // A click on the agent's notification later shows the trainer.
    h.notifications.onAction(h.notifications.requests.back().identifier, "default");
    EXPECT_EQ(settled(h), (Lines{"🔔 [Rep-Break] Notification action: default",
                                 "⚡️ [Rep-Break] Trainer panel activated (manually)"}));
    EXPECT_TRUE(h.panel().isVisible.get());
}
