#pragma once

#include <cstddef>
#include <optional>

#include "LoadScout/CPUWindow.h"
#include "LoadScout/ProcessTable.h"
#include "LoadScout/SampleClock.h"
#include "interface/ProcessMonitorProtocol.h"

// The object the service exports: answers each request from the process table, on the calling thread,
// and replies exactly once; 0.0 or false when /proc cannot be read. The CPU figure is Claude's use over
// the last CPUWindow::span, from the reads of this request and the ones before.
class LoadScout final : public ProcessMonitorProtocol {
  public:
    //! Between the two reads of a window that starts afresh: long enough for a figure in 2 % steps at
    //! 100 clock ticks a second, short enough to answer well within the clients' time limit.
    static constexpr Seconds firstReadGap{0.5};

    LoadScout(ProcessTable& table, SampleClock& clock);

    void getClaudeCPUUsage(CPUUsageReply reply) override;
    void isClaudeRunning(RunningReply reply) override;
    //! One pattern list at a time: a request with another list than the last starts the window afresh.
    void getAgentsCPUUsage(const std::vector<std::string>& patterns, CPUUsageReply reply) override;

  private:
    void usage(const std::vector<std::string>& patterns, const CPUUsageReply& reply);
    //! How many processes matched; none when /proc cannot be read.
    std::optional<std::size_t> read();

    ProcessTable& table;
    SampleClock& clock;
    long ticksPerSecond;
    CPUWindow window;
};
