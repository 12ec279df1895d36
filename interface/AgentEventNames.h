#pragma once

// The names repbreak-hook and the running application speak on the session bus: one call per agent
// event, sent without waiting for an answer and without starting the application.
namespace AgentEventNames {
inline constexpr const char* interfaceName = "dev.repbreak.RepBreak.Agents";
inline constexpr const char* event = "Event";
//! agent ("claude", "codex", "gemini"), the agent's event name, its kind (a notification's type, else
//! empty), the session id and the working folder.
inline constexpr const char* eventSignature = "sssss";
}  // namespace AgentEventNames
