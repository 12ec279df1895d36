#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Console.h"
#include "platform/Settings.h"

// agentProcesses in the settings: more coding agents' processes to count beside Claude's on the CPU path,
// as patterns separated by commas ("aider, opencode, goose"). None by default: claude and anthropic only.
class AgentProcessSetting {
  public:
    static constexpr const char* key = "agentProcesses";

    //! The patterns; none when the value is no such list.
    static std::optional<std::vector<std::string>> parse(std::string_view stored);
    //! The stored patterns, or none with a warning when they cannot be used.
    static std::vector<std::string> fromSettings(const Settings& settings, Console& console);
};
