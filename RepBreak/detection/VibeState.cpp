/*
 * Turns a state into text by trying its cases in turn; workout is what remains after the other
 * three.
 */
#include "RepBreak/detection/VibeState.h"

#include "base/NumberText.h"

std::string VibeState::describe() const {
    if (auto in = as<InAIApp>()) {
        return "inAIApp(" + in->app + ")";
    }
    if (auto waiting = as<WaitingForGeneration>()) {
        return "waitingForGeneration(" + waiting->app + ", " + NumberText::shortest(waiting->idleTime) + ")";
    }
    return is<Idle>() ? "idle" : "workout";
}
