/*
 * Finds the desktop entries below the applications folders and answers which application name
 * belongs to a window. scan() rebuilds everything: a list of names, and four maps that lead from
 * desktop ids and StartupWMClass values, exact and in lower case, to positions in that list.
 * Lookups read only these maps, so changes on disk show up after refreshIfChanged() has noticed
 * them and scanned again. nameOfWindow() tries the app id, then instance and class, and at last
 * gives the class itself.
 */
#include "platform/linux/common/xdg/DesktopEntryIndex.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/linux/common/xdg/DesktopEntry.h"
#include "platform/linux/common/xdg/SafeText.h"

namespace fs = std::filesystem;

namespace {

// No real desktop entry comes near this; a larger file is not read at all.
constexpr std::size_t largestEntry = 1 << 20;

// The file's bytes, or why they cannot be had. Reads what the descriptor gives, since the size a file
// reports can be wrong (0 on /proc and on some network and FUSE file systems), and never blocks on a
// FIFO or a device.
struct FileRead {
    // Set, though maybe empty, when the file was read; without it, failure says why.
    std::optional<std::string> bytes;
    std::string failure;
};

FileRead failed(std::string why) {
    return FileRead{std::nullopt, std::move(why)};
}

FileRead readSmallFile(const fs::path& path) {
    // O_NONBLOCK keeps the open from waiting for a FIFO's writer, and O_NOCTTY keeps a terminal
    // from becoming ours.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return failed(std::generic_category().message(errno));
    }
    struct stat status {};
    // Checked on the open descriptor rather than the path, so it concerns the very file that is
    // read below.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return failed("not a regular file");
    }
    std::string bytes;
    char buffer[16384];
    while (true) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Kept before close(), which may overwrite errno.
            int error = errno;
            close(fd);
            return failed(std::generic_category().message(error));
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        // Checked after every read, so memory goes at most one 16 KiB buffer over the limit. A
        // file of exactly 1 MiB is accepted.
        if (bytes.size() > largestEntry) {
            close(fd);
            return failed("larger than 1 MiB");
        }
    }
    close(fd);
    return FileRead{std::move(bytes), {}};
}

// Every folder below an applications root, the root first; links to folders are not followed.
std::vector<fs::path> foldersBelow(const fs::path& root) {
    std::vector<fs::path> folders;
    std::error_code error;
    if (!fs::is_directory(root, error)) {
        // An empty result means that the root is missing, which currentStamps() relies on.
        return folders;
    }
    folders.push_back(root);
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        // is_directory() follows links, so the second test is what keeps linked folders, and loops
        // through them, out.
        if (it->is_directory(error) && !it->is_symlink(error)) {
            folders.push_back(it->path());
        }
    }
    return folders;
}

// Folds ASCII letters only, whatever the C locale; the bytes of other UTF-8 characters stay as
// they are.
std::string folded(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

// Turns a class such as "My App" into "my-app", the way ids are commonly written.
std::string canonicalId(std::string_view wmClass) {
    std::string id = folded(wmClass);
    std::ranges::replace(id, ' ', '-');
    return id;
}

std::optional<std::size_t> lookUp(const std::unordered_map<std::string, std::size_t>& map,
                                  const std::string& key) {
    auto found = map.find(key);
    return found != map.end() ? std::optional(found->second) : std::nullopt;
}

}  // namespace

// The order of the result is the precedence: the user's own folder comes first, and scan() lets
// the first file of an id win.
std::vector<fs::path> DesktopEntryIndex::applicationDirs(const char* dataHome, const char* dataDirs,
                                                         const char* home) {
    std::vector<fs::path> result;
    const auto add = [&result](std::string_view base) {
        // Relative and empty parts are dropped, so "/a::b:/c" gives only /a/applications and
        // /c/applications.
        if (!base.empty() && base.front() == '/') {
            result.push_back(fs::path(base) / "applications");
        }
    };
    if (dataHome != nullptr && *dataHome != '\0') {
        // A relative value takes this branch too and is then dropped by add(), with no fallback to
        // the home folder.
        add(dataHome);
    } else if (home != nullptr && *home != '\0') {
        add(std::string(home) + "/.local/share");
    }
    std::string_view dirs =
        dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    while (true) {
        auto colon = dirs.find(':');
        add(dirs.substr(0, colon));
        if (colon == std::string_view::npos) {
            break;
        }
        dirs.remove_prefix(colon + 1);
    }
    return result;
}

