#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "RepBreak/hooks/JsonHooksMerge.h"
#include "RepBreak/hooks/SettingsEdit.h"

// RepBreak's hooks in each coding agent's own settings: Claude Code's ~/.claude/settings.json, Gemini
// CLI's ~/.gemini/settings.json, Codex's config.toml. What --install-hooks, --remove-hooks and the
// settings window's switches do.
class AgentHooks {
  public:
    struct Folders {
        std::filesystem::path home;
        //! $CLAUDE_CONFIG_DIR and $CODEX_HOME, where set.
        std::filesystem::path claudeConfig;
        std::filesystem::path codexHome;
        static Folders fromEnvironment();
    };
    struct Outcome {
        std::filesystem::path file;
        bool changed = false;
        std::optional<std::string> error;
    };

    //! `hookExecutable`: the installed repbreak-hook that the agents' settings will run.
    AgentHooks(Folders folders, std::filesystem::path hookExecutable);
    //! The repbreak-hook installed beside the application's executable.
    static std::filesystem::path hookBeside(const std::filesystem::path& applicationExecutable);

    static std::span<const std::string_view> agents();
    //! The agents a command-line word names: one of them, or all for "all"; none for anything else.
    static std::optional<std::vector<std::string>> named(std::string_view word);
    //! The agent's name as its users know it ("Claude Code").
    static std::string_view title(std::string_view agent);

    std::filesystem::path settingsPath(std::string_view agent) const;
    std::filesystem::path hookExecutable() const { return executable; }
    Outcome install(std::string_view agent) const;
    Outcome remove(std::string_view agent) const;
    bool installed(std::string_view agent) const;

    //! --install-hooks / --remove-hooks: a line per agent on `out`, a problem on `err`; the exit code.
    int runCommand(bool install, std::string_view which, std::ostream& out, std::ostream& err) const;

  private:
    //! Reads the agent's file, changes its text, and replaces the file when the text changed.
    Outcome edit(std::string_view agent, const std::function<SettingsEdit(const std::string&)>& change) const;
    static JsonHooksMerge::Format jsonFormat(std::string_view agent);

    Folders folders;
    std::filesystem::path executable;
};
