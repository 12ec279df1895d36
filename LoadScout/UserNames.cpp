/*
 * Answers whether a uid's user name matches Claude or the extra patterns, and caches that verdict
 * per uid. Because verdicts are kept rather than names, both a changed password file and new
 * patterns empty the cache.
 */
#include "LoadScout/UserNames.h"

#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <vector>

#include "LoadScout/PsColumns.h"

namespace {

std::optional<std::string> nameOf(std::uint32_t uid) {
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    // Doubles the buffer from 4096 bytes up to 1 MiB while the entry does not fit; `found` stays
    // null for an unknown uid.
    while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < 1 << 20) {
        buffer.resize(buffer.size() * 2);
    }
    if (!found || !found->pw_name) {
        return std::nullopt;
    }
    return std::string(found->pw_name);
}

}  // namespace

void UserNames::refresh() {
    struct stat now {};
    if (::stat(passwordFile.c_str(), &now) != 0) {
        // A missing file compares as all zeros, so its disappearance clears the cache once, not on
        // every scan.
        now = {};
    }
    if (now.st_dev != device || now.st_ino != inode || now.st_size != size ||
        now.st_mtim.tv_sec != modified.tv_sec || now.st_mtim.tv_nsec != modified.tv_nsec) {
        known.clear();
        device = now.st_dev;
        inode = now.st_ino;
        size = now.st_size;
        modified = now.st_mtim;
    }
}

void UserNames::setPatterns(const std::vector<std::string>& newPatterns) {
    patterns = newPatterns;
    known.clear();
}

bool UserNames::namesClaude(std::uint32_t uid) {
    auto found = known.find(uid);
    if (found == known.end()) {
        found = known.emplace(uid, PsColumns::namesClaude(PsColumns::user(nameOf(uid), uid), patterns)).first;
    }
    return found->second;
}
