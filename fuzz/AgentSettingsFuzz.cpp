// Any bytes as an agent's settings file (Claude Code's and Gemini CLI's JSON, Codex's TOML) or as a hook's
// payload must not crash the readers; an install that is accepted leaves RepBreak's entries in place, a
// second one changes nothing, and removal takes them all out again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "RepBreak/hooks/CodexNotifyMerge.h"
#include "RepBreak/hooks/HookCommand.h"
#include "RepBreak/hooks/JsonHooksMerge.h"
#include "RepBreakHook/HookPayload.h"

namespace {

const std::string hook = "/home/ana/My Tools/repbreak-hook";

void checkJson(const std::string& text, const JsonHooksMerge::Format& format) {
    SettingsEdit edit = JsonHooksMerge::install(text, format, HookCommand::line(hook, format.agent));
    if (edit.error) {
        return;
    }
    if (!JsonHooksMerge::installed(edit.text, format) ||
        JsonHooksMerge::install(edit.text, format, HookCommand::line(hook, format.agent)).text != edit.text) {
        std::abort();
    }
    SettingsEdit removed = JsonHooksMerge::remove(edit.text, format);
    if (removed.error || JsonHooksMerge::installed(removed.text, format)) {
        std::abort();
    }
}

void checkToml(const std::string& text) {
    SettingsEdit edit = CodexNotifyMerge::install(text, hook);
    if (edit.error) {
        return;
    }
    if (!CodexNotifyMerge::installed(edit.text) ||
        CodexNotifyMerge::install(edit.text, hook).text != edit.text) {
        std::abort();
    }
    SettingsEdit removed = CodexNotifyMerge::remove(edit.text);
    if (removed.error || CodexNotifyMerge::installed(removed.text)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream input(text);
    HookPayload::fromHookInput("claude", input, [] { return false; });
    HookPayload::fromCodexNotify(text);
    checkJson(text, JsonHooksMerge::claude());
    checkJson(text, JsonHooksMerge::gemini());
    checkToml(text);
    return 0;
}
