#include "LoadScout/ProcessTable.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "LoadScout/ProcStat.h"
#include "LoadScout/PsColumns.h"

namespace {

// What /proc/uptime says: boot time in seconds, cut to hundredths.
double secondsSinceBoot() {
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    auto hundredths =
        static_cast<std::uint64_t>(now.tv_sec) * 100 + static_cast<std::uint64_t>(now.tv_nsec) / 10000000;
    return static_cast<double>(hundredths) / 100.0;
}

std::size_t descriptorBudget() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 1024;
    }
    constexpr rlim_t reserve = 128;  // for the bus, pipes and whatever else the process opens
    return limit.rlim_cur > reserve * 2 ? static_cast<std::size_t>(limit.rlim_cur - reserve) : 0;
}

std::optional<pid_t> pidOf(const char* name) {
    pid_t pid = 0;
    const char* end = name + std::strlen(name);
    auto parsed = std::from_chars(name, end, pid);
    if (parsed.ec != std::errc() || parsed.ptr != end || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

struct Path {
    char text[48];
};

Path pathOf(pid_t pid, const char* file) {
    Path path{};
    auto end = std::to_chars(path.text, path.text + 16, pid).ptr;
    if (file) {
        *end++ = '/';
        std::strncpy(end, file, 24);
    }
    return path;
}

}  // namespace

ProcessTable::ProcessTable(std::string procRoot, std::string passwordFile)
    : procRoot(std::move(procRoot)),
      users(std::move(passwordFile)),
      listing(nullptr, &::closedir),
      ticksPerSecond(::sysconf(_SC_CLK_TCK)),
      budget(descriptorBudget()) {
    buffer.resize(PsColumns::commandLimit);
}

ProcessTable::~ProcessTable() = default;

bool ProcessTable::refreshEntries() {
    if (!listing) {
        root.reset(::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        int listed = root ? ::openat(root.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        listing.reset(listed >= 0 ? ::fdopendir(listed) : nullptr);
        if (!listing) {
            return false;
        }
    }
    ::rewinddir(listing.get());
    listed.clear();
    while (dirent* each = ::readdir(listing.get())) {
        if (auto pid = pidOf(each->d_name)) {
            listed.push_back(*pid);
        }
    }
    std::sort(listed.begin(), listed.end());
    // Keep what is still listed, in pid order, and make room for the new ones.
    std::vector<Entry> kept;
    kept.reserve(listed.size());
    auto old = entries.begin();
    for (pid_t pid : listed) {
        while (old != entries.end() && old->pid < pid) {
            forget(*old++);
        }
        if (old != entries.end() && old->pid == pid) {
            kept.push_back(std::move(*old++));
        } else {
            kept.push_back(Entry{pid, {}, {}, {}, {}, std::nullopt});
        }
    }
    for (; old != entries.end(); ++old) {
        forget(*old);
    }
    entries = std::move(kept);
    users.refresh();
    refreshKernelThreads();
    return true;
}

// Kernel threads are kthreadd's children, and their names are the kernel's own, never Claude's. One read
// of its list of children tells which of them are still the kernel threads they were at the last scan.
void ProcessTable::refreshKernelThreads() {
    kernelThreads.clear();
    if (!kthreaddLooked) {
        kthreaddLooked = true;
        Entry kthreadd{2, {}, {}, {}, {}, std::nullopt};
        auto spent = times(kthreadd);
        forget(kthreadd);
        if (spent && spent->kernelThread) {
            kthreaddChildren.reset(::openat(root.get(), "2/task/2/children", O_RDONLY | O_CLOEXEC));
        }
    }
    if (!kthreaddChildren) {
        return;
    }
    std::size_t total = 0;
    ssize_t count = 0;
    while (total < buffer.size() && (count = ::pread(kthreaddChildren.get(), buffer.data() + total,
                                                     buffer.size() - total, static_cast<off_t>(total))) > 0) {
        total += static_cast<std::size_t>(count);
    }
    if (count < 0 || total == buffer.size()) {
        kernelThreads.clear();  // cut short: read their names instead
        return;
    }
    const char* at = buffer.data();
    const char* end = at + total;
    pid_t pid = 0;
    while ((at = std::find_if(at, end, [](char c) { return c >= '0' && c <= '9'; })) != end) {
        at = std::from_chars(at, end, pid).ptr;
        kernelThreads.push_back(pid);
    }
    std::sort(kernelThreads.begin(), kernelThreads.end());
}

bool ProcessTable::stillKernelThread(const Entry& entry) const {
    return entry.kernelThread == true &&
           std::binary_search(kernelThreads.begin(), kernelThreads.end(), entry.pid);
}

void ProcessTable::forget(Entry& entry) {
    forget(entry.directory), forget(entry.cmdline), forget(entry.comm), forget(entry.stat);
    entry.kernelThread.reset();
}

void ProcessTable::forget(FileDescriptor& descriptor) {
    if (descriptor) {
        descriptor.reset();
        --held;
    }
}

// Keeps the descriptor while the budget allows, else hands it over as transient, closed after one use.
int ProcessTable::open(FileDescriptor& descriptor, FileDescriptor& transient, const char* path, int flags) {
    if (!descriptor && !transient) {
        int fd = ::openat(root.get(), path, flags | O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        if (held < budget) {
            descriptor.reset(fd);
            ++held;
        } else {
            transient.reset(fd);
        }
    }
    return descriptor ? descriptor.get() : transient.get();
}

std::optional<std::string_view> ProcessTable::read(Entry& entry, FileDescriptor Entry::*file,
                                                   const char* name, std::size_t limit) {
    FileDescriptor transient;
    // A held file of a process that exited fails; the pid may now be another process, whose files are all
    // opened afresh.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(entry.*file, transient, pathOf(entry.pid, name).text, O_RDONLY);
        if (fd < 0) {
            return std::nullopt;  // gone
        }
        std::size_t total = 0;
        ssize_t count = 0;
        // A read that fills less than it asked for has the whole file, as ps's own reader takes it: one
        // system call per file instead of a second one that only finds the end.
        while (total < limit &&
               (count = ::pread(fd, buffer.data() + total, limit - total, static_cast<off_t>(total))) > 0) {
            bool complete = static_cast<std::size_t>(count) < limit - total;
            total += static_cast<std::size_t>(count);
            if (complete) {
                break;
            }
        }
        if (count >= 0) {
            return std::string_view(buffer.data(), total);
        }
        forget(entry);
        transient.reset();
    }
    return std::nullopt;
}

std::optional<std::string_view> ProcessTable::comm(Entry& entry) {
    auto text = read(entry, &Entry::comm, "comm", 64);
    if (text && !text->empty() && text->back() == '\n') {
        text->remove_suffix(1);
    }
    return text;
}

std::optional<ProcStat> ProcessTable::times(Entry& entry) {
    auto text = read(entry, &Entry::stat, "stat", 1024);
    return text ? ProcStat::parse(*text) : std::nullopt;
}

std::optional<uid_t> ProcessTable::owner(Entry& entry) {
    FileDescriptor transient;
    int fd = open(entry.directory, transient, pathOf(entry.pid, nullptr).text, O_PATH | O_DIRECTORY);
    struct stat status {};
    // The held directory's owner is worked out afresh by each fstat, without a path lookup.
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        return std::nullopt;
    }
    return status.st_uid;
}

// The command first: its read fails for a process that is gone, which the owner's fstat does not notice.
bool ProcessTable::lineNamesClaude(Entry& entry) {
    if (stillKernelThread(entry)) {
        return users.namesClaude(0);  // kernel threads run as root
    }
    if (entry.kernelThread == true) {
        // Its name is all there is to read; its held file failing means another process has its pid.
        bool names = commNamesClaude(entry);
        if (entry.kernelThread) {
            return names || users.namesClaude(0);  // kernel threads run as root
        }
    }
    auto cmdline = read(entry, &Entry::cmdline, "cmdline", PsColumns::commandLimit);
    if (!cmdline) {
        return false;
    }
    if (!cmdline->empty()) {
        if (PsColumns::commandNamesClaude(*cmdline, {})) {
            return true;
        }
    } else {
        if (!entry.kernelThread) {
            auto spent = times(entry);
            entry.kernelThread = spent && spent->kernelThread;
        }
        if (stillKernelThread(entry)) {
            return users.namesClaude(0);
        }
        if (commNamesClaude(entry)) {
            return true;
        }
    }
    auto uid = owner(entry);
    return uid && users.namesClaude(*uid);
}

bool ProcessTable::commNamesClaude(Entry& entry) {
    auto name = comm(entry);
    return name && PsColumns::namesClaude(*name);
}

std::optional<double> ProcessTable::claudeCPUUsage() {
    if (!refreshEntries()) {
        return std::nullopt;
    }
    double boot = secondsSinceBoot();
    std::uint64_t tenths = 0;
    for (Entry& entry : entries) {
        if (!lineNamesClaude(entry)) {
            continue;
        }
        if (auto spent = times(entry)) {
            tenths += PsColumns::printedTenths(spent->ticks, spent->startTicks, boot, ticksPerSecond);
        }
    }
    return PsColumns::awkSum(tenths);
}

std::optional<bool> ProcessTable::isClaudeRunning() {
    if (!refreshEntries()) {
        return std::nullopt;
    }
    for (Entry& entry : entries) {
        if (comm(entry) == std::optional<std::string_view>("claude")) {
            return true;
        }
    }
    return false;
}
