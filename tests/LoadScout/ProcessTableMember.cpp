// One member of the process table that the differential test builds. What it does comes from the
// environment, so that its name and arguments can be anything:
//   MEMBER_LOAD     per mille of one core it keeps busy (0 = asleep); SIGUSR1 makes it a whole core
//   MEMBER_PERIOD   milliseconds of one cycle of work and sleep (20 when not given)
//   MEMBER_RENAME   a process name it gives itself
//   MEMBER_ZOMBIE   1: leaves one child unreaped, which first keeps a core busy for MEMBER_ZOMBIE_BUSY ms
//   MEMBER_CHURN    1: forks children that exit at once, without end
//   MEMBER_NOARGS   1: runs itself again with no arguments at all
//   MEMBER_THREAD   starts a second thread, which sleeps, after so many ms
//   MEMBER_RETITLE  "ms:text": writes text over its first argument after so many ms, as a process that
//                   sets its title does (no longer than the argument)
//   MEMBER_WORKER   1: the work and the retitling run on a second thread while the main one sleeps
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

namespace {

long number(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::strtol(value, nullptr, 10) : 0;
}

using Clock = std::chrono::steady_clock;

std::atomic<bool> wholeCore{false};

void onBusy(int) {
    wholeCore = true;
}

std::chrono::nanoseconds cpuTime() {
    timespec spent{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

void spin(std::chrono::milliseconds length) {
    auto start = Clock::now();
    while (Clock::now() - start < length) {
    }
}

// A new text in place of the first argument, at an instant.
struct Retitle {
    Clock::time_point at;
    char* argument;
    std::string text;
};

[[noreturn]] void keepBusy(long perMille, std::chrono::milliseconds period, std::optional<Retitle> retitle) {
    for (;;) {
        if (retitle && Clock::now() >= retitle->at) {
            std::strncpy(retitle->argument, retitle->text.c_str(), std::strlen(retitle->argument));
            retitle.reset();
        }
        if (perMille == 0 && !wholeCore) {
            sigset_t blocked;
            sigset_t waiting;
            sigemptyset(&blocked);
            sigaddset(&blocked, SIGUSR1);
            ::sigprocmask(SIG_BLOCK, &blocked, &waiting);
            if (!wholeCore) {
                ::sigsuspend(&waiting);  // until a signal, which cannot slip in between
            }
            ::sigprocmask(SIG_SETMASK, &waiting, nullptr);
            continue;
        }
        // Its share in CPU time, not in time passed, so that a loaded machine does not shrink it.
        auto start = Clock::now();
        auto work = std::chrono::duration_cast<std::chrono::nanoseconds>(period) *
                    (wholeCore ? 1000 : perMille) / 1000;
        auto spentAtStart = cpuTime();
        while (cpuTime() - spentAtStart < work) {
        }
        std::this_thread::sleep_until(start + period * (wholeCore ? 0 : 1));
    }
}

}  // namespace

int main(int, char** argv) {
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
        spin(std::chrono::milliseconds(number("MEMBER_ZOMBIE_BUSY")));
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
    std::signal(SIGUSR1, &onBusy);
    if (long after = number("MEMBER_THREAD"); after > 0) {
        std::thread([after] {
            std::this_thread::sleep_for(std::chrono::milliseconds(after));
            std::thread([] {
                for (;;) {
                    ::pause();
                }
            }).detach();
        }).detach();
    }
    long period = number("MEMBER_PERIOD");
    std::optional<Retitle> retitle;
    if (const char* value = std::getenv("MEMBER_RETITLE"); value && argv[0]) {
        std::string text(value);
        auto colon = text.find(':');
        retitle = Retitle{Clock::now() + std::chrono::milliseconds(std::strtol(value, nullptr, 10)), argv[0],
                          colon == std::string::npos ? std::string() : text.substr(colon + 1)};
    }
    auto cycle = std::chrono::milliseconds(period > 0 ? period : 20);
    if (number("MEMBER_WORKER") == 1) {
        std::thread([load = number("MEMBER_LOAD"), cycle, retitle] {
            keepBusy(load, cycle, retitle);
        }).detach();
        for (;;) {
            ::pause();
        }
    }
    keepBusy(number("MEMBER_LOAD"), cycle, retitle);
}
