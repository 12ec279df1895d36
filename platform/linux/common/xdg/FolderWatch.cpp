/*
 * Opens one inotify instance per arm() and puts a watch on each existing folder, while the names
 * of missing ones are kept in a list. changed() empties the queue of events and then looks for the
 * missing folders. The object owns the descriptor, and -1 stands for none.
 */
#include "platform/linux/common/xdg/FolderWatch.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>
#include <utility>

namespace {
constexpr std::uint32_t changes = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                  IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
}  // namespace

// The source is left with -1, so just one of the two objects closes the descriptor.
FolderWatch::FolderWatch(FolderWatch&& other) noexcept
    : fd(std::exchange(other.fd, -1)), missing(std::move(other.missing)) {}

FolderWatch& FolderWatch::operator=(FolderWatch&& other) noexcept {
    if (this != &other) {
        close();
        fd = std::exchange(other.fd, -1);
        missing = std::move(other.missing);
    }
    return *this;
}

FolderWatch::~FolderWatch() {
    close();
}

void FolderWatch::close() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

bool FolderWatch::arm(const std::vector<std::filesystem::path>& existing,
                      const std::vector<std::filesystem::path>& missingNow) {
    // A fresh instance: the old one's pending events are about folders as they were before the scan.
    close();
    missing = missingNow;
    fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    for (const auto& folder : existing) {
        if (::inotify_add_watch(fd, folder.c_str(), changes | IN_ONLYDIR | IN_DONT_FOLLOW) < 0 &&
            errno != ENOENT) {
            close();  // out of watches, most likely: the owner falls back to looking itself
            return false;
        }
    }
    return true;
}

bool FolderWatch::changed() {
    bool any = false;
    alignas(inotify_event) char events[4096];
    // The descriptor is non-blocking, so the loop ends once the queue is empty, and events read
    // here are not reported again. A missing folder that now exists keeps giving true until the
    // next arm().
    while (::read(fd, events, sizeof events) > 0) {
        any = true;
    }
    for (const auto& folder : missing) {
        std::error_code error;
        any = std::filesystem::is_directory(folder, error) || any;
    }
    return any;
}
