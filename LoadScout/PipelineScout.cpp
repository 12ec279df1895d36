#include "LoadScout/PipelineScout.h"

#include "LoadScout/CPUUsageOutput.h"

ChildProcess::Launch PipelineScout::cpuUsageLaunch() {
    return {"/bin/bash",
            {"-c", "ps aux | grep -E '[c]laude|[a]nthropic' | awk '{sum += $3} END {print sum+0}'"},
            std::vector<std::string>{"LC_ALL=C", "LANG=C"}};
}

ChildProcess::Launch PipelineScout::runningLaunch() {
    return {"/usr/bin/pgrep", {"-x", "claude"}, std::nullopt};
}

void PipelineScout::getClaudeCPUUsage(CPUUsageReply reply) {
    // The exit status says nothing here: the pipeline's status is awk's, and the output is the answer.
    auto exit = childProcess.run(cpuUsageLaunch());
    reply(exit ? cpuUsageFromOutput(exit->output) : 0.0);
}

void PipelineScout::isClaudeRunning(RunningReply reply) {
    auto exit = childProcess.run(runningLaunch());
    reply(exit && exit->status == 0);
}
