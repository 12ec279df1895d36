/*
 * Maps the agent names "claude", "codex" and "gemini" to their settings files and puts RepBreak's
 * hook into those files, takes it out or looks for it. Both install() and remove() pass through
 * edit(), which reads the file, hands its text to the merge for that agent's format and writes
 * only when the text came back different. Problems travel back as text in the Outcome, and
 * runCommand() turns a batch of outcomes into printed lines and an exit code.
 */
#include "RepBreak/hooks/AgentHooks.h"

#include <array>
#include <cstdlib>

#include "RepBreak/hooks/CodexNotifyMerge.h"
#include "RepBreak/hooks/HookCommand.h"
#include "RepBreak/hooks/JsonHooksMerge.h"
#include "RepBreak/hooks/SettingsFile.h"

namespace {

// The order here is the order in which "all" is worked through and printed. Adding a name also
// needs a branch in title(), settingsPath() and jsonFormat(), whose last case takes whatever is
// not named before it.
constexpr std::array<std::string_view, 3> agentNames{"claude", "codex", "gemini"};

// Only an absolute path counts: an unset, empty or relative value gives an empty path, which the
// rest of the class reads as "not set".
std::filesystem::path fromVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value == '/' ? std::filesystem::path(value) : std::filesystem::path();
}

}  // namespace

AgentHooks::Folders AgentHooks::Folders::fromEnvironment() {
    return {fromVariable("HOME"), fromVariable("CLAUDE_CONFIG_DIR"), fromVariable("CODEX_HOME")};
}

AgentHooks::AgentHooks(Folders folders, std::filesystem::path hookExecutable)
    : folders(std::move(folders)), executable(std::move(hookExecutable)) {}

std::filesystem::path AgentHooks::hookBeside(const std::filesystem::path& applicationExecutable) {
    return applicationExecutable.parent_path() / HookCommand::executableName;
}

std::span<const std::string_view> AgentHooks::agents() {
    return agentNames;
}

std::optional<std::vector<std::string>> AgentHooks::named(std::string_view word) {
    if (word == "all") {
        return std::vector<std::string>(agentNames.begin(), agentNames.end());
    }
    for (std::string_view agent : agentNames) {
        if (word == agent) {
            return std::vector<std::string>{std::string(agent)};
        }
    }
    return std::nullopt;
}

std::string_view AgentHooks::title(std::string_view agent) {
    return agent == "claude" ? "Claude Code" : agent == "codex" ? "Codex CLI" : "Gemini CLI";
}

// An empty override falls back to the dot folder under home. With home empty as well the result
// would be relative to the working directory, which is why runCommand() stops before it gets here.
std::filesystem::path AgentHooks::settingsPath(std::string_view agent) const {
    if (agent == "claude") {
        return (folders.claudeConfig.empty() ? folders.home / ".claude" : folders.claudeConfig) /
               "settings.json";
    }
    if (agent == "codex") {
        return (folders.codexHome.empty() ? folders.home / ".codex" : folders.codexHome) / "config.toml";
    }
    return folders.home / ".gemini" / "settings.json";
}

AgentHooks::Outcome AgentHooks::install(std::string_view agent) const {
    std::error_code missing;
    // Settings must not point at a program that isn't there, so nothing is read or written in that
    // case. The error_code overload reports a failed lookup as false instead of throwing. remove()
    // has no such check, so entries can still be taken out once the executable is gone.
    if (!std::filesystem::is_regular_file(executable, missing)) {
        return {settingsPath(agent), false, executable.string() + " is not installed"};
    }
    // Codex takes the executable as a list element of its own, so the path goes in unquoted; the
    // JSON agents take one command line, which HookCommand::line() quotes for a shell.
    return edit(agent, [&](const std::string& text) {
        return agent == "codex" ? CodexNotifyMerge::install(text, executable.string())
                                : JsonHooksMerge::install(text, jsonFormat(agent),
                                                          HookCommand::line(executable.string(), agent));
    });
}

AgentHooks::Outcome AgentHooks::remove(std::string_view agent) const {
    return edit(agent, [&](const std::string& text) {
        return agent == "codex" ? CodexNotifyMerge::remove(text)
                                : JsonHooksMerge::remove(text, jsonFormat(agent));
    });
}

AgentHooks::Outcome AgentHooks::edit(std::string_view agent,
                                     const std::function<SettingsEdit(const std::string&)>& change) const {
    Outcome outcome{settingsPath(agent), false, std::nullopt};
    SettingsFile file(outcome.file);
    std::string problem;
    std::optional<std::string> text = file.read(&problem);
    if (!text) {
        outcome.error = problem;
        return outcome;
    }
    SettingsEdit edited = change(*text);
    if (edited.error) {
        // Equal text means there was nothing to do: the file isn't touched, and the outcome has
        // neither a change nor an error, which runCommand() prints as "already in" or "not in".
        outcome.error = *edited.error;
    } else if (edited.text != *text) {
        outcome.error = file.replace(edited.text);
        outcome.changed = !outcome.error;
    }
    return outcome;
}

// A file that cannot be read counts as not installed, and the reason is dropped.
bool AgentHooks::installed(std::string_view agent) const {
    std::string problem;
    std::optional<std::string> text = SettingsFile(settingsPath(agent)).read(&problem);
    if (!text) {
        return false;
    }
    return agent == "codex" ? CodexNotifyMerge::installed(*text)
                            : JsonHooksMerge::installed(*text, jsonFormat(agent));
}

JsonHooksMerge::Format AgentHooks::jsonFormat(std::string_view agent) {
    return agent == "claude" ? JsonHooksMerge::claude() : JsonHooksMerge::gemini();
}

// Exit code 2 is for an unknown agent word, 1 for a missing home or at least one agent that
// failed, 0 otherwise.
int AgentHooks::runCommand(bool install, std::string_view which, std::ostream& out, std::ostream& err) const {
    std::optional<std::vector<std::string>> chosen = named(which);
    if (!chosen) {
        err << "repbreak: no such agent '" << which << "' (claude, codex, gemini or all)" << std::endl;
        return 2;
    }
    if (folders.home.empty()) {
        err << "repbreak: no home folder (HOME is not set)" << std::endl;
        return 1;
    }
    int code = 0;
    for (const std::string& agent : *chosen) {
        Outcome outcome = install ? this->install(agent) : remove(agent);
        std::string file = outcome.file.string();
        // A failure sets the code and the loop goes on, so with "all" a broken Codex file doesn't
        // keep Gemini CLI from being handled.
        if (outcome.error) {
            err << "repbreak: " << title(agent) << ": " << file << " left as it is: " << *outcome.error
                << std::endl;
            code = 1;
        } else if (install) {
            out << "Rep-Break: " << title(agent) << " hooks "
                << (outcome.changed ? "installed in " : "already in ") << file << std::endl;
        } else {
            out << "Rep-Break: " << title(agent) << " hooks "
                << (outcome.changed ? "removed from " : "not in ") << file << std::endl;
        }
    }
    return code;
}
