/*
 * Passes each request to the process table, which rescans /proc before answering.
 */
#include "LoadScout/LoadScout.h"

void LoadScout::getClaudeCPUUsage(CPUUsageReply reply) {
    reply(table.claudeCPUUsage().value_or(0.0));
}

void LoadScout::isClaudeRunning(RunningReply reply) {
    reply(table.isClaudeRunning().value_or(false));
}