DesktopEntryIndex::DesktopEntryIndex(std::vector<fs::path> dirs, MessagesLocale locale, Console& console)
    : dirs(std::move(dirs)), locale(std::move(locale)), console(console) {
    scan();
}

void DesktopEntryIndex::scan() {
    // All are cleared together, since the maps hold positions in names and an old one would point
    // at another application.
    names.clear();
    byStartupWMClass.clear();
    byId.clear();
    byFoldedStartupWMClass.clear();
    byFoldedId.clear();
    // Stamps and watch are taken before the files are read, so a change during the scan is noticed
    // by the next refresh instead of being lost.
    stamps = currentStamps();
    watchFolders();
    // Shared by all roots, which lets an entry in an earlier root replace one of the same id in a
    // later root.
    std::unordered_map<std::string, bool> seenIds;
    for (const auto& root : dirs) {
        std::vector<std::pair<std::string, fs::path>> files;
        for (const auto& folder : foldersBelow(root)) {
            std::error_code error;
            for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
                const auto& path = it->path();
                std::error_code ignored;
                // Folders (and links to them) are searched as folders, whatever their name.
                if (path.extension() != ".desktop" || it->is_directory(ignored)) {
                    continue;
                }
                // The id is the path below the root with dashes for slashes: tools/edit.desktop
                // becomes "tools-edit.desktop".
                std::string id = path.lexically_relative(root).generic_string();
                std::replace(id.begin(), id.end(), '/', '-');
                files.emplace_back(std::move(id), path);
            }
        }
        // Folders list their files in no fixed order; sorting makes the winner the same on every
        // scan when two paths give one id or two entries share a class.
        std::sort(files.begin(), files.end());
        for (const auto& [id, path] : files) {
            // The first file of an id decides, even when it hides the application or cannot be read.
            if (seenIds.emplace(id, true).second) {
                add(id, path);
            }
        }
    }
}

void DesktopEntryIndex::add(const std::string& id, const fs::path& path) {
    auto file = readSmallFile(path);
    if (!file.bytes) {
        console.print("\u26A0\uFE0F [Rep-Break] Skipped desktop entry " + SafeText::forLog(path.native()) +
                      ": " + file.failure);
        return;
    }
    auto entry = DesktopEntry::parse(*file.bytes);
    // NoDisplay is not a reason to skip: an entry kept out of menus can still name its windows.
    if (!entry || entry->hidden || entry->type != "Application" || !entry->name) {
        return;
    }
    std::size_t index = names.size();
    // localizedName() is empty only without a Name, which was ruled out above, so it can be
    // dereferenced.
    names.push_back(Names{*entry->localizedName(locale), *entry->name});
    byId.emplace(id, index);
    // emplace() keeps what is there, so when two ids differ only in case the earlier entry holds
    // the folded key. The class maps below work the same way.
    byFoldedId.emplace(folded(id), index);
    if (entry->startupWMClass) {
        byStartupWMClass.emplace(*entry->startupWMClass, index);
        byFoldedStartupWMClass.emplace(folded(*entry->startupWMClass), index);
    }
}

std::vector<std::pair<fs::path, DesktopEntryIndex::Stamp>> DesktopEntryIndex::currentStamps() const {
    std::vector<std::pair<fs::path, Stamp>> result;
    for (const auto& root : dirs) {
        auto folders = foldersBelow(root);
        if (folders.empty()) {
            // A missing root is recorded without a time, so its later appearance makes the stamps
            // differ.
            result.emplace_back(root, std::nullopt);
        }
        for (auto& folder : folders) {
            std::error_code error;
            auto time = fs::last_write_time(folder, error);
            result.emplace_back(std::move(folder), error ? Stamp() : Stamp(time));
        }
    }
    return result;
}

