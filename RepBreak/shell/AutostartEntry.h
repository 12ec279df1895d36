#pragma once

#include <filesystem>
#include <optional>
#include <string>

// The XDG autostart entry that starts the application at login:
// <config home>/autostart/<bundle identifier>.desktop, its Exec the installed executable with the log
// condensed, since a session gives it the journal or a file that lasts all day to print into.
class AutostartEntry {
  public:
    static constexpr const char* startOption = "--condensed-log";

    AutostartEntry(const std::filesystem::path& configHome, std::string bundleIdentifier,
                   std::string executable);
    //! The config home of $XDG_CONFIG_HOME, else ~/.config; empty when neither can be found.
    static std::filesystem::path configHomeFromEnvironment();

    std::filesystem::path path() const { return file; }
    bool isEnabled() const;
    //! Writes or removes the entry; the error's description when that failed.
    std::optional<std::string> setEnabled(bool enabled);

    //! The entry's text. The executable is quoted as the desktop entry format asks, so any path works.
    std::string contents() const;
    //! One argument of an Exec key, quoted and escaped.
    static std::string execArgument(const std::string& argument);

  private:
    std::filesystem::path file;
    std::string identifier;
    std::string executable;
};
