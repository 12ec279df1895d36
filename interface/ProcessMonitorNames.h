#pragma once

// The names both ends of the connection speak on the session bus.
namespace ProcessMonitorNames {
inline constexpr const char* serviceSuffix = ".LoadScout";
inline constexpr const char* objectPath = "/dev/repbreak/RepBreak/LoadScout";
inline constexpr const char* interfaceName = "dev.repbreak.RepBreak.ProcessMonitorProtocol";
inline constexpr const char* getClaudeCPUUsage = "GetClaudeCPUUsage";
inline constexpr const char* isClaudeRunning = "IsClaudeRunning";
inline constexpr const char* getAgentsCPUUsage = "GetAgentsCPUUsage";
}  // namespace ProcessMonitorNames