// Sorts the stamped folders for the watch; one whose time could not be read counts as missing.
void DesktopEntryIndex::watchFolders() {
    std::vector<fs::path> existing;
    std::vector<fs::path> missing;
    for (const auto& [folder, stamp] : stamps) {
        (stamp ? existing : missing).push_back(folder);
    }
    watch.arm(existing, missing);
}

bool DesktopEntryIndex::refreshIfChanged() {
    // Without inotify, the folders' times tell; they miss an entry rewritten in place.
    if (watch.armed() ? !watch.changed() : currentStamps() == stamps) {
        return false;
    }
    // Scanning also takes new stamps and arms the watch again, so folders created since are
    // covered from now on.
    scan();
    return true;
}

// Tries the id as given, then in its usual spelling, then without regard to case. For "My App"
// these are "My App.desktop", "my-app.desktop" and, among the folded ids, "my app.desktop".
std::optional<std::size_t> DesktopEntryIndex::byDesktopId(std::string_view wmClass) const {
    if (wmClass.empty()) {
        return std::nullopt;
    }
    for (const auto& id : {std::string(wmClass) + ".desktop", canonicalId(wmClass) + ".desktop"}) {
        if (auto found = lookUp(byId, id)) {
            return found;
        }
    }
    return lookUp(byFoldedId, folded(wmClass) + ".desktop");
}

std::optional<DesktopEntryIndex::Names> DesktopEntryIndex::namesFor(std::string_view instance,
                                                                    std::string_view wmClass) const {
    // Exact matches for both keys come before any that ignore case, so an exact class beats an
    // instance that differs in case. Desktop ids are tried only after StartupWMClass has failed
    // altogether.
    for (bool ignoringCase : {false, true}) {
        for (auto key : {instance, wmClass}) {
            if (key.empty()) {
                continue;
            }
            if (auto found = ignoringCase ? lookUp(byFoldedStartupWMClass, folded(key))
                                          : lookUp(byStartupWMClass, std::string(key))) {
                return names[*found];
            }
        }
    }
    auto index = byDesktopId(instance);
    if (!index) {
        index = byDesktopId(wmClass);
    }
    return index ? std::optional(names[*index]) : std::nullopt;
}

std::optional<DesktopEntryIndex::Names> DesktopEntryIndex::namesForDesktopId(std::string_view id) const {
    // Exact match only; the id must carry its ".desktop" ending, as the keys do.
    auto found = byId.find(std::string(id));
    return found != byId.end() ? std::optional(names[found->second]) : std::nullopt;
}

std::optional<std::string> DesktopEntryIndex::nameFor(std::string_view instance,
                                                      std::string_view wmClass) const {
    auto found = namesFor(instance, wmClass);
    return found ? std::optional(found->localized) : std::nullopt;
}

std::optional<std::string> DesktopEntryIndex::nameOfWindow(std::string_view appId, std::string_view instance,
                                                           std::string_view wmClass) const {
    if (!appId.empty()) {
        // A Wayland window has one id rather than a pair, so it stands for both instance and
        // class.
        if (auto name = nameFor(appId, appId)) {
            return name;
        }
    }
    if (auto name = nameFor(instance, wmClass)) {
        return name;
    }
    // With no entry found the class serves as the name, and an empty class gives none.
    return wmClass.empty() ? std::nullopt : std::optional<std::string>(wmClass);
}

// getenv() gives null for an unset variable, which applicationDirs() treats like an empty one.
DesktopEntryIndex DesktopEntryIndex::fromEnvironment(Console& console) {
    return DesktopEntryIndex(
        applicationDirs(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_DATA_DIRS"), std::getenv("HOME")),
        MessagesLocale::fromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                        std::getenv("LANG")),
        console);
}
