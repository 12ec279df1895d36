// One member of the process table that the differential test builds. What it does comes from the
// environment, so that its name and arguments can be anything:
//   MEMBER_LOAD     per mille of one core it keeps busy (0 = asleep)
//   MEMBER_RENAME   a process name it gives itself
//   MEMBER_ZOMBIE   1: leaves one child unreaped
//   MEMBER_CHURN    1: forks children that exit at once, without end
//   MEMBER_NOARGS   1: runs itself again with no arguments at all
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

long number(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : 0;
}

[[noreturn]] void keepBusy(long perMille) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(20);
    for (;;) {
        auto start = Clock::now();
        while (Clock::now() - start < period * perMille / 1000) {
        }
        std::this_thread::sleep_until(start + period);
    }
}

}  // namespace

int main() {
    if (number("MEMBER_NOARGS") == 1) {
        ::unsetenv("MEMBER_NOARGS");
        // By its own path, so that the process keeps its name; the kernel leaves one empty argument.
        char path[4096] = {};
        if (::readlink("/proc/self/exe", path, sizeof path - 1) <= 0) {
            return 1;
        }
        char* none[] = {nullptr};
        ::execv(path, none);
        return 1;
    }
    if (const char* name = std::getenv("MEMBER_RENAME")) {
        ::prctl(PR_SET_NAME, name);
    }
    if (number("MEMBER_ZOMBIE") == 1 && ::fork() == 0) {
        ::_exit(0);
    }
    if (number("MEMBER_CHURN") == 1) {
        for (;;) {
            pid_t child = ::fork();
            if (child == 0) {
                ::_exit(0);
            }
            ::waitpid(child, nullptr, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    long load = number("MEMBER_LOAD");
    if (load > 0) {
        keepBusy(load);
    }
    for (;;) {
        ::pause();
    }
}
