#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The extra process patterns (agentProcesses in RepBreak.ini, such as "aider"), matched as claude is: as
// plain text inside a process's ps line, never as an expression or through a shell. They come from outside
// both the application and LoadScout, so each end checks them the same way.
namespace AgentProcessPatterns {
inline constexpr std::size_t mostPatterns = 16;
inline constexpr std::size_t shortest = 3;  // shorter ones match most lines
inline constexpr std::size_t longest = 64;

//! Why the pattern cannot be used; none when it can: 3 to 64 of the letters, digits and "._-", at least
//! one a letter.
inline std::optional<std::string> problem(std::string_view pattern) {
    if (pattern.size() < shortest || pattern.size() > longest) {
        return "a pattern has 3 to 64 characters";
    }
    auto allowed = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    };
    if (!std::all_of(pattern.begin(), pattern.end(), allowed)) {
        return "a pattern has only letters, digits, '.', '_' and '-'";
    }
    if (std::none_of(pattern.begin(), pattern.end(),
                     [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; })) {
        return "a pattern has a letter";
    }
    return std::nullopt;
}

//! Why the list cannot be used; none when it can.
inline std::optional<std::string> problem(const std::vector<std::string>& patterns) {
    if (patterns.size() > mostPatterns) {
        return "at most 16 patterns";
    }
    for (const std::string& pattern : patterns) {
        if (auto reason = problem(pattern)) {
            return reason;
        }
    }
    return std::nullopt;
}
}  // namespace AgentProcessPatterns
