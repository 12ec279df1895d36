#pragma once

#include <string>
#include <string_view>

#include "RepBreak/hooks/SettingsEdit.h"

// RepBreak in the `notify` of Codex's config.toml. Codex runs that program with its payload as the last
// argument. Without a notify of the user's, a line `notify = ["…/repbreak-hook", "codex"]` goes at the top
// of the file; with one, repbreak-hook goes in front of it, `"…/repbreak-hook", "codex", "--then", …`, and
// runs the user's program after it with the same arguments. Removal takes out exactly that, so the file
// is again byte for byte what it was; every other byte (comments too) stays as the user wrote it.
namespace CodexNotifyMerge {

SettingsEdit install(std::string_view text, const std::string& executable);
SettingsEdit remove(std::string_view text);
//! Whether the notify runs repbreak-hook; false for a text that is not valid.
bool installed(std::string_view text);

}  // namespace CodexNotifyMerge
