#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "RepBreak/hooks/SettingsEdit.h"

// RepBreak's entries in a settings file of the shape Claude Code and Gemini CLI share:
// {"hooks": {"<Event>": [{"matcher": …, "hooks": [{"type": "command", "command": …}]}]}}. An install adds
// one group per event that has none of ours, at the end of what is there, in the file's own indentation;
// a removal takes out exactly what an install added, so the file is again byte for byte what it was.
// Every other byte stays as the user wrote it; a text that is not valid is refused.
class JsonHooksMerge {
  public:
    struct Format {
        std::string agent;
        std::vector<std::string> events;
        //! The events about tools: their group matches every tool.
        std::vector<std::string> toolEvents;
        bool comments = false;
        //! In the agent's unit (Claude Code seconds, Gemini CLI milliseconds).
        int timeout = 0;
        //! Claude Code runs such a hook without waiting for it.
        bool async = false;
        //! Gemini CLI shows a hook's name in its lists.
        std::string name;
    };
    static Format claude();
    static Format gemini();

    static SettingsEdit install(std::string_view text, const Format& format, const std::string& command);
    static SettingsEdit remove(std::string_view text, const Format& format);
    //! Whether every event has RepBreak's entry; false for a text that is not valid.
    static bool installed(std::string_view text, const Format& format);
};
