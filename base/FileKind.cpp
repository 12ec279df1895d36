#include "base/FileKind.h"

#include <sys/stat.h>

namespace FileKind {

std::optional<std::string> otherThanRegular(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    if (S_ISFIFO(status.st_mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(status.st_mode)) {
        return "a character device";
    }
    if (S_ISBLK(status.st_mode)) {
        return "a block device";
    }
    if (S_ISSOCK(status.st_mode)) {
        return "a socket";
    }
    if (S_ISDIR(status.st_mode)) {
        return "a folder";
    }
    return "not a regular file";
}

}  // namespace FileKind
