#pragma once

#include <string>

// One event a coding agent's hook reported, reduced to what RepBreak needs: nothing of the prompt, the
// transcript or a tool's arguments.
struct AgentEvent {
    std::string agent;    //!< "claude", "codex" or "gemini"
    std::string event;    //!< the agent's own name, such as "UserPromptSubmit", "Stop", "agent-turn-complete"
    std::string kind;     //!< a notification's type ("permission_prompt", "idle_prompt"); empty otherwise
    std::string session;  //!< the agent's session (or thread) id
    std::string folder;   //!< the session's working folder
};
