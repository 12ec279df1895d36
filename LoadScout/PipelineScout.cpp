#include "LoadScout/PipelineScout.h"

#include "LoadScout/CPUUsageOutput.h"
#include "interface/AgentProcessPatterns.h"

ChildProcess::Launch PipelineScout::cpuUsageLaunch() {
    return {"/bin/bash",
            {"-c", "ps aux | grep -E '[c]laude|[a]nthropic' | awk '{sum += $3} END {print sum+0}'"},
            std::vector<std::string>{"LC_ALL=C", "LANG=C"}};
}

ChildProcess::Launch PipelineScout::agentsUsageLaunch(const std::vector<std::string>& patterns) {
    std::string list;
    for (const std::string& pattern : patterns) {
        list += (list.empty() ? "" : " ") + pattern;
    }
    // The brackets keep the pipeline's own lines from naming claude, as grep's do; the patterns are in the
    // environment, which ps aux does not print.
    return {"/bin/bash",
            {"-c",
             "ps aux | awk 'BEGIN { n = split(ENVIRON[\"REPBREAK_PATTERNS\"], p, \" \") } "
             "{ hit = /[c]laude|[a]nthropic/; for (i = 1; i <= n; i++) if (index($0, p[i])) hit = 1; "
             "if (hit) sum += $3 } END { print sum+0 }'"},
            std::vector<std::string>{"LC_ALL=C", "LANG=C", "REPBREAK_PATTERNS=" + list}};
}

void PipelineScout::getAgentsCPUUsage(const std::vector<std::string>& patterns, CPUUsageReply reply) {
    if (AgentProcessPatterns::problem(patterns)) {
        reply(0.0);
        return;
    }
    auto exit = childProcess.run(agentsUsageLaunch(patterns));
    reply(exit ? cpuUsageFromOutput(exit->output) : 0.0);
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
