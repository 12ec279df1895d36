#include "LoadScout/LoadScout.h"

#include <mutex>

#include "LoadScout/CPUUsageOutput.h"

ChildProcess::Launch LoadScout::cpuUsageLaunch() {
    return {"/bin/bash",
            {"-c", "ps aux | grep -E '[c]laude|[a]nthropic' | awk '{sum += $3} END {print sum+0}'"},
            std::vector<std::string>{"LC_ALL=C", "LANG=C"}};
}

ChildProcess::Launch LoadScout::runningLaunch() {
    return {"/usr/bin/pgrep", {"-x", "claude"}, std::nullopt};
}

void LoadScout::getClaudeCPUUsage(CPUUsageReply reply) {
    // The exit status says nothing here: the pipeline's status is awk's, and the output is the answer.
    std::optional<ChildProcess::Exit> exit;
    {
        std::shared_lock alone(pgrepAlone);
        exit = childProcess.run(cpuUsageLaunch());
    }
    reply(exit ? cpuUsageFromOutput(exit->output) : 0.0);
}

void LoadScout::isClaudeRunning(RunningReply reply) {
    std::optional<ChildProcess::Exit> exit;
    {
        std::unique_lock alone(pgrepAlone);
        exit = childProcess.run(runningLaunch());
    }
    reply(exit && exit->status == 0);
}
