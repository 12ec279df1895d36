/*
 * Words an agent's call to its user as one sentence; an agent without a product name here appears
 * as given.
 */
#include "RepBreak/agents/AgentCall.h"

std::string AgentCall::shownName(const std::string& agent) {
    if (agent == "claude") {
        return "Claude Code";
    }
    if (agent == "codex") {
        return "Codex";
    }
    return agent == "gemini" ? "Gemini CLI" : agent;
}

std::string AgentCall::text() const {
    return shownName(agent) + " in " + folderName +
           (need == Need::approval ? " needs your approval" : " is done");
}
