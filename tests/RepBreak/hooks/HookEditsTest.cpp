// RepBreak's entries in real-world shaped settings of each agent: installed where they belong, every other
// byte kept, a second install changes nothing, removal gives back the file byte for byte, and a file that
// is not valid is refused.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "RepBreak/hooks/CodexNotifyMerge.h"
#include "RepBreak/hooks/HookCommand.h"
#include "RepBreak/hooks/JsonHooksMerge.h"

namespace {

// Holds no character that needs quoting, so the expected JSON and TOML below can be put together
// by joining strings.
const std::string hook = "/home/ana/.local/bin/repbreak-hook";

// A name without a file gives an empty text, which install accepts as settings not yet made. Check
// the spelling when a new sample behaves like an empty one.
std::string fixture(const std::string& name) {
    std::ifstream file(std::filesystem::path(FIXTURES_DIR) / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Codex CLI takes the path itself, since its notify is a list of arguments; the other two take one
// shell command line. Any name but codex and claude falls through to Gemini CLI's format.
SettingsEdit install(const std::string& agent, const std::string& text) {
    if (agent == "codex") {
        return CodexNotifyMerge::install(text, hook);
    }
    auto format = agent == "claude" ? JsonHooksMerge::claude() : JsonHooksMerge::gemini();
    return JsonHooksMerge::install(text, format, HookCommand::line(hook, agent));
}

// No hook path is passed: entries are known by the shape of their command, so those written from
// another folder are found too.
SettingsEdit remove(const std::string& agent, const std::string& text) {
    if (agent == "codex") {
        return CodexNotifyMerge::remove(text);
    }
    return JsonHooksMerge::remove(text,
                                  agent == "claude" ? JsonHooksMerge::claude() : JsonHooksMerge::gemini());
}

bool installed(const std::string& agent, const std::string& text) {
    if (agent == "codex") {
        return CodexNotifyMerge::installed(text);
    }
    return JsonHooksMerge::installed(text,
                                     agent == "claude" ? JsonHooksMerge::claude() : JsonHooksMerge::gemini());
}

struct Sample {
    std::string agent;
    // Empty stands for an agent that has no settings file yet.
    std::string file;
};

// Files with content of the user's, one in compact form, one with tabs and CRLF, an empty one and
// none at all: the edit must fit itself into each without reformatting it.
const std::vector<Sample> samples{
    {"claude", "claude-settings.json"},
    {"claude", "claude-compact.json"},
    {"claude", "claude-tabs-crlf.json"},
    {"claude", "claude-empty.json"},
    {"claude", ""},
    {"gemini", "gemini-settings.json"},
    {"gemini", ""},
    {"codex", "codex-config.toml"},
    {"codex", "codex-plain.toml"},
    {"codex", ""},
};

TEST(HookEditsTest, InstallTwiceThenRemoveGivesBackEachFileByteForByte) {
    for (const Sample& sample : samples) {
        std::string original = sample.file.empty() ? std::string() : fixture(sample.file);
        SCOPED_TRACE(sample.agent + " " + (sample.file.empty() ? "(no file)" : sample.file));
        // A sample that already held the hook would make the second half of the test prove
        // nothing.
        ASSERT_FALSE(installed(sample.agent, original));
        SettingsEdit first = install(sample.agent, original);
        // The message is built only when the assertion fails, and then the error holds a value;
        // reading it is therefore sound in this place.
        ASSERT_FALSE(first.error) << *first.error;
        EXPECT_NE(first.text, original);
        EXPECT_TRUE(installed(sample.agent, first.text));
        // What was there is still there, in its place: the original with only insertions.
        std::size_t at = 0;
        // Looks for each character behind the match of the one before. With "ab" as the original,
        // "xaxb" passes and "ba" fails: additions are allowed, losses and swaps are not.
        for (char c : original) {
            at = first.text.find(c, at);
            ASSERT_NE(at, std::string::npos);
            // Steps past the match, so a character that occurs twice in the original has to occur
            // twice in the result.
            ++at;
        }
        SettingsEdit second = install(sample.agent, first.text);
        ASSERT_FALSE(second.error);
        // Installing over an installed file must give the same text and no second entry.
        EXPECT_EQ(second.text, first.text);
        SettingsEdit removed = remove(sample.agent, first.text);
        ASSERT_FALSE(removed.error) << *removed.error;
        // With no file at the start there are no bytes to give back, so the text left after
        // removal is not compared.
        if (!sample.file.empty()) {
            EXPECT_EQ(removed.text, original);
        }
        EXPECT_FALSE(installed(sample.agent, removed.text));
        // Removing where nothing is installed is no error and changes nothing.
        EXPECT_EQ(remove(sample.agent, removed.text).text, removed.text);
    }
}

TEST(HookEditsTest, ClaudesOwnHooksForTheSameEventsStayBesideRepBreaks) {
    SettingsEdit edit = install("claude", fixture("claude-settings.json"));
    ASSERT_FALSE(edit.error);
    nlohmann::json settings = nlohmann::json::parse(edit.text);
    const nlohmann::json& stop = settings["hooks"]["Stop"];
    // Must stop the test on failure: indexing a constant JSON array past its end is undefined.
    ASSERT_EQ(stop.size(), 2U);
    // The user's group keeps the first place and RepBreak's is added behind it, which is why the
    // indexes here and below are fixed.
    EXPECT_EQ(stop[0]["hooks"][0]["command"], "notify-send 'Claude' 'Fertig ✓'");
    // Compares the whole object, so a missing or an extra member fails as well; the order of the
    // members does not count.
    EXPECT_EQ(stop[1]["hooks"][0], nlohmann::json::parse(R"({"type":"command","command":")" + hook +
                                                         R"( claude","timeout":5,"async":true})"));
    EXPECT_EQ(settings["hooks"]["PreToolUse"][0]["matcher"], "Bash");
    // The tool event gets a matcher for every tool, while the prompt event below must have none.
    EXPECT_EQ(settings["hooks"]["PreToolUse"][1]["matcher"], "*");
    EXPECT_FALSE(settings["hooks"]["UserPromptSubmit"][0].contains("matcher"));
    EXPECT_EQ(settings["hooks"]["PreCompact"].size(), 1U);
    EXPECT_EQ(settings["env"]["GREETING"], "Grüße aus Köln – ✓ 🚀");
    // Written in the file's own indentation, after the user's group.
    EXPECT_NE(edit.text.find(
                  "      },\n      {\n        \"hooks\": [\n          {\n            \"type\": \"command\",\n"
                  "            \"command\": \"" +
                  hook + " claude\","),
              std::string::npos);
}

TEST(HookEditsTest, GeminisCommentsStayAndItsTimeoutIsInMilliseconds) {
    std::string original = fixture("gemini-settings.json");
    SettingsEdit edit = install("gemini", original);
    ASSERT_FALSE(edit.error);
    for (const char* comment : {"// Gemini CLI settings: see docs/cli/settings.md", "// I like vim",
                                "/* Hooks are on by default; kept here as a reminder. */"}) {
        EXPECT_NE(edit.text.find(comment), std::string::npos) << comment;
    }
    // The last argument lets the parser skip comments, which Gemini CLI's settings may hold;
    // without it this call would throw.
    nlohmann::json settings = nlohmann::json::parse(edit.text, nullptr, true, true);
    EXPECT_EQ(settings["hooks"]["BeforeTool"][0]["hooks"][0]["name"], "secret-scanner");
    // 5000 here and 5 in Claude Code's entry are the same five seconds in different units. This
    // entry also carries a name.
    EXPECT_EQ(settings["hooks"]["BeforeTool"][1]["hooks"][0],
              nlohmann::json::parse(R"({"type":"command","command":")" + hook +
                                    R"( gemini","name":"repbreak","timeout":5000})"));
    EXPECT_EQ(settings["hooks"]["SessionStart"].size(), 1U);
    EXPECT_TRUE(settings["hooks"].contains("AfterAgent"));
}

TEST(HookEditsTest, CodexChainsTheUsersNotifyAndKeepsTheComments) {
    std::string original = fixture("codex-config.toml");
    SettingsEdit edit = install("codex", original);
    ASSERT_FALSE(edit.error);
    // The hook, the agent and --then go in right behind the opening bracket, and the user's
    // command follows as further arguments. Its line breaks, last comma and comment are not
    // touched, which is what lets removal restore them.
    EXPECT_NE(edit.text.find("notify = [\"" + hook +
                             "\", \"codex\", \"--then\", \n  \"python3\",\n"
                             "  \"/home/ana/.codex/notify.py\", # my script\n]"),
              std::string::npos)
        << edit.text;
    EXPECT_NE(edit.text.find("# thinking harder"), std::string::npos);
    SettingsEdit plain = install("codex", fixture("codex-plain.toml"));
    // With no notify in the file the new line goes to the very top: in TOML a key below a table's
    // heading would belong to that table.
    EXPECT_EQ(plain.text, "notify = [\"" + hook + "\", \"codex\"]\n" + fixture("codex-plain.toml"));
    // After a byte order mark, which the parser does not count.
    std::string marked = "\xEF\xBB\xBF# mine\nnotify = [\"say\"]\n";
    SettingsEdit chained = install("codex", marked);
    ASSERT_FALSE(chained.error) << *chained.error;
    EXPECT_EQ(remove("codex", chained.text).text, marked);
    // No notify here but a table directly behind the mark. Taking the hook out again must leave
    // the mark as the first three bytes.
    EXPECT_EQ(remove("codex", install("codex", "\xEF\xBB\xBF[tui]\n").text).text, "\xEF\xBB\xBF[tui]\n");
    // An empty notify takes ours alone.
    EXPECT_EQ(install("codex", "notify = []\n").text, "notify = [\"" + hook + "\", \"codex\"]\n");
}

TEST(HookEditsTest, AFileThatIsNotValidOrNotShapedForHooksIsRefused) {
    // Valid text can be refused too: a list at the top, hooks as a list, an event that is not a
    // list, or a notify that is no list of strings. With the key "hooks" twice it would be unclear
    // which one the agent reads.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"claude", fixture("claude-broken.json")},
        {"claude", "// comments are not JSON for Claude Code\n{}"},
        {"claude", "[1, 2]"},
        {"claude", R"({"hooks": []})"},
        {"claude", R"({"hooks": {"Stop": {"hooks": []}}})"},
        {"claude", R"({"hooks": {}, "hooks": {}})"},
        {"gemini", fixture("gemini-broken.json")},
        {"codex", fixture("codex-broken.toml")},
        {"codex", fixture("codex-notify-string.toml")},
        {"codex", "notify = [\"a\", 3]\n"},
    };
    for (const auto& [agent, text] : refused) {
        SettingsEdit edit = install(agent, text);
        EXPECT_TRUE(edit.error) << agent << ": " << text;
        // No text comes with an error, so a caller has no half-made edit to write.
        EXPECT_TRUE(edit.text.empty());
    }
    // Removal reads the file by the same rules and refuses it just as install does.
    EXPECT_TRUE(remove("claude", fixture("claude-broken.json")).error);
    EXPECT_TRUE(remove("codex", fixture("codex-broken.toml")).error);
    // These words reach the user: the command prints them after "left as it is".
    EXPECT_NE(install("claude", fixture("claude-broken.json")).error->find("not valid JSON"),
              std::string::npos);
    EXPECT_NE(install("codex", fixture("codex-broken.toml")).error->find("not valid TOML"),
              std::string::npos);
}

