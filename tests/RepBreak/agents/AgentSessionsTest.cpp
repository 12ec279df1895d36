// The agents' sessions in virtual time, fed the events their hooks send.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/agents/AgentSessions.h"
#include "RepBreak/history/WorkoutHistory.h"
#include "platform/testing/RecordingConsole.h"
#include "platform/testing/VirtualMainLoop.h"
#include "tests/support/ScriptedHistoryStore.h"

namespace {

using Lines = std::vector<std::string>;
using State = AgentSession::State;

// The callback writes its marks to the same console that takes the log lines, so one list shows
// both in their true order. A mark reads "working" or "quiet" for whether a session still works,
// followed by the call's text if the change carries one. Time stands still between events unless a
// test advances the loop.
struct Sessions : ::testing::Test {
    Sessions() {
        sessions->onChanged = [this](bool anyWorking, const std::optional<AgentCall>& call) {
            console.mark(std::string(anyWorking ? "working" : "quiet") +
                         (call ? " call: " + call->text() : ""));
        };
    }
    // The kind comes after the session here, so tests can leave it out, while AgentEvent takes the
    // kind before the session. All the fields are given as strings, so a swapped pair would still
    // compile.
    void send(const std::string& agent, const std::string& event, const std::string& session,
              const std::string& kind = "", const std::string& folder = "/home/ann/src/api") {
        sessions->handle({agent, event, kind, session, folder});
    }

    // The loop and the console must be declared before the sessions, whose initializer uses both;
    // members are built in the order of declaration and destroyed in reverse.
    VirtualMainLoop loop;
    RecordingConsole console;
    std::shared_ptr<AgentSessions> sessions = AgentSessions::create({loop, console});
};

}  // namespace

TEST(AgentEventMeaning, EachAgentsDocumentedEventsAndNothingElse) {
    using M = AgentSessions::Meaning;
    struct Case {
        AgentEvent event;
        M meaning;
    };
    // Names count per agent and to the letter: "Stop" means done for claude but nothing for
    // gemini, and "Claude" with a capital is an unknown agent. For a claude Notification an empty
    // kind and an unlisted kind differ: the first asks for approval, the second means nothing.
    const Case cases[] = {
        {{"claude", "UserPromptSubmit", "", "s", "/"}, M::working},
        {{"claude", "PreToolUse", "", "s", "/"}, M::working},
        {{"claude", "PostToolUse", "", "s", "/"}, M::working},
        {{"claude", "Stop", "", "s", "/"}, M::done},
        {{"claude", "Notification", "permission_prompt", "s", "/"}, M::needsApproval},
        {{"claude", "Notification", "idle_prompt", "s", "/"}, M::done},
        {{"claude", "Notification", "", "s", "/"}, M::needsApproval},  // versions before the kind
        {{"claude", "Notification", "auth_success", "s", "/"}, M::none},
        {{"claude", "SessionEnd", "", "s", "/"}, M::ended},
        {{"claude", "SessionStart", "", "s", "/"}, M::none},
        {{"claude", "SubagentStop", "", "s", "/"}, M::none},  // the main agent goes on
        {{"gemini", "BeforeAgent", "", "s", "/"}, M::working},
        {{"gemini", "BeforeTool", "", "s", "/"}, M::working},
        {{"gemini", "AfterTool", "", "s", "/"}, M::working},
        {{"gemini", "AfterAgent", "", "s", "/"}, M::done},
        {{"gemini", "Notification", "ToolPermission", "s", "/"}, M::needsApproval},
        {{"gemini", "SessionEnd", "", "s", "/"}, M::ended},
        {{"gemini", "PreCompress", "", "s", "/"}, M::none},
        {{"codex", "UserPromptSubmit", "", "s", "/"}, M::working},
        {{"codex", "agent-turn-complete", "", "s", "/"}, M::done},
        {{"codex", "approval-requested-someday", "", "s", "/"}, M::none},
        {{"gemini", "Stop", "", "s", "/"}, M::none},  // another agent's name
        {{"aider", "UserPromptSubmit", "", "s", "/"}, M::none},
        {{"Claude", "Stop", "", "s", "/"}, M::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgentSessions::meaning(c.event), c.meaning)
            << c.event.agent << " " << c.event.event << " " << c.event.kind;
    }
}

