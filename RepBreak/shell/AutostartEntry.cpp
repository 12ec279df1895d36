/*
 * Turns starting at login on and off by writing or removing one desktop file under the config
 * home's autostart directory. The file's presence is the only state: isEnabled looks for it, and
 * setEnabled creates it from contents() or deletes it. Failures come back as text.
 */
#include "RepBreak/shell/AutostartEntry.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

// The path is built before bundleIdentifier is moved from, because `file` is declared ahead of
// `identifier`; swapping those members would leave the path without its name.
AutostartEntry::AutostartEntry(const std::filesystem::path& configHome, std::string bundleIdentifier,
                               std::string executable)
    : file(configHome / "autostart" / (bundleIdentifier + ".desktop")),
      identifier(std::move(bundleIdentifier)),
      executable(std::move(executable)) {}

std::filesystem::path AutostartEntry::configHomeFromEnvironment() {
    // XDG base directories: a relative $XDG_CONFIG_HOME is invalid and ignored.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
        return config;
    }
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        return std::filesystem::path(home) / ".config";
    }
    return {};
}

bool AutostartEntry::isEnabled() const {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

std::optional<std::string> AutostartEntry::setEnabled(bool enabled) {
    std::error_code error;
    if (!enabled) {
        // Removing a missing entry is no error, so disabling twice succeeds.
        std::filesystem::remove(file, error);
        return error ? std::optional(error.message()) : std::nullopt;
    }
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        return error.message();
    }
    // Written beside and renamed, so a session starting meanwhile never reads half an entry.
    std::filesystem::path partial = file;
    partial += ".partial";
    {
        // The inner block closes the stream before the rename. A failed open also surfaces at the
        // flush.
        std::ofstream out(partial, std::ios::trunc);
        out << contents();
        if (!out.flush()) {
            return "cannot write " + partial.string();
        }
    }
    std::filesystem::rename(partial, file, error);
    return error ? std::optional(error.message()) : std::nullopt;
}

// The path /opt/a$b becomes "/opt/a\$b" in the first pass and "/opt/a\\$b" in the second; a
// backslash in the path ends up as four.
std::string AutostartEntry::execArgument(const std::string& argument) {
    // Inside double quotes, ", `, $ and \ take a backslash; the desktop file's string escaping then
    // doubles every backslash.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    quoted += '"';
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string AutostartEntry::contents() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Rep-Break\n"
           "Comment=Micro-workouts while your AI tool is generating\n"
           "Exec=" +
           execArgument(executable) + " " + startOption +
           "\n"
           "Icon=" +
           identifier +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}
