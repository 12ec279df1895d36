// What repbreak-hook takes from each agent's payload: the four fields, only at the top level, and
// nothing from a payload that is not a well-formed object with an event name.
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "RepBreakHook/HookPayload.h"

namespace {

// One row of the table below: a payload, the agent it is said to come from, and the fields to be
// taken from it. An expected value of nullopt means that the payload has to be refused as a whole.
struct Case {
    const char* name;
    const char* agent;
    std::string json;
    std::optional<std::vector<std::string>> expected;  // event, kind, session, folder
};

// Makes an event comparable with a row's expected list, in the order event, kind, session, folder.
// A refused payload stays nullopt and so differs from an event whose fields are empty. The agent
// is not part of the list and is checked apart.
std::optional<std::vector<std::string>> fields(const std::optional<AgentEvent>& event) {
    if (!event) {
        return std::nullopt;
    }
    return std::vector<std::string>{event->event, event->kind, event->session, event->folder};
}

// The callback tells the parser whether the input was cut short; here it gives the same answer
// whenever it is asked. With false, the end of the text counts as the real end of the payload.
std::optional<AgentEvent> fromStream(const char* agent, const std::string& json, bool cut = false) {
    std::istringstream input(json);
    return HookPayload::fromHookInput(agent, input, [cut] { return cut; });
}

using Fields = std::vector<std::string>;

TEST(HookPayloadTest, TakesTheFourFieldsOfEachAgentsHookInput) {
    // Only the top level counts: the tool row has a cwd and a session_id inside tool_input too,
    // and must yield s2 and /w2, not x and /elsewhere. A missing session or folder becomes an
    // empty string, but an event name that is missing, empty, nested or not a string refuses the
    // payload. So does a folder of 5000 characters, which is not shortened.
    const std::vector<Case> cases{
        {"claude prompt", "claude",
         R"({"session_id":"0b6e1c2a","transcript_path":"/home/ana/.claude/projects/p/0b6e1c2a.jsonl",)"
         R"("cwd":"/home/ana/src/shop","permission_mode":"default","hook_event_name":"UserPromptSubmit",)"
         R"("prompt":"make the tests pass"})",
         Fields{"UserPromptSubmit", "", "0b6e1c2a", "/home/ana/src/shop"}},
        {"claude permission", "claude",
         R"({"session_id":"s1","transcript_path":"/t","cwd":"/w","hook_event_name":"Notification",)"
         R"("message":"Claude needs your permission to use Bash","notification_type":"permission_prompt"})",
         Fields{"Notification", "permission_prompt", "s1", "/w"}},
        {"claude tool, fields after the tool input", "claude",
         R"({"tool_name":"Bash","tool_input":{"command":"ls","cwd":"/elsewhere","session_id":"x"},)"
         R"("hook_event_name":"PreToolUse","session_id":"s2","cwd":"/w2"})",
         Fields{"PreToolUse", "", "s2", "/w2"}},
        {"gemini tool", "gemini",
         R"({"session_id":"g-1","transcript_path":"/t","cwd":"/home/ana/Projekte/Grüße ✓","hook_event_name":"BeforeTool",)"
         R"("timestamp":"2026-12-01T10:00:00Z","tool_name":"read_file","tool_input":{"path":"a"}})",
         Fields{"BeforeTool", "", "g-1", "/home/ana/Projekte/Grüße ✓"}},
        {"codex lifecycle hook", "codex",
         R"({"session_id":"c-9","turn_id":"t","transcript_path":null,"cwd":"/c","hook_event_name":"UserPromptSubmit",)"
         R"("model":"gpt","permission_mode":"default","prompt":"hi"})",
         Fields{"UserPromptSubmit", "", "c-9", "/c"}},
        {"no session or folder", "claude", R"({"hook_event_name":"Stop"})", Fields{"Stop", "", "", ""}},
        {"not json", "claude", "Stop", std::nullopt},
        {"an array", "claude", R"([{"hook_event_name":"Stop"}])", std::nullopt},
        {"event not a string", "claude", R"({"hook_event_name":7,"session_id":"s","cwd":"/"})", std::nullopt},
        {"event only nested", "claude", R"({"x":{"hook_event_name":"Stop"},"session_id":"s","cwd":"/"})",
         std::nullopt},
        {"empty event", "claude", R"({"hook_event_name":"","session_id":"s","cwd":"/"})", std::nullopt},
        {"cut off before the end", "gemini", R"({"hook_event_name":"AfterAgent","session_id":"s")",
         std::nullopt},
        {"an oversized folder", "claude",
         R"({"hook_event_name":"Stop","session_id":"s","cwd":")" + std::string(5000, 'a') + "\"}",
         std::nullopt},
        {"an agent it does not speak for", "aider",
         R"({"hook_event_name":"Stop","session_id":"s","cwd":"/"})", std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<AgentEvent> event = fromStream(c.agent, c.json);
        EXPECT_EQ(fields(event), c.expected) << c.name;
        // Refused rows have no event to look into.
        if (event) {
            EXPECT_EQ(event->agent, c.agent) << c.name;
        }
    }
}

TEST(HookPayloadTest, StopsReadingOnceTheFieldsAreThere) {
    // What follows the fields is never parsed: here it would not even be JSON.
    std::string payload = R"({"session_id":"s","cwd":"/w","hook_event_name":"UserPromptSubmit","prompt":"se)";
    // JSON forbids raw control characters inside a string, so a parser that read on into this tail
    // would refuse the whole payload and leave no event.
    std::istringstream input(payload + std::string(100000, '\x01'));
    auto event = HookPayload::fromHookInput("claude", input, [] { return false; });
    ASSERT_TRUE(event);
    EXPECT_EQ(event->event, "UserPromptSubmit");
    // The read position shows how far the parser went: it has to stop before the end of the
    // payload, with the 100000 bytes of tail untouched.
    EXPECT_LT(input.tellg(), static_cast<std::streamoff>(payload.size()));
}

