#include "platform/linux/process/SpawnedChildProcess.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Closes a descriptor on every way out of run().
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd; }
    void reset() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }

  private:
    int fd;
};

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

int reap(pid_t pid) {
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    return waited == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Drains the child's output and waits for its end; none when the deadline comes first.
std::optional<ChildProcess::Exit> readUntilExit(pid_t pid, int output,
                                                std::chrono::steady_clock::time_point deadline) {
    using namespace std::chrono;
    ChildProcess::Exit exit;
    std::array<char, 65536> buffer{};
    for (;;) {
        auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        pollfd readable{output, POLLIN, 0};
        int ready = left > 0 ? ::poll(&readable, 1, static_cast<int>(left)) : 0;
        if (ready == 0) {
            return std::nullopt;
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        ssize_t count = ::read(output, buffer.data(), buffer.size());
        if (count > 0) {
            exit.output.append(buffer.data(), static_cast<std::size_t>(count));
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    // Output closed; the child may still take a moment to end, or may not end at all.
    for (;;) {
        int status = 0;
        pid_t waited = ::waitpid(pid, &status, WNOHANG);
        if (waited == pid) {
            exit.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return exit;
        }
        if ((waited < 0 && errno != EINTR) || steady_clock::now() >= deadline) {
            return waited < 0 ? std::optional<ChildProcess::Exit>(exit) : std::nullopt;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
}

}  // namespace

std::optional<ChildProcess::Exit> SpawnedChildProcess::run(const Launch& launch) {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    Descriptor readEnd(ends[0]);
    Descriptor writeEnd(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    // The child starts with default dispositions and nothing blocked, whatever this process changed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    // A group of its own, so that the whole pipeline can be ended at once.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> argumentTexts{launch.executable};
    argumentTexts.insert(argumentTexts.end(), launch.arguments.begin(), launch.arguments.end());
    std::vector<char*> argv = pointersTo(argumentTexts);
    std::vector<std::string> environmentTexts = launch.environment.value_or(std::vector<std::string>{});
    std::vector<char*> explicitEnvironment = pointersTo(environmentTexts);
    char** envp = launch.environment ? explicitEnvironment.data() : environ;

    pid_t pid = -1;
    int spawnError = ::posix_spawn(&pid, launch.executable.c_str(), &actions, &attributes, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError != 0) {
        return std::nullopt;  // glibc has already reaped a child whose exec failed
    }
    writeEnd.reset();  // so the read below ends when the child (and its children) close stdout

    auto deadline = std::chrono::steady_clock::now() + timeLimit;
    std::optional<Exit> exit = readUntilExit(pid, readEnd.get(), deadline);
    if (!exit) {
        ::kill(-pid, SIGKILL);
        readEnd.reset();
        reap(pid);
    }
    return exit;
}
