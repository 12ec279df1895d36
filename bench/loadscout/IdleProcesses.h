#pragma once

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// The pids /proc lists now, as its folder names.
inline std::vector<std::string> listedPids() {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string name = entry.path().filename();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) {
            found.push_back(std::move(name));
        }
    }
    return found;
}

// Sleepers until /proc lists the given number of processes, one in 60 with claude on its line; killed at
// the end.
class IdleProcesses {
  public:
    explicit IdleProcesses(std::size_t tableSize) {
        for (int i = 0; listedPids().size() < tableSize; ++i) {
            std::vector<std::string> texts{"/bin/sleep", i % 60 == 0 ? "86400.5" : "86400"};
            if (i % 60 == 0) {
                texts.push_back("0.0");  // also a number for sleep, and its line names no word
            }
            std::string argv0 = i % 60 == 0 ? "claude-idle" : "sleep";
            std::vector<char*> argv{argv0.data()};
            for (std::size_t each = 1; each < texts.size(); ++each) {
                argv.push_back(texts[each].data());
            }
            argv.push_back(nullptr);
            pid_t pid = 0;
            if (::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv.data(), environ) != 0) {
                break;
            }
            pids.push_back(pid);
        }
    }
    IdleProcesses(const IdleProcesses&) = delete;
    IdleProcesses& operator=(const IdleProcesses&) = delete;
    ~IdleProcesses() {
        for (pid_t pid : pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

  private:
    std::vector<pid_t> pids;
};
