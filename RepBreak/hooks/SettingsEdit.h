#pragma once

#include <optional>
#include <string>

// The text an agent's settings file should have after an edit, or why it is left as it is.
struct SettingsEdit {
    std::string text;
    std::optional<std::string> error;
};
