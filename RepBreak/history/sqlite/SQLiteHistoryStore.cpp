/*
 * Runs the database on a serial queue and sends results back as main-loop tasks. open() and
 * append() only post work; openOnWorker() prepares folder and file there, and fail() shuts
 * everything down at the first error. `failed` and `database` belong to the worker, so they need
 * no lock.
 */
#include "RepBreak/history/sqlite/SQLiteHistoryStore.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <utility>

namespace {

//! Makes the folders above the file, as `mkdir -p` would, private to the user.
bool makeParents(const std::string& file, std::string& error) {
    // Starts at 1 to pass over the root slash: "/a/b/c.sqlite" makes "/a", then "/a/b". Folders
    // that exist already keep their permissions.
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
         slash = file.find('/', slash + 1)) {
        std::string folder = file.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            error = folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

}  // namespace

SQLiteHistoryStore::SQLiteHistoryStore(Ports ports, std::optional<std::string> path)
    : ports(ports), path(std::move(path)) {}

SQLiteHistoryStore::~SQLiteHistoryStore() = default;

void SQLiteHistoryStore::fail(const std::string& reason) {
    if (failed) {
        return;
    }
    failed = true;
    database.reset();
    std::string line = "\u26A0\uFE0F [Rep-Break] Workout history unavailable (" +
                       path.value_or("no home folder") + ": " + reason + ") - continuing without history";
    // Captures the console and copies, not `this`, so the task does not depend on the store still
    // existing.
    ports.mainLoop.post([&console = ports.console, line, lost = onLost] {
        console.print(line);
        if (lost) {
            lost();
        }
    });
}

bool SQLiteHistoryStore::openOnWorker() {
    std::string error;
    if (!path) {
        fail("no folder for application data");
        return false;
    }
    if (!makeParents(*path, error)) {
        fail(error);
        return false;
    }
    database = HistoryDatabase::open(*path, HistoryDatabase::Access::readWrite, error);
    if (!database) {
        fail(error);
        return false;
    }
    return true;
}

void SQLiteHistoryStore::open(Loaded loaded, Lost lost) {
    // Set before the first task is posted, because fail() reads it on the worker.
    onLost = std::move(lost);
    queue.post([this, loaded = std::move(loaded)] {
        std::optional<std::vector<HistoryDay>> days;
        std::string error;
        if (openOnWorker()) {
            days = database->days(error);
            if (!days) {
                fail(error);
            }
        }
        // Without days `loaded` is not called; fail() has already posted `lost` instead.
        if (days) {
            ports.mainLoop.post([loaded, days = std::move(days)]() mutable { loaded(std::move(days)); });
        }
    });
}

void SQLiteHistoryStore::append(const WorkoutRecord& record, Written written) {
    queue.post([this, record, written = std::move(written)] {
        std::string error;
        bool kept = !failed && database && database->insert(record, error);
        if (!failed && !kept) {
            fail(error);
        }
        // Answers even after a failure, with false. A `lost` posted by fail() just above comes
        // before this answer.
        ports.mainLoop.post([written, kept] { written(kept); });
    });
}
