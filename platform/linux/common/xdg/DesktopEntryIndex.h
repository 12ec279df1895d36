#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Console.h"
#include "platform/linux/common/xdg/FolderWatch.h"
#include "platform/linux/common/xdg/MessagesLocale.h"

// The installed applications' names, read once from the XDG applications folders and answered from
// memory, matched to a window's WM_CLASS the way GNOME Shell matches them.
class DesktopEntryIndex {
  public:
    //! $XDG_DATA_HOME (default ~/.local/share) before $XDG_DATA_DIRS (default /usr/local/share:/usr/share),
    //! each with "applications" appended; relative entries are ignored, as the XDG rules say.
    //! The applications of the XDG folders in the environment, named in its messages locale.
    static DesktopEntryIndex fromEnvironment(Console& console);
    static std::vector<std::filesystem::path> applicationDirs(const char* dataHome, const char* dataDirs,
                                                              const char* home);

    struct Names {
        //! The Name for the messages locale: what the user knows the application by.
        std::string localized;
        //! The Name key itself.
        std::string untranslated;
    };

    //! Scans the folders, earlier ones first: the first file of a desktop id wins. A file that cannot be
    //! read is skipped with one line on the console, at each scan.
    DesktopEntryIndex(std::vector<std::filesystem::path> dirs, MessagesLocale locale, Console& console);

    //! The names of the application whose windows carry this WM_CLASS: StartupWMClass equal to the
    //! instance, then to the class, then the same ignoring case (KWin lower-cases XWayland classes), then
    //! the desktop id named after the instance, then the class (verbatim, canonical, ignoring case).
    std::optional<Names> namesFor(std::string_view instance, std::string_view wmClass) const;
    //! The names of the entry with this desktop id ("org.gnome.Console.desktop").
    std::optional<Names> namesForDesktopId(std::string_view id) const;
    //! The localized name of namesFor().
    std::optional<std::string> nameFor(std::string_view instance, std::string_view wmClass) const;
    //! A window as a compositor reports it: by its application id (a desktop file id) first, then by
    //! its instance and class, else its bare class; none when it has neither id nor class.
    std::optional<std::string> nameOfWindow(std::string_view appId, std::string_view instance,
                                            std::string_view wmClass) const;
    //! Scans again when one of the folders or an entry in them changed since the last scan; true when it
    //! did. Cheap: one read, plus a look for each folder that does not exist.
    bool refreshIfChanged();
    std::size_t size() const { return names.size(); }

  private:
    using Stamp = std::optional<std::filesystem::file_time_type>;

    void scan();
    void watchFolders();
    void add(const std::string& id, const std::filesystem::path& path);
    std::vector<std::pair<std::filesystem::path, Stamp>> currentStamps() const;
    std::optional<std::size_t> byDesktopId(std::string_view wmClass) const;

    std::vector<std::filesystem::path> dirs;
    MessagesLocale locale;
    Console& console;
    std::vector<Names> names;
    std::unordered_map<std::string, std::size_t> byStartupWMClass;
    std::unordered_map<std::string, std::size_t> byId;
    //! The same, keyed in lower case.
    std::unordered_map<std::string, std::size_t> byFoldedStartupWMClass;
    std::unordered_map<std::string, std::size_t> byFoldedId;
    std::vector<std::pair<std::filesystem::path, Stamp>> stamps;
    FolderWatch watch;
};
