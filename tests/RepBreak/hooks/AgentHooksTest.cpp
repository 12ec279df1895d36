// The agents' settings files on disk, as --install-hooks and --remove-hooks change them: a backup first,
// the file's mode and its link kept, a missing file and folder made, a file that is not valid or not a
// file left untouched with the reason and exit status 1.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "RepBreak/hooks/AgentHooks.h"
#include "RepBreak/hooks/SettingsFile.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Reads the bytes as they lie on disk, so the comparisons below see line ends unchanged. A file
// that cannot be opened gives an empty string, the same as an empty file; where that difference
// matters the tests ask fs::exists instead.
std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class AgentHooksTest : public testing::Test {
  protected:
    // The hook has to exist before a test runs, because installing is refused without it. The home
    // folder is not made here, so the first test shows that it and the agents' folders are created
    // on demand. The assertion stops a test whose temporary folder failed before it writes to a
    // path relative to the working directory.
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        hookPath = folder.write("prefix/bin/repbreak-hook", "#!/bin/sh\n");
    }
    // A new object for each call: whatever one run did, the next must find on disk. The two empty
    // values leave Claude Code and Codex CLI at their usual folders under home.
    AgentHooks hooks() const { return AgentHooks({folder.path / "home", {}, {}}, hookPath); }
    int run(bool install, const std::string& which) {
        // The command appends to these streams, so both are emptied first and an expectation after
        // run() sees the words of that one call.
        out.str({});
        err.str({});
        return hooks().runCommand(install, which, out, err);
    }

    TempDir folder;
    fs::path hookPath;
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(AgentHooksTest, MakesMissingFilesAndTellsWhatItDid) {
    EXPECT_EQ(run(true, "all"), 0);
    std::string home = (folder.path / "home").string();
    EXPECT_EQ(out.str(), "Rep-Break: Claude Code hooks installed in " + home +
                             "/.claude/settings.json\n"
                             "Rep-Break: Codex CLI hooks installed in " +
                             home +
                             "/.codex/config.toml\n"
                             "Rep-Break: Gemini CLI hooks installed in " +
                             home + "/.gemini/settings.json\n");
    EXPECT_EQ(err.str(), "");
    for (const char* agent : {"claude", "codex", "gemini"}) {
        EXPECT_TRUE(hooks().installed(agent)) << agent;
    }
    // Asking again for what is already there is no failure: the status stays 0 and only the
    // wording changes from "installed in" to "already in".
    EXPECT_EQ(run(true, "codex"), 0);
    EXPECT_EQ(out.str(), "Rep-Break: Codex CLI hooks already in " + home + "/.codex/config.toml\n");
    EXPECT_EQ(run(false, "gemini"), 0);
    EXPECT_EQ(out.str(), "Rep-Break: Gemini CLI hooks removed from " + home + "/.gemini/settings.json\n");
    EXPECT_FALSE(hooks().installed("gemini"));
    // An unknown agent is a mistake in the call and gives 2, apart from the 1 that a settings file
    // left unchanged gives.
    EXPECT_EQ(run(true, "aider"), 2);
    EXPECT_EQ(err.str(), "repbreak: no such agent 'aider' (claude, codex, gemini or all)\n");
}

TEST_F(AgentHooksTest, BacksUpFirstAndKeepsTheModeAndTheLink) {
    std::string original = "{\n  \"model\": \"opus\"\n}\n";
    // The real file lies in another folder and the agent's path is a link to it. Writing a new
    // file over the link's own path would break the link and leave this one with the old text.
    fs::path real = folder.write("dotfiles/claude.json", original);
    fs::create_directories(folder.path / "home/.claude");
    fs::path link = folder.path / "home/.claude/settings.json";
    fs::create_symlink(real, link);
    // Owner read and write alone is narrower than what a new file commonly gets, so a replacement
    // made without copying the mode would show in the check below.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(run(true, "claude"), 0) << err.str();
    EXPECT_TRUE(fs::is_symlink(link));
    // The backup goes beside the real file, not beside the link, and holds the text from before
    // the change.
    EXPECT_EQ(contents(real.string() + SettingsFile::backupSuffix), original);
    EXPECT_NE(contents(real), original);
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Nothing else left beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(real.parent_path())) {
        ++files;
    }
    // The settings file and its backup; a third would be a temporary file left over from the
    // write.
    EXPECT_EQ(files, 2U);
    EXPECT_EQ(run(false, "claude"), 0);
    EXPECT_EQ(contents(real), original);
}