TEST(AgentEventMeaning, FolderNamesAreTheirLastPartOnOneShortLine) {
    EXPECT_EQ(AgentSessions::folderName("/home/ann/src/repbreak"), "repbreak");
    EXPECT_EQ(AgentSessions::folderName("/home/ann/src/repbreak//"), "repbreak");
    EXPECT_EQ(AgentSessions::folderName("/"), "/");
    EXPECT_EQ(AgentSessions::folderName(""), "?");
    EXPECT_EQ(AgentSessions::folderName("relative"), "relative");
    // The newline, the tab and the escape character turn into one question mark each, so a folder
    // name can't break a log line or colour the terminal. The printable rest of the escape
    // sequence stays, and so does the two-byte "Ü".
    EXPECT_EQ(AgentSessions::folderName("/p/Über\nZeilen\tmit\x1b[31m"), "Über?Zeilen?mit?[31m");
    // Cut between characters: 47 bytes of "é" (2 each) hold 23 of them.
    std::string longName;
    for (int i = 0; i < 40; ++i) {
        longName += "é";
    }
    // The expected name is 24 characters of two bytes, 48 bytes in all, out of the 40 given; the
    // ellipsis comes on top and marks the cut.
    std::string cut;
    for (int i = 0; i < 24; ++i) {
        cut += "é";
    }
    EXPECT_EQ(AgentSessions::folderName("/x/" + longName), cut + "…");
}

TEST_F(Sessions, ATurnWorksUntilItsStopAndToolStepsChangeNothing) {
    send("claude", "UserPromptSubmit", "a1");
    send("claude", "PreToolUse", "a1");
    send("claude", "PostToolUse", "a1");
    loop.advance(Seconds(12));
    send("claude", "Stop", "a1");
    send("claude", "Notification", "a1", "idle_prompt");  // sixty seconds later: the same turn's end
    // A log line appears on a change of state, a mark on each of these five events. The two tool
    // steps therefore add a bare "working", and the idle prompt after the Stop adds "quiet"
    // without a second call.
    EXPECT_EQ(console.take(), (Lines{"🤖 [Agents] claude in api: working", "working", "working", "working",
                                     "🤖 [Agents] claude in api: done",
                                     "quiet call: Claude Code in api is done", "quiet"}));
    ASSERT_EQ(sessions->sessions().size(), 1u);
    EXPECT_EQ(sessions->sessions()[0].state, State::done);
    // The state dates from the Stop at 12 s, not from the prompt at 0 s.
    EXPECT_EQ(sessions->sessions()[0].since, VirtualMainLoop::defaultStart() + std::chrono::seconds(12));
    EXPECT_EQ(sessions->workingCount.get(), 0);
}

TEST_F(Sessions, SeveralSessionsCountSeparately) {
    std::vector<int> counts;
    Subscription counted = sessions->workingCount.subscribe([&](int n) { counts.push_back(n); });
    send("claude", "UserPromptSubmit", "a1", "", "/src/api");
    send("claude", "UserPromptSubmit", "b2", "", "/src/web");
    send("gemini", "BeforeAgent", "a1", "", "/src/api");  // the same id of another agent is another session
    send("claude", "Notification", "b2", "permission_prompt", "/src/web");
    send("claude", "PermissionRequest", "b2", "", "/src/web");  // the same question again: no second call
    send("claude", "PostToolUse", "b2", "", "/src/web");        // approved
    send("gemini", "AfterAgent", "a1", "", "/src/api");
    send("claude", "SessionEnd", "a1", "", "/src/api");
    // The prompts count up to 3, b2's question takes one off and its approval puts it back, then
    // gemini's end and a1's end leave 1. The repeated question changes no count and so adds no
    // entry; nor does subscribing, as the list starts at 1 and not at 0.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 2, 3, 2, 1}));
    EXPECT_EQ(
        console.take(),
        (Lines{"🤖 [Agents] claude in api: working", "working", "🤖 [Agents] claude in web: working",
               "working", "🤖 [Agents] gemini in api: working", "working",
               "🤖 [Agents] claude in web: needs your approval",
               "working call: Claude Code in web needs your approval", "working",
               "🤖 [Agents] claude in web: working", "working", "🤖 [Agents] gemini in api: done",
               "working call: Gemini CLI in api is done", "🤖 [Agents] claude in api: session ended",
               "working call: Claude Code in api is done"}));
    // The ended session is removed at once, while gemini's finished one stays listed. The claude
    // session left is b2, working again since its approval.
    ASSERT_EQ(sessions->sessions().size(), 2u);
    EXPECT_EQ(sessions->sessions()[0].agent, "claude");
    EXPECT_EQ(sessions->sessions()[0].state, State::working);
    EXPECT_EQ(sessions->sessions()[1].agent, "gemini");
}