TEST(HookPayloadTest, ANotificationWaitsForItsType) {
    // Event, session and folder are complete before the message here, yet reading must not stop as
    // it does for a prompt: a Notification has its kind still to come, and stopping early would
    // leave that empty.
    auto event = fromStream(
        "claude", R"({"session_id":"s","cwd":"/w","hook_event_name":"Notification",)"
                  R"("message":"Claude is waiting for your input","notification_type":"idle_prompt"})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, "idle_prompt");
}

TEST(HookPayloadTest, AStreamCutAtTheBoundKeepsTheFieldsSeenBeforeTheCut) {
    // The folder would have come after the tool's output.
    std::string cutOff =
        R"({"session_id":"s","hook_event_name":"PostToolUse","tool_response":{"output":"aaaa)";
    // The same text judged both ways. Known to be cut, it keeps the event and session already seen
    // and has an empty folder; taken as complete, it is an object that never closes and is
    // refused.
    EXPECT_EQ(fields(fromStream("claude", cutOff, true)), (Fields{"PostToolUse", "", "s", ""}));
    EXPECT_FALSE(fromStream("claude", cutOff, false));
}

TEST(HookPayloadTest, TakesCodexNotifyPayloads) {
    // Here type gives the event and thread-id the session. The function takes no agent, so the
    // event names codex by itself.
    auto event = HookPayload::fromCodexNotify(
        R"({"type":"agent-turn-complete","thread-id":"b5f6c1d2","turn-id":"12345","cwd":"/home/ana/src/api",)"
        R"("input-messages":["Rename foo to bar"],"last-assistant-message":"Renamed foo to bar."})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->agent, "codex");
    EXPECT_EQ(fields(event), (Fields{"agent-turn-complete", "", "b5f6c1d2", "/home/ana/src/api"}));
    // A type not known here is passed on as it stands and not refused, and the missing cwd gives
    // an empty folder.
    EXPECT_EQ(fields(HookPayload::fromCodexNotify(R"({"type":"some-future-type","thread-id":"t"})")),
              (Fields{"some-future-type", "", "t", ""}));
    // Without a type there is no event, whatever else the object holds; the bare word after it is
    // no JSON object at all.
    EXPECT_FALSE(HookPayload::fromCodexNotify(R"({"thread-id":"t","cwd":"/"})"));
    EXPECT_FALSE(HookPayload::fromCodexNotify("agent-turn-complete"));
}

}  // namespace
