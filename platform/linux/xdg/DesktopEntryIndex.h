#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/linux/xdg/MessagesLocale.h"

// The installed applications' names, read once from the XDG applications folders and answered from
// memory, matched to a window's WM_CLASS the way GNOME Shell matches them.
class DesktopEntryIndex {
  public:
    //! $XDG_DATA_HOME (default ~/.local/share) before $XDG_DATA_DIRS (default /usr/local/share:/usr/share),
    //! each with "applications" appended; relative entries are ignored, as the XDG rules say.
    static std::vector<std::filesystem::path> applicationDirs(const char* dataHome, const char* dataDirs,
                                                              const char* home);

    //! Scans the folders, earlier ones first: the first file of a desktop id wins.
    DesktopEntryIndex(std::vector<std::filesystem::path> dirs, MessagesLocale locale);

    //! The localized Name of the application whose windows carry this WM_CLASS: StartupWMClass equal
    //! to the instance, then to the class, then the desktop id named after the instance, then the class.
    std::optional<std::string> nameFor(std::string_view instance, std::string_view wmClass) const;
    //! Scans again when one of the folders changed since the last scan; true when it did.
    bool refreshIfChanged();
    std::size_t size() const { return names.size(); }

  private:
    using Stamp = std::optional<std::filesystem::file_time_type>;

    void scan();
    std::vector<std::pair<std::filesystem::path, Stamp>> currentStamps() const;
    std::optional<std::string> byDesktopId(std::string_view wmClass) const;

    std::vector<std::filesystem::path> dirs;
    MessagesLocale locale;
    std::vector<std::string> names;
    std::unordered_map<std::string, std::size_t> byStartupWMClass;
    std::unordered_map<std::string, std::size_t> byId;
    std::vector<std::pair<std::filesystem::path, Stamp>> stamps;
};
