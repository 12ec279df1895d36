#pragma once

#include <string>

// A session's agent turning to the user: it asks for an approval or it finished its turn.
struct AgentCall {
    enum class Need { approval, done };

    std::string agent;       //!< "claude", "codex" or "gemini"
    std::string folderName;  //!< the last part of the session's working folder
    Need need = Need::done;

    //! The agent as users know it ("Claude Code").
    static std::string shownName(const std::string& agent);
    //! "Claude Code in repbreak needs your approval", "Codex in api is done".
    std::string text() const;
};
