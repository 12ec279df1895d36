/*
 * Splits the agentProcesses setting at its commas, trims spaces and tabs, and accepts or refuses
 * the list as a whole. A missing or refused value gives an empty list, but only the refused one
 * prints a warning.
 */
#include "RepBreak/detection/AgentProcessSetting.h"

#include "interface/AgentProcessPatterns.h"

std::optional<std::vector<std::string>> AgentProcessSetting::parse(std::string_view stored) {
    std::vector<std::string> patterns;
    while (true) {
        std::size_t comma = stored.find(',');
        // On the last piece `comma` is npos, so substr() takes all that is left and the loop ends
        // below.
        std::string_view pattern = stored.substr(0, comma);
        while (!pattern.empty() && (pattern.front() == ' ' || pattern.front() == '\t')) {
            pattern.remove_prefix(1);
        }
        while (!pattern.empty() && (pattern.back() == ' ' || pattern.back() == '\t')) {
            pattern.remove_suffix(1);
        }
        // Blank pieces are dropped: "aider, ,goose," gives two patterns.
        if (!pattern.empty()) {
            patterns.emplace_back(pattern);
        }
        if (comma == std::string_view::npos) {
            break;
        }
        stored.remove_prefix(comma + 1);
    }
    // A problem refuses the whole list, so no part of it is used.
    if (AgentProcessPatterns::problem(patterns)) {
        return std::nullopt;
    }
    return patterns;
}

std::vector<std::string> AgentProcessSetting::fromSettings(const Settings& settings, Console& console) {
    std::optional<std::string> stored = settings.value(key);
    if (!stored) {
        return {};
    }
    if (auto patterns = parse(*stored)) {
        return *patterns;
    }
    console.print(
        std::string("\u26A0\uFE0F [VibeDetector] The setting agentProcesses is not a list of up to 16 "
                    "process patterns (3 to 64 letters, digits, '.', '_', '-') separated by commas; "
                    "counting claude and anthropic only"));
    return {};
}
