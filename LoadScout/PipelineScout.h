#pragma once

#include "interface/ProcessMonitorProtocol.h"
#include "platform/ChildProcess.h"

// The answers as shell tools give them: `ps aux | grep | awk` in bash for the CPU sum, pgrep for the name.
// LoadScout computes the same from /proc without a process; this stays as the reference it is measured
// and tested against. Each request runs its child to the end on the calling thread and replies once.
class PipelineScout final : public ProcessMonitorProtocol {
  public:
    explicit PipelineScout(ChildProcess& childProcess) : childProcess(childProcess) {}

    void getClaudeCPUUsage(CPUUsageReply reply) override;
    void isClaudeRunning(RunningReply reply) override;
    void getAgentsCPUUsage(const std::vector<std::string>& patterns, CPUUsageReply reply) override;

    //! The shell pipeline that sums the %CPU column of every process line naming claude or anthropic.
    static ChildProcess::Launch cpuUsageLaunch();
    static ChildProcess::Launch runningLaunch();
    //! The same sum over the lines that name claude or anthropic or hold one of the patterns; the patterns
    //! reach awk as data, in its environment, never as part of a program.
    static ChildProcess::Launch agentsUsageLaunch(const std::vector<std::string>& patterns);

  private:
    ChildProcess& childProcess;
};
