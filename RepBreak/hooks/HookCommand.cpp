/*
 * Writes the command line that runs the hook and reads such lines back to recognise them.
 * shellWord() quotes and words() undoes it, so a line from line() is matched by isRepBreaks() even
 * when its path has spaces or quotes. A command with shell syntax beyond these simple words isn't
 * recognised.
 */
#include "RepBreak/hooks/HookCommand.h"

#include <algorithm>

namespace {

bool harmless(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._-+,:@%=").find(c) != std::string_view::npos;
}

}  // namespace

std::string HookCommand::shellWord(std::string_view word) {
    // An empty word needs its quotes, or the shell would see no word at all.
    if (!word.empty() && std::all_of(word.begin(), word.end(), harmless)) {
        return std::string(word);
    }
    std::string quoted = "'";
    for (char c : word) {
        // A single quote can't stand inside single quotes, so they are closed, an escaped quote
        // added and reopened: `it's` becomes `'it'\''s'`.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string HookCommand::line(const std::string& executable, std::string_view agent) {
    return shellWord(executable) + " " + std::string(agent);
}

std::optional<std::vector<std::string>> HookCommand::words(std::string_view command) {
    std::vector<std::string> found;
    // Unset between words, so that `''` still counts as an empty word.
    std::optional<std::string> word;
    for (std::size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (c == ' ' || c == '\t') {
            if (word) {
                found.push_back(*word);
                word.reset();
            }
        } else if (c == '\'') {
            std::size_t close = command.find('\'', i + 1);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            // Pieces without a space between them join into one word.
            word = word.value_or("") + std::string(command.substr(i + 1, close - i - 1));
            i = close;
        } else if (c == '\\' && i + 1 < command.size()) {
            word = word.value_or("") + command[++i];
        } else if (harmless(c)) {
            word = word.value_or("") + c;
        } else {
            return std::nullopt;
        }
    }
    if (word) {
        found.push_back(*word);
    }
    return found;
}

bool HookCommand::namesHook(std::string_view path) {
    // The character before the name must be a slash: `/opt/repbreak-hook` matches,
    // `/opt/my-repbreak-hook` doesn't.
    return path == executableName || (path.size() > executableName.size() && path.ends_with(executableName) &&
                                      path[path.size() - executableName.size() - 1] == '/');
}

bool HookCommand::isRepBreaks(std::string_view command, std::string_view agent) {
    std::optional<std::vector<std::string>> split = words(command);
    return split && split->size() == 2 && namesHook((*split)[0]) && (*split)[1] == agent;
}
