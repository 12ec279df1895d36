#pragma once

#include <shared_mutex>

#include "interface/ProcessMonitorProtocol.h"
#include "platform/ChildProcess.h"

// The object exported to one client: answers each request by running its child process to the end, on
// the calling thread, and replies exactly once. It keeps nothing between requests.
class LoadScout final : public ProcessMonitorProtocol {
  public:
    //! pgrepAlone is shared by every LoadScout of the process. pgrep's own command line names claude, so
    //! a CPU pipeline running beside it counts it as Claude's load (a fresh process shows up to 100 %):
    //! CPU requests hold it shared, running requests alone.
    LoadScout(ChildProcess& childProcess, std::shared_mutex& pgrepAlone)
        : childProcess(childProcess), pgrepAlone(pgrepAlone) {}

    void getClaudeCPUUsage(CPUUsageReply reply) override;
    void isClaudeRunning(RunningReply reply) override;

    //! The shell pipeline that sums the %CPU column of every process line naming claude or anthropic.
    static ChildProcess::Launch cpuUsageLaunch();
    static ChildProcess::Launch runningLaunch();

  private:
    ChildProcess& childProcess;
    std::shared_mutex& pgrepAlone;
};
