#include "platform/linux/xdg/DesktopEntryIndex.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/linux/xdg/DesktopEntry.h"

namespace fs = std::filesystem;

namespace {

// No real desktop entry comes near this; a larger file is not read at all.
constexpr std::uintmax_t largestEntry = 1 << 20;

std::optional<std::string> readSmallFile(const fs::path& path) {
    std::error_code error;
    auto size = fs::file_size(path, error);
    if (error || size > largestEntry) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every folder below an applications root, the root first; links to folders are not followed.
std::vector<fs::path> foldersBelow(const fs::path& root) {
    std::vector<fs::path> folders;
    std::error_code error;
    // This check follows links, so a root may itself be a link to a folder. An empty result means
    // that the root is not an existing folder, which currentStamps() relies on.
    if (!fs::is_directory(root, error)) {
        return folders;
    }
    folders.push_back(root);
    // An error while walking ends the loop and keeps the folders found so far.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_directory(error) && !it->is_symlink(error)) {
            folders.push_back(it->path());
        }
    }
    return folders;
}

// Lower-cases ASCII letters only and turns spaces into hyphens, so "Text Editor" becomes
// "text-editor". Bytes of multi-byte UTF-8 characters pass through unchanged.
std::string canonicalId(std::string_view wmClass) {
    std::string id(wmClass);
    for (char& c : id) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (c == ' ') {
            c = '-';
        }
    }
    return id;
}

}  // namespace

std::vector<fs::path> DesktopEntryIndex::applicationDirs(const char* dataHome, const char* dataDirs,
                                                         const char* home) {
    std::vector<fs::path> result;
    const auto add = [&result](std::string_view base) {
        // Drops empty pieces as well, such as the middle one of "/a::/b".
        if (!base.empty() && base.front() == '/') {
            result.push_back(fs::path(base) / "applications");
        }
    };
    // A relative dataHome is dropped by add() and still keeps home from being tried; only an unset
    // or empty one leads to the default.
    if (dataHome != nullptr && *dataHome != '\0') {
        add(dataHome);
    } else if (home != nullptr && *home != '\0') {
        add(std::string(home) + "/.local/share");
    }
    std::string_view dirs =
        dataDirs != nullptr && *dataDirs != '\0' ? dataDirs : "/usr/local/share:/usr/share";
    while (true) {
        auto colon = dirs.find(':');
        // Without a colon left, substr() takes the whole rest, so the last folder is added before
        // the loop ends.
        add(dirs.substr(0, colon));
        if (colon == std::string_view::npos) {
            break;
        }
        dirs.remove_prefix(colon + 1);
    }
    return result;
}

DesktopEntryIndex::DesktopEntryIndex(std::vector<fs::path> dirs, MessagesLocale locale)
    : dirs(std::move(dirs)), locale(std::move(locale)) {
    scan();
}

void DesktopEntryIndex::scan() {
    names.clear();
    byStartupWMClass.clear();
    byId.clear();
    stamps = currentStamps();
    std::unordered_map<std::string, bool> seenIds;
    for (const auto& root : dirs) {
        std::vector<std::pair<std::string, fs::path>> files;
        for (const auto& folder : foldersBelow(root)) {
            std::error_code error;
            for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
                const auto& path = it->path();
                if (path.extension() != ".desktop" || !it->is_regular_file(error)) {
                    continue;
                }
                std::string id = path.lexically_relative(root).generic_string();
                std::replace(id.begin(), id.end(), '/', '-');
                files.emplace_back(std::move(id), path);
            }
        }
        std::sort(files.begin(), files.end());
        for (const auto& [id, path] : files) {
            // The first file of an id decides, even when it hides the application or cannot be read.
            if (!seenIds.emplace(id, true).second) {
                continue;
            }
            auto bytes = readSmallFile(path);
            auto entry = bytes ? DesktopEntry::parse(*bytes) : std::nullopt;
            if (!entry || entry->hidden || entry->type != "Application") {
                continue;
            }
            auto name = entry->localizedName(locale);
            if (!name) {
                continue;
            }
            std::size_t index = names.size();
            names.push_back(std::move(*name));
            byId.emplace(id, index);
            if (entry->startupWMClass) {
                byStartupWMClass.emplace(*entry->startupWMClass, index);
            }
        }
    }
}

std::vector<std::pair<fs::path, DesktopEntryIndex::Stamp>> DesktopEntryIndex::currentStamps() const {
    std::vector<std::pair<fs::path, Stamp>> result;
    for (const auto& root : dirs) {
        auto folders = foldersBelow(root);
        if (folders.empty()) {
            // A missing root is listed without a time, so that its later appearance makes the
            // lists differ and watchFolders() knows to look for it.
            result.emplace_back(root, std::nullopt);
        }
        for (auto& folder : folders) {
            std::error_code error;
            // Read before the path is moved into the result on the next line. A folder whose time
            // cannot be read gets no stamp and counts as missing.
            auto time = fs::last_write_time(folder, error);
            result.emplace_back(std::move(folder), error ? Stamp() : Stamp(time));
        }
    }
    return result;
}

bool DesktopEntryIndex::refreshIfChanged() {
    if (currentStamps() == stamps) {
        return false;
    }
    scan();
    return true;
}

std::optional<std::string> DesktopEntryIndex::byDesktopId(std::string_view wmClass) const {
    if (wmClass.empty()) {
        return std::nullopt;
    }
    for (const auto& id : {std::string(wmClass) + ".desktop", canonicalId(wmClass) + ".desktop"}) {
        if (auto found = byId.find(id); found != byId.end()) {
            return names[found->second];
        }
    }
    return std::nullopt;
}

std::optional<std::string> DesktopEntryIndex::nameFor(std::string_view instance,
                                                      std::string_view wmClass) const {
    for (auto key : {instance, wmClass}) {
        if (key.empty()) {
            continue;
        }
        if (auto found = byStartupWMClass.find(std::string(key)); found != byStartupWMClass.end()) {
            return names[found->second];
        }
    }
    if (auto name = byDesktopId(instance)) {
        return name;
    }
    return byDesktopId(wmClass);
}
