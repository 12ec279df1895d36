// The command line written into the agents' settings: a real shell reads exactly the hook's path and the
// agent from it, whatever the path holds; only such a line counts as RepBreak's.
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "RepBreak/hooks/HookCommand.h"

namespace {

//! The words /bin/sh makes of the line, one a line.
std::string shellWords(const std::string& line) {
    // The line goes in unquoted, so that the shell splits it as it would when an agent runs it.
    // "$@" in quotes then keeps a word with spaces whole: '/a b/hook' claude prints two lines, not
    // three.
    std::string script = "set -- " + line + "; for word in \"$@\"; do printf '%s\\n' \"$word\"; done";
    // popen starts a shell of its own, which must hand the script on unchanged to the inner one;
    // hence the second round of quoting.
    std::string command = "/bin/sh -c " + HookCommand::shellWord(script);
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    std::array<char, 256> buffer{};
    // If the shell could not be started the result stays empty and the caller's comparison fails.
    // Lines longer than the buffer come in pieces and are joined again.
    while (pipe != nullptr && std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) {
        out += buffer.data();
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    return out;
}

TEST(HookCommandTest, AShellReadsThePathAndTheAgentAndNothingElse) {
    // A plain path, then spaces, a single quote, substitutions with double quotes and a semicolon,
    // and letters outside ASCII. Each must come back as one word, with nothing in it carried out.
    const std::vector<std::string> paths{
        "/home/ana/.local/bin/repbreak-hook", "/home/ana/My Tools/bin/repbreak-hook",
        "/home/o'brien/bin/repbreak-hook",    "/tmp/$(touch pwned)/`id`/\"x\"; rm -rf ~/repbreak-hook",
        "/home/ana/Grüße/repbreak-hook",
    };
    for (const std::string& path : paths) {
        std::string line = HookCommand::line(path, "claude");
        EXPECT_EQ(shellWords(line), path + "\nclaude\n") << line;
        EXPECT_TRUE(HookCommand::isRepBreaks(line, "claude")) << line;
        EXPECT_FALSE(HookCommand::isRepBreaks(line, "gemini")) << line;
    }
    // A path that needs no quoting is written without it, which keeps the settings readable.
    EXPECT_EQ(HookCommand::line("/usr/bin/repbreak-hook", "codex"), "/usr/bin/repbreak-hook codex");
}

TEST(HookCommandTest, OnlyACommandThatRunsTheHookAloneIsRepBreaks) {
    struct Case {
        const char* command;
        bool ours;
    };
    // The program's name must match to the end and the agent must be the last word. Single quotes
    // and backslashes are read; a line in double quotes, with an unclosed quote or with more
    // behind the agent is taken as the user's.
    for (const Case& c :
         {Case{"repbreak-hook claude", true}, Case{"/usr/local/bin/repbreak-hook claude", true},
          Case{"'/opt/a b/repbreak-hook' claude", true}, Case{"/opt/a\\ b/repbreak-hook claude", true},
          Case{"repbreak-hook claude --verbose", false}, Case{"repbreak-hook claude; say hi", false},
          Case{"my-repbreak-hook claude", false}, Case{"/opt/repbreak-hook-old claude", false},
          Case{"\"/opt/repbreak-hook\" claude", false}, Case{"repbreak-hook", false},
          Case{"'/unclosed/repbreak-hook claude", false}}) {
        EXPECT_EQ(HookCommand::isRepBreaks(c.command, "claude"), c.ours) << c.command;
    }
}

}  // namespace
