#pragma once

#include <cstdint>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "LoadScout/FileDescriptor.h"
#include "LoadScout/ProcStat.h"
#include "LoadScout/UserNames.h"

// Reads the process table from /proc without starting a process, and answers what `ps aux | grep -E
// '[c]laude|[a]nthropic'` summed and what `pgrep -x claude` found. It keeps each process's files open
// between scans (they read afresh at offset 0, also after an exec), so a scan costs a few system calls per
// process. Not for use from two threads at once.
class ProcessTable {
  public:
    explicit ProcessTable(std::string procRoot = "/proc", std::string passwordFile = "/etc/passwd");
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;
    ~ProcessTable();

    //! The %CPU sum over the matching lines, as the pipeline prints it; none when /proc cannot be read.
    std::optional<double> claudeCPUUsage();
    //! Whether a process is named exactly claude; none when /proc cannot be read.
    std::optional<bool> isClaudeRunning();

    //! Descriptors held open right now.
    std::size_t heldDescriptors() const { return held; }

  private:
    struct Entry {
        pid_t pid;
        FileDescriptor directory;  // its owner is the effective uid, the one ps prints
        FileDescriptor cmdline;
        FileDescriptor comm;
        FileDescriptor stat;
        std::optional<bool> kernelThread;  // known once its command line was seen empty
    };

    bool refreshEntries();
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

    std::string procRoot;
    UserNames users;
    FileDescriptor root;
    std::unique_ptr<DIR, int (*)(DIR*)> listing;
    long ticksPerSecond;
    std::size_t budget;  // descriptors it may hold, well inside the process's limit
    std::size_t held = 0;
    std::vector<Entry> entries;  // by pid
    std::vector<pid_t> listed;
    FileDescriptor kthreaddChildren;  // none in a PID namespace, where pid 2 is no kernel thread
    bool kthreaddLooked = false;
    std::vector<pid_t> kernelThreads;  // kthreadd's children at this scan, sorted
    std::string buffer;
};
