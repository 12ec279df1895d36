/*
 * Answers CPU and running requests from the process table. Both CPU requests end in usage, which
 * empties the window when the patterns change. If the window is empty or stale it takes a baseline
 * read and sleeps, then reads again and replies with the average.
 */
#include "LoadScout/LoadScout.h"

#include <unistd.h>

#include "interface/AgentProcessPatterns.h"

// window is built from the ticksPerSecond member, which must stay declared before it.
LoadScout::LoadScout(ProcessTable& table, SampleClock& clock)
    : table(table), clock(clock), ticksPerSecond(::sysconf(_SC_CLK_TCK)), window(ticksPerSecond) {}

std::optional<std::size_t> LoadScout::read() {
    MonotonicInstant now = clock.now();
    auto times = table.claudeTimes(now);
    if (!times) {
        return std::nullopt;
    }
    window.add(now, *times);
    return times->processes.size();
}

void LoadScout::getClaudeCPUUsage(CPUUsageReply reply) {
    usage({}, reply);
}

void LoadScout::getAgentsCPUUsage(const std::vector<std::string>& patterns, CPUUsageReply reply) {
    if (AgentProcessPatterns::problem(patterns)) {
        reply(0.0);
        return;
    }
    usage(patterns, reply);
}

void LoadScout::usage(const std::vector<std::string>& patterns, const CPUUsageReply& reply) {
    if (patterns != table.currentPatterns()) {
        // Times read under other patterns are of other processes.
        table.setPatterns(patterns);
        window = CPUWindow(ticksPerSecond);
    }
    if (window.needsBaseline(clock.now())) {
        auto matched = read();
        if (matched.value_or(0) == 0) {
            reply(0.0);  // nothing to measure; the next request counts what starts from here
            return;
        }
        clock.sleepFor(firstReadGap);
    }
    // The read comes first because it adds the point percent ends at; if it fails, the reply is
    // 0.0, not an older average.
    reply(read() ? window.percent() : 0.0);
}

void LoadScout::isClaudeRunning(RunningReply reply) {
    reply(table.isClaudeRunning().value_or(false));
}
