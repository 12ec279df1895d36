#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The command line an agent's settings run for RepBreak: the installed repbreak-hook and the agent's
// name. Agents hand it to a shell, so the path is quoted for one: spaces, quotes or `$` in it run nothing
// else. Recognised by its end, so that removal finds RepBreak's entries wherever it was installed from.
namespace HookCommand {

inline constexpr std::string_view executableName = "repbreak-hook";

//! The word as one shell word: itself when it has only harmless characters, else in single quotes.
std::string shellWord(std::string_view word);
//! "<quoted executable> <agent>".
std::string line(const std::string& executable, std::string_view agent);
//! The words of a command made only of plain, single-quoted and backslash-escaped words; none when
//! anything else in it means something to a shell.
std::optional<std::vector<std::string>> words(std::string_view command);
//! Whether the path names a repbreak-hook, wherever it is.
bool namesHook(std::string_view path);
//! Whether the command runs a repbreak-hook (by any path) for the agent, and nothing else.
bool isRepBreaks(std::string_view command, std::string_view agent);

}  // namespace HookCommand
