#pragma once

#include "interface/ProcessMonitorProtocol.h"
#include "platform/ChildProcess.h"

// The object exported to one client: answers each request by running its child process to the end, on
// the calling thread, and replies exactly once. It keeps nothing between requests.
class LoadScout final : public ProcessMonitorProtocol {
  public:
    explicit LoadScout(ChildProcess& childProcess) : childProcess(childProcess) {}

    void getClaudeCPUUsage(CPUUsageReply reply) override;
    void isClaudeRunning(RunningReply reply) override;

    //! The shell pipeline that sums the %CPU column of every process line naming claude or anthropic.
    static ChildProcess::Launch cpuUsageLaunch();
    static ChildProcess::Launch runningLaunch();

  private:
    ChildProcess& childProcess;
};
