#pragma once

#include <cstdint>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "LoadScout/ClaudeTimes.h"
#include "LoadScout/FileDescriptor.h"
#include "LoadScout/ProcStat.h"
#include "LoadScout/RunClock.h"
#include "LoadScout/UserNames.h"
#include "base/Time.h"

// Reads the process table from /proc without starting a process: the CPU times of the processes whose
// `ps aux` line names claude or anthropic (the lines `grep -E '[c]laude|[a]nthropic'` keeps), and what
// `pgrep -x claude` finds. A read costs what changed since the last one. Pids are handed out in turn and
// /proc/loadavg tells the last one, so new processes are looked up by pid (/proc is listed when there are
// many); a process's line is read when it is new and, when it ran since (by its run clock), again at least
// every recheckPeriod, so a changed command line, name or owner shows within that; only the matching
// processes' times are read each time.
// Each process's files stay open between reads (they read afresh at offset 0, also after an exec). Not
// for use from two threads at once.
class ProcessTable {
  public:
    static constexpr Seconds recheckPeriod{2.0};

    //! A process that has not run since its line was read cannot have changed it (an exec, a new title,
    //! name or owner are its own doing): the clock tells which lines need reading again.
    explicit ProcessTable(RunClock& clock, std::string procRoot = "/proc",
                          std::string passwordFile = "/etc/passwd");
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;
    ~ProcessTable();

    //! The matching processes' CPU times; none when /proc cannot be read.
    std::optional<ClaudeTimes> claudeTimes(MonotonicInstant now);
    //! Matches also the processes whose ps line holds one of these (checked) patterns from now on; every
    //! process is looked at again at the next read when they change.
    void setPatterns(const std::vector<std::string>& patterns);
    const std::vector<std::string>& currentPatterns() const { return patterns; }
    //! Whether a process is named exactly claude; none when /proc cannot be read.
    std::optional<bool> isClaudeRunning();

    //! Descriptors held open right now.
    std::size_t heldDescriptors() const { return held; }

  private:
    struct Entry {
        static Entry fresh(pid_t pid, ino_t inode);

        pid_t pid = 0;
        ino_t inode = 0;           // of its folder: a pid handed out again lists with another one
        FileDescriptor directory;  // its owner is the effective uid, the one ps prints
        FileDescriptor cmdline;
        FileDescriptor comm;
        FileDescriptor stat;
        std::optional<bool> kernelThread;  // known once its command line was seen empty
        bool matches = false;
        bool gone = false;
        std::optional<MonotonicInstant> recheckAt;  // none until its line was first read
        std::optional<std::uint64_t> ran;           // what it had run when its line was read
    };
    struct Listed {
        pid_t pid;
        ino_t inode;
    };

    bool refreshEntries();
    std::optional<pid_t> lastPidHandedOut();
    void probe(pid_t pid);
    void list();
    void recheck(Entry& entry, MonotonicInstant now);
    void refreshKernelThreads();
    bool stillKernelThread(const Entry& entry) const;
    bool lineNamesClaude(Entry& entry);
    bool commNamesClaude(Entry& entry);
    std::optional<std::string_view> read(Entry& entry, FileDescriptor Entry::*file, const char* name,
                                         std::size_t limit);
    std::optional<std::string_view> comm(Entry& entry);
    std::optional<ProcStat> times(Entry& entry);
    std::optional<uid_t> owner(Entry& entry);
    int open(FileDescriptor& descriptor, FileDescriptor& transient, const char* path, int flags);
    void forget(Entry& entry);
    void forget(FileDescriptor& descriptor);

    RunClock& clock;
    std::string procRoot;
    UserNames users;
    FileDescriptor root;
    std::unique_ptr<DIR, int (*)(DIR*)> listing;
    std::size_t budget;  // descriptors it may hold, well inside the process's limit
    std::size_t held = 0;
    std::vector<Entry> entries;  // by pid
    std::vector<Listed> listed;
    FileDescriptor loadAverage;
    std::optional<pid_t> lastPid;           // handed out before the last read
    static constexpr pid_t maxProbed = 64;  // more new pids than this: /proc is listed
    FileDescriptor kthreaddChildren;        // none in a PID namespace, where pid 2 is no kernel thread
    bool kthreaddLooked = false;
    std::vector<pid_t> kernelThreads;  // kthreadd's children at this scan, sorted
    std::string buffer;
    std::vector<std::string> patterns;
};
