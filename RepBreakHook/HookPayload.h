#pragma once

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string_view>

#include "interface/AgentEvent.h"

// What an agent's hook hands repbreak-hook, reduced to the event. Only the top-level fields named below
// are kept; the parse stops as soon as they are all seen, so a prompt, transcript or tool input that
// follows them is never parsed. Anything that is not one JSON object with a string event name is no
// event.
class HookPayload {
  public:
    //! The longest field kept; a longer one makes the payload no event.
    static constexpr std::size_t longestField = 4096;

    //! A lifecycle hook's JSON (Claude Code, Gemini CLI, Codex's hooks): `hook_event_name`,
    //! `notification_type`, `session_id`, `cwd`. `cutShort`, asked once the parse ends: whether the reader's
    //! bound cut the stream, so that the fields seen before the cut still count.
    static std::optional<AgentEvent> fromHookInput(std::string_view agent, std::istream& input,
                                                   const std::function<bool()>& cutShort);
    //! Codex's notify payload: `type`, `thread-id`, `cwd`.
    static std::optional<AgentEvent> fromCodexNotify(std::string_view json);
    //! Whether repbreak-hook speaks for the agent.
    static bool knownAgent(std::string_view agent);
};
