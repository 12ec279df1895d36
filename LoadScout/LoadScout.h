#pragma once

#include "LoadScout/ProcessTable.h"
#include "interface/ProcessMonitorProtocol.h"

// The object the service exports: answers each request from the process table, on the calling thread,
// and replies exactly once; 0.0 or false when /proc cannot be read.
class LoadScout final : public ProcessMonitorProtocol {
  public:
    explicit LoadScout(ProcessTable& table) : table(table) {}

    void getClaudeCPUUsage(CPUUsageReply reply) override;
    void isClaudeRunning(RunningReply reply) override;

  private:
    ProcessTable& table;
};
