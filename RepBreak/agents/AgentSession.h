#pragma once

#include <optional>
#include <string>

#include "base/Time.h"

// One coding agent's session as its events tell it.
struct AgentSession {
    enum class State { working, needsApproval, done, silent };

    std::string agent;   //!< "claude", "codex" or "gemini"
    std::string id;      //!< the agent's session (or thread) id
    std::string folder;  //!< the working folder the last event named
    State state = State::working;
    Instant since;                               //!< when it came into its state, on the wall clock
    MonotonicInstant lastEvent;                  //!< when it was last heard of
    std::optional<MonotonicInstant> lastWorked;  //!< its last working event
};
