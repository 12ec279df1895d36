#pragma once

#include <functional>
#include <string>
#include <vector>

// What LoadScout answers about Claude's processes. Each request gets exactly one reply, and a failed
// measurement is a reply too (0.0, false), never an error.
class ProcessMonitorProtocol {
  public:
    using CPUUsageReply = std::function<void(double)>;
    using RunningReply = std::function<void(bool)>;

    virtual ~ProcessMonitorProtocol() = default;
    //! Summed %CPU of the processes that belong to Claude; may exceed 100 on several cores.
    virtual void getClaudeCPUUsage(CPUUsageReply reply) = 0;
    //! As getClaudeCPUUsage, counting also the processes whose ps line holds one of the patterns (checked
    //! by AgentProcessPatterns; a list that fails the check is answered 0.0).
    virtual void getAgentsCPUUsage(const std::vector<std::string>& patterns, CPUUsageReply reply) = 0;
    //! Whether a process named exactly "claude" runs.
    virtual void isClaudeRunning(RunningReply reply) = 0;
};
