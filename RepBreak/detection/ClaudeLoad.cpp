/*
 * Turns single CPU samples into a lasting verdict: the first high sample fixes the start of a
 * spike, later ones are measured against it, and one low sample clears both.
 */
#include "RepBreak/detection/ClaudeLoad.h"

ClaudeLoad::Spike ClaudeLoad::sample(double cpu, MonotonicInstant at) {
    last = cpu;
    if (cpu >= threshold) {
        Spike change = spikeStart ? Spike::unchanged : Spike::started;
        if (!spikeStart) {
            spikeStart = at;
        }
        // With 2.0 s, high samples at 10.0 and 11.5 leave it inactive; one at 12.0 activates it.
        if (secondsBetween(*spikeStart, at) >= sustainedSeconds) {
            active = true;
        }
        return change;
    }
    // Below the threshold, or no number at all.
    Spike change = spikeStart ? Spike::ended : Spike::unchanged;
    spikeStart.reset();
    active = false;
    return change;
}

double ClaudeLoad::sustained(MonotonicInstant at) const {
    return spikeStart ? secondsBetween(*spikeStart, at) : 0.0;
}

void ClaudeLoad::forgetShortSpike() {
    if (!active) {
        spikeStart.reset();
    }
}