TEST(HookEditsTest, AnEmptyListOfTheUsersIsFilledAndGoesWithOurEntry) {
    // Which of the two an empty list was cannot be told after an install: removal drops it, which the
    // agent reads the same way.
    std::string original = R"({"hooks": {"Stop": [], "Notification": []}})";
    SettingsEdit edit = install("claude", original);
    ASSERT_FALSE(edit.error);
    // When the last entry goes, the lists left empty go too, and then the hooks object that held
    // them.
    EXPECT_EQ(remove("claude", edit.text).text, "{}");
}

TEST(HookEditsTest, RemovalTakesOnlyRepBreaksEntriesWhereverTheyWereInstalledFrom) {
    // Installed from another prefix, with the user's hooks added after ours since.
    std::string text =
        R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "'/opt/Rep Break/bin/repbreak-hook' claude"},)"
        R"( {"type": "command", "command": "say hi"}]}, {"hooks": [{"type": "command", "command": "/usr/bin/repbreak-hook claude"}]},)"
        R"( {"hooks": [{"type": "command", "command": "repbreak-hook gemini"}, {"type": "command", "command": "my-repbreak-hook claude"},)"
        R"( {"type": "command", "command": "repbreak-hook claude; rm -rf ~"}]}]}})";
    // The first group loses one entry and stays for the user's "say hi". The second held
    // RepBreak's alone and goes whole. The third stays as it is: another agent's entry, another
    // program, and a line that does more than run the hook.
    SettingsEdit edit = remove("claude", text);
    ASSERT_FALSE(edit.error);
    EXPECT_EQ(
        edit.text,
        R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "say hi"}]},)"
        R"( {"hooks": [{"type": "command", "command": "repbreak-hook gemini"}, {"type": "command", "command": "my-repbreak-hook claude"},)"
        R"( {"type": "command", "command": "repbreak-hook claude; rm -rf ~"}]}]}})");
    // The first three words go and the user's own command is the list again.
    EXPECT_EQ(CodexNotifyMerge::remove(
                  "notify = [\"/usr/bin/repbreak-hook\", \"codex\", \"--then\", \"say\", \"done\"]\n")
                  .text,
              "notify = [\"say\", \"done\"]\n");
}

}  // namespace
