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

ProcessTable::ProcessTable(RunClock& clock, std::string procRoot, std::string passwordFile)
    : clock(clock),
      procRoot(std::move(procRoot)),
      users(std::move(passwordFile)),
      listing(nullptr, &::closedir),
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
        loadAverage.reset(::openat(root.get(), "loadavg", O_RDONLY | O_CLOEXEC));
    }
    // Pids are handed out in turn: the new processes are among those after the last one seen. Without a
    // new pid the known processes are all there is, less those gone, which their next read finds out.
    auto last = lastPidHandedOut();
    if (!last || !lastPid || *last < *lastPid || *last - *lastPid > maxProbed) {
        list();
    } else {
        for (pid_t pid = *lastPid + 1; pid <= *last; ++pid) {
            probe(pid);
        }
    }
    lastPid = last;
    users.refresh();
    refreshKernelThreads();
    return true;
}

// This pid namespace's last pid handed out, threads' included; none when unknown.
std::optional<pid_t> ProcessTable::lastPidHandedOut() {
    if (!loadAverage) {
        return std::nullopt;
    }
    char text[128];
    ssize_t count = ::pread(loadAverage.get(), text, sizeof text, 0);
    std::string_view line(text, count > 0 ? static_cast<std::size_t>(count) : 0);
    while (!line.empty() && line.back() == '\n') {
        line.remove_suffix(1);
    }
    auto space = line.rfind(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    return pidOf(std::string(line.substr(space + 1)).c_str());
}

// A pid handed out since the last read: a process of its own, not a thread of one, is taken in.
void ProcessTable::probe(pid_t pid) {
    FileDescriptor status(::openat(root.get(), pathOf(pid, "status").text, O_RDONLY | O_CLOEXEC));
    struct stat folder {};
    if (!status || ::fstatat(root.get(), pathOf(pid, nullptr).text, &folder, 0) != 0) {
        return;
    }
    ssize_t count = ::pread(status.get(), buffer.data(), 512, 0);
    std::string_view text(buffer.data(), count > 0 ? static_cast<std::size_t>(count) : 0);
    std::string tgid = "\nTgid:\t" + std::to_string(pid) + "\n";
    if (text.find(tgid) == std::string_view::npos) {
        return;
    }
    auto at = std::lower_bound(entries.begin(), entries.end(), pid,
                               [](const Entry& entry, pid_t each) { return entry.pid < each; });
    if (at != entries.end() && at->pid == pid) {
        forget(*at);  // its pid handed out again
        *at = Entry::fresh(pid, folder.st_ino);
    } else {
        entries.insert(at, Entry::fresh(pid, folder.st_ino));
    }
}

void ProcessTable::list() {
    ::rewinddir(listing.get());
    listed.clear();
    while (dirent* each = ::readdir(listing.get())) {
        if (auto pid = pidOf(each->d_name)) {
            listed.push_back(Listed{*pid, each->d_ino});
        }
    }
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.pid < b.pid; });
    // Keep what is still listed, in pid order, and make room for the new ones.
    std::vector<Entry> kept;
    kept.reserve(listed.size());
    auto old = entries.begin();
    for (const Listed& each : listed) {
        while (old != entries.end() && old->pid < each.pid) {
            forget(*old++);
        }
        if (old != entries.end() && old->pid == each.pid && old->inode == each.inode) {
            kept.push_back(std::move(*old++));
        } else {
            if (old != entries.end() && old->pid == each.pid) {
                forget(*old++);
            }
            kept.push_back(Entry::fresh(each.pid, each.inode));
        }
    }
    for (; old != entries.end(); ++old) {
        forget(*old);
    }
    entries = std::move(kept);
}

// Kernel threads are kthreadd's children, and their names are the kernel's own, never Claude's. One read
// of its list of children tells which of them are still the kernel threads they were at the last scan.
void ProcessTable::refreshKernelThreads() {
    kernelThreads.clear();
    if (!kthreaddLooked) {
        kthreaddLooked = true;
        Entry kthreadd = Entry::fresh(2, 0);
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

ProcessTable::Entry ProcessTable::Entry::fresh(pid_t pid, ino_t inode) {
    Entry entry;
    entry.pid = pid;
    entry.inode = inode;
    return entry;
}

void ProcessTable::forget(Entry& entry) {
    forget(entry.directory), forget(entry.cmdline), forget(entry.comm), forget(entry.stat);
    entry.kernelThread.reset();
    entry.ran.reset();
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
            entry.gone = true;
            return std::nullopt;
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
        entry.gone = true;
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
        if (PsColumns::commandNamesClaude(*cmdline, {}, patterns)) {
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
    return name && PsColumns::namesClaude(*name, patterns);
}

void ProcessTable::recheck(Entry& entry, MonotonicInstant now) {
    // A process first seen now is looked at again sooner, by its pid, so that the looks at a table found
    // at once spread over the requests that follow instead of all falling on one.
    constexpr int shares = 8;
    bool first = !entry.recheckAt;
    entry.recheckAt = now + std::chrono::duration_cast<MonotonicInstant::duration>(
                                first ? recheckPeriod * (1 + entry.pid % shares) / shares : recheckPeriod);
    if (stillKernelThread(entry)) {
        entry.matches = users.namesClaude(0);  // nothing of it is read: kernel threads run as root
        return;
    }
    // Taken before the line, so that a change made after it shows at the next look.
    auto hasRun = clock.ranNanoseconds(entry.pid);
    if (!hasRun || hasRun != entry.ran) {
        entry.matches = lineNamesClaude(entry);
        entry.ran = hasRun;
    }
}

std::optional<ClaudeTimes> ProcessTable::claudeTimes(MonotonicInstant now) {
    ClaudeTimes found{secondsSinceBoot(), {}};
    if (!refreshEntries()) {
        return std::nullopt;
    }
    for (Entry& entry : entries) {
        // A request a little early still counts as due: at one a second, the next one would be late.
        constexpr auto early = std::chrono::milliseconds(250);
        if (!entry.recheckAt || now + early >= *entry.recheckAt) {
            recheck(entry, now);
        }
        if (!entry.matches || entry.gone) {
            continue;
        }
        if (auto spent = times(entry)) {
            found.processes.push_back(ProcessTimes{entry.pid, spent->startTicks, spent->ticks});
        }
    }
    std::erase_if(entries, [this](Entry& entry) {
        if (entry.gone) {
            forget(entry);
        }
        return entry.gone;
    });
    return found;
}

void ProcessTable::setPatterns(const std::vector<std::string>& newPatterns) {
    if (newPatterns == patterns) {
        return;
    }
    patterns = newPatterns;
    users.setPatterns(patterns);
    for (Entry& entry : entries) {
        entry.recheckAt.reset();
        entry.ran.reset();
    }
}

std::optional<bool> ProcessTable::isClaudeRunning() {
    if (!refreshEntries()) {
        return std::nullopt;
    }
    bool named = false;
    for (Entry& entry : entries) {
        if (comm(entry) == std::optional<std::string_view>("claude")) {
            named = true;
            break;
        }
    }
    std::erase_if(entries, [this](Entry& entry) {
        if (entry.gone) {
            forget(entry);
        }
        return entry.gone;
    });
    return named;
}
