/*
 * Finds the searched words in a process's command line, or in its comm when that is empty, one
 * argument at a time without building the ps line, and separately forms the user column's text.
 */
#include "LoadScout/PsColumns.h"

#include <algorithm>

bool PsColumns::namesClaude(std::string_view text, const std::vector<std::string>& patterns) {
    return text.find("claude") != std::string_view::npos ||
           text.find("anthropic") != std::string_view::npos ||
           std::any_of(patterns.begin(), patterns.end(), [text](const std::string& pattern) {
               return text.find(pattern) != std::string_view::npos;
           });
}

std::string PsColumns::user(const std::optional<std::string>& name, std::uint32_t uid) {
    if (!name) {
        return std::to_string(uid);
    }
    std::string printed = *name;
    for (char& c : printed) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            c = '?';
        }
    }
    constexpr std::size_t width = 8;
    // Eight bytes stay whole; the nine of "builduser" become "buildus+".
    if (printed.size() > width) {
        printed.resize(width - 1);
        printed += '+';
    }
    return printed;
}

bool PsColumns::commandNamesClaude(std::string_view cmdline, std::string_view comm,
                                   const std::vector<std::string>& patterns) {
    if (cmdline.empty()) {
        return namesClaude(comm, patterns);
    }
    // Arguments are joined with spaces, so a word never runs across two of them.
    std::string_view shown = cmdline.substr(0, commandLimit);
    std::size_t start = 0;
    while (start < shown.size()) {
        // With no NUL left, find() gives npos and min() makes that the end, so a last argument cut
        // by the limit is still searched.
        std::size_t end = std::min(shown.find('\0', start), shown.size());
        if (namesClaude(shown.substr(start, end - start), patterns)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}