TEST_F(AgentHooksTest, LeavesAnInvalidFileOrANonFileUntouched) {
    // The comma after "opus" with no member behind it is what makes this invalid JSON.
    std::string broken = "{\n  \"model\": \"opus\",\n}\n";
    fs::path claude = folder.write("home/.claude/settings.json", broken);
    fs::create_directories(folder.path / "home/.gemini");
    fs::path fifo = folder.path / "home/.gemini/settings.json";
    // Opening a FIFO to read normally waits until someone writes to it, so the kind of file has to
    // be checked before it is opened. Were it not, this test would hang rather than fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Comparing the time as well as the text also catches a rewrite with the very same bytes.
    auto before = fs::last_write_time(claude);

    // One agent's failure does not stop the others: Claude Code and Gemini CLI are refused, Codex
    // CLI is still installed, and the status for the whole run is 1.
    EXPECT_EQ(run(true, "all"), 1);
    EXPECT_EQ(contents(claude), broken);
    EXPECT_EQ(fs::last_write_time(claude), before);
    // No backup either: the file is checked before anything is written beside it.
    EXPECT_FALSE(fs::exists(claude.string() + SettingsFile::backupSuffix));
    EXPECT_TRUE(fs::is_fifo(fifo));
    std::string problems = err.str();
    EXPECT_NE(problems.find("repbreak: Claude Code: " + claude.string() + " left as it is: not valid JSON: "),
              std::string::npos)
        << problems;
    EXPECT_NE(
        problems.find("repbreak: Gemini CLI: " + fifo.string() + " left as it is: it is a FIFO, not a file"),
        std::string::npos)
        << problems;
    // The one that could be changed was.
    EXPECT_NE(out.str().find("Codex CLI hooks installed"), std::string::npos);
    EXPECT_EQ(run(false, "claude"), 1);
    EXPECT_EQ(contents(claude), broken);
}

TEST_F(AgentHooksTest, WithoutTheHookInstalledNothingIsWritten) {
    // Takes away what SetUp made. The check for the hook has to come before any folder is created,
    // or an empty .claude would be left behind.
    fs::remove(hookPath);
    EXPECT_EQ(run(true, "claude"), 1);
    EXPECT_NE(err.str().find(hookPath.string() + " is not installed"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder.path / "home/.claude"));
}

TEST(AgentHooksPaths, FollowTheAgentsOwnVariablesAndLiveBesideTheApplication) {
    AgentHooks plain({"/home/ana", {}, {}}, "/usr/bin/repbreak-hook");
    EXPECT_EQ(plain.settingsPath("claude"), "/home/ana/.claude/settings.json");
    EXPECT_EQ(plain.settingsPath("codex"), "/home/ana/.codex/config.toml");
    EXPECT_EQ(plain.settingsPath("gemini"), "/home/ana/.gemini/settings.json");
    AgentHooks moved({"/home/ana", "/cfg/claude", "/cfg/codex"}, "/usr/bin/repbreak-hook");
    // The agent's own folder replaces the whole of /home/ana/.claude, so settings.json lies
    // directly in it with no .claude in between.
    EXPECT_EQ(moved.settingsPath("claude"), "/cfg/claude/settings.json");
    EXPECT_EQ(moved.settingsPath("codex"), "/cfg/codex/config.toml");
    // The folder stays and just the last part of the path changes, from repbreak to repbreak-hook.
    EXPECT_EQ(AgentHooks::hookBeside("/home/ana/.local/bin/repbreak"), "/home/ana/.local/bin/repbreak-hook");
}

}  // namespace