TEST_F(Sessions, ASilentSessionStopsCountingAfterFiveMinutesAndIsForgottenAfterAnHour) {
    send("codex", "UserPromptSubmit", "t-1");
    loop.advance(Seconds(200));
    send("codex", "PostToolUse", "t-1");  // still going: the silence counts from here
    // This reaches 499 s, one second short of the limit: the last event came at 200 s, so the
    // session falls silent at 500 s.
    loop.advance(Seconds(299));
    EXPECT_EQ(sessions->workingCount.get(), 1);
    loop.advance(Seconds(1));
    EXPECT_EQ(sessions->workingCount.get(), 0);
    EXPECT_EQ(console.take(),
              (Lines{"🤖 [Agents] codex in api: working", "working", "working",
                     "🤖 [Agents] codex in api: no event for 300s - no longer counted", "quiet"}));
    ASSERT_EQ(sessions->sessions().size(), 1u);
    EXPECT_EQ(sessions->sessions()[0].state, State::silent);
    // 300 s of silence and these 3300 s make 3600 s since the last event. With the last session
    // forgotten no timer may stay behind.
    loop.advance(Seconds(3300));
    EXPECT_TRUE(sessions->sessions().empty());
    EXPECT_EQ(loop.liveTimerCount(), 0u);
    // A turn that comes back to life counts again.
    send("codex", "agent-turn-complete", "t-1");
    // Forgetting the session left neither a line nor a mark. The end of a turn for an id no longer
    // known still logs and calls, unlike a SessionEnd for an unknown id.
    EXPECT_EQ(console.take(),
              (Lines{"🤖 [Agents] codex in api: done", "quiet call: Codex in api is done"}));
}

TEST_F(Sessions, TheNumberOfSessionsIsBounded) {
    for (int i = 0; i < 100; ++i) {
        send("claude", "UserPromptSubmit", "s" + std::to_string(i));
        // The 100 s this loop takes stay below the 300 s of silence, so the count of 64 comes from
        // the limit alone. The oldest sessions give way: of s0 to s99 the last 64 are left,
        // beginning with s36.
        loop.advance(Seconds(1));
    }
    EXPECT_EQ(sessions->sessions().size(), AgentSessions::sessionLimit);
    EXPECT_EQ(sessions->workingCount.get(), 64);
    EXPECT_EQ(sessions->sessions().front().id, "s36");
}

TEST_F(Sessions, EventsOfUnknownAgentsOrEndsOfUnknownSessionsAreNoSession) {
    send("aider", "UserPromptSubmit", "x");
    send("claude", "SessionEnd", "never-seen");
    send("claude", "SessionStart", "new");
    // Events that concern no session don't even reach the callback, or a "quiet" mark would stand
    // here.
    EXPECT_TRUE(console.take().empty());
    EXPECT_TRUE(sessions->sessions().empty());
}

// Each workout is put down to the agent the user waited on: the one whose session worked last, for ten
// minutes; after that, or with none, to no agent (the CPU told).
TEST_F(Sessions, WorkoutsArePutDownToTheAgentThatWorkedLast) {
    ScriptedHistoryStore store{loop};
    auto history = WorkoutHistory::create({loop, console, store});
    history->open();
    // The history gets a function, not a name, so the agent is looked up anew as workouts
    // complete; the four records below depend on that.
    history->attributeTo([this] { return sessions->lastWorkingAgent(); });
    Exercise neckRolls;
    neckRolls.name = "Neck Rolls";
    neckRolls.duration = 20;
    history->exerciseCompleted(neckRolls);
    send("claude", "UserPromptSubmit", "a1");
    send("gemini", "BeforeAgent", "g1");
    send("claude", "PostToolUse", "a1");
    // Gemini's event is the latest, but the end of a turn is not work: claude's tool step before
    // it keeps claude the last working agent.
    send("gemini", "AfterAgent", "g1");
    loop.advance(Seconds(90));
    history->exerciseCompleted(neckRolls);
    send("claude", "Stop", "a1");
    // This is 599 s after claude's last working event at 0 s, just inside the ten minutes; the
    // next workout, at 601 s, falls outside. The Stop at 90 s doesn't restart the time, or claude
    // would still be named until 690 s.
    loop.advance(Seconds(509));
    history->exerciseCompleted(neckRolls);
    loop.advance(Seconds(2));
    history->exerciseCompleted(neckRolls);
    // No advance follows the last completion, so whatever it posted to the loop runs here, before
    // the records are read.
    loop.runPosted();
    ASSERT_EQ(store.records.size(), 4u);
    EXPECT_EQ(store.records[0].agent, std::nullopt);
    EXPECT_EQ(store.records[1].agent, "claude");
    EXPECT_EQ(store.records[2].agent, "claude");
    EXPECT_EQ(store.records[3].agent, std::nullopt);
}
