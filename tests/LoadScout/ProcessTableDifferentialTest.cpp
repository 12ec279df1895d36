// LoadScout's process table against the real ps aux | grep and pgrep for which processes are Claude's,
// and its CPU figure against the kernel's own count of those processes' CPU time over the same stretch,
// on a table of a few hundred processes of this test's own PID namespace (run it under unshare --pid
// --fork --mount-proc).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "LoadScout/CPUWindow.h"
#include "LoadScout/PipelineScout.h"
#include "LoadScout/ProcessCPUClock.h"
#include "LoadScout/ProcessTable.h"
#include "platform/linux/process/SpawnedChildProcess.h"
#include "tests/support/UsableCores.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Member {
    std::string program;  // the copy of the member program it runs, which gives its process name
    std::vector<std::string> arguments = {};
    std::vector<std::string> environment = {};
    std::optional<std::string> user = std::nullopt;
    int count = 1;
};

class ProcessTableDifferentialTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::getpid(), 1) << "run me as the first process of a PID namespace of my own";
        char pattern[] = "/tmp/members-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory = pattern;
        fs::permissions(directory, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    }

    void TearDown() override {
        for (pid_t pid : started) {
            ::kill(pid, SIGKILL);
        }
        reapAll();
        fs::remove_all(directory);
        if (!overlay.empty()) {
            ::umount("/etc");
            fs::remove_all(overlay);
        }
    }

    // Users exist only in this namespace: /etc is an overlay there.
    void addUsers(const std::vector<std::string>& names) {
        char pattern[] = "/tmp/etc-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        overlay = pattern;
        fs::create_directories(overlay / "upper");
        fs::create_directories(overlay / "work");
        std::string options = "lowerdir=/etc,upperdir=" + (overlay / "upper").string() +
                              ",workdir=" + (overlay / "work").string();
        ASSERT_EQ(::mount("overlay", "/etc", "overlay", 0, options.c_str()), 0) << std::strerror(errno);
        SpawnedChildProcess children;
        for (const std::string& name : names) {
            auto exit =
                children.run({"/usr/sbin/useradd", {"-M", "-N", "-s", "/usr/sbin/nologin", name}, {}});
            ASSERT_TRUE(exit && exit->status == 0) << "useradd " << name;
        }
    }

    void start(const Member& member) {
        fs::path program = directory / member.program;
        if (!fs::exists(program)) {
            fs::copy_file(MEMBER_PATH, program);
        }
        std::optional<passwd> owner;
        if (member.user) {
            passwd* found = ::getpwnam(member.user->c_str());
            ASSERT_NE(found, nullptr) << *member.user;
            owner = *found;
        }
        for (int i = 0; i < member.count; ++i) {
            std::vector<std::string> texts{member.program};
            texts.insert(texts.end(), member.arguments.begin(), member.arguments.end());
            std::vector<char*> argv;
            for (auto& text : texts) {
                argv.push_back(text.data());
            }
            argv.push_back(nullptr);
            std::vector<std::string> environment = member.environment;
            std::vector<char*> envp;
            for (auto& text : environment) {
                envp.push_back(text.data());
            }
            envp.push_back(nullptr);
            pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (owner && (::setresgid(owner->pw_gid, owner->pw_gid, owner->pw_gid) != 0 ||
                              ::setresuid(owner->pw_uid, owner->pw_uid, owner->pw_uid) != 0)) {
                    ::_exit(126);
                }
                ::execve(program.c_str(), argv.data(), envp.data());
                ::_exit(127);
            }
            started.push_back(pid);
        }
    }

    // As the namespace's first process, every orphan ends up here.
    static void reapAll() {
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    void stopProgram(const std::string& program) {
        for (pid_t pid : started) {
            std::error_code ignored;
            if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored).filename() == program) {
                ::kill(pid, SIGKILL);
            }
        }
        std::this_thread::sleep_for(200ms);
        reapAll();
    }

    // The pids whose ps aux line the pipeline's grep keeps.
    std::set<pid_t> psMatched() {
        auto exit = children.run({"/bin/bash",
                                  {"-c", "ps aux | grep -E '[c]laude|[a]nthropic'"},
                                  std::vector<std::string>{"LC_ALL=C", "LANG=C"}});
        std::set<pid_t> pids;
        std::istringstream lines(exit ? exit->output : std::string());
        std::string user;
        pid_t pid = 0;
        for (std::string line; std::getline(lines, line);) {
            if (std::istringstream(line) >> user >> pid) {
                pids.insert(pid);
            }
        }
        return pids;
    }

    std::set<pid_t> tableMatched() {
        std::set<pid_t> pids;
        if (auto times = table.claudeTimes(std::chrono::steady_clock::now())) {
            for (const ProcessTimes& each : times->processes) {
                pids.insert(each.pid);
            }
        }
        return pids;
    }

    // The table's set, read just before and just after ps, holds what ps printed: a process on both
    // sides of ps must be on its list, and one on its list still there afterwards on at least one side.
    // Members that fork without end come and go in between.
    void expectSameProcesses(const char* when, bool running) {
        SCOPED_TRACE(when);
        for (int round = 0; round < 3; ++round) {
            std::string misses;
            bool agreed = false;
            for (int attempt = 0; attempt < 3 && !agreed; ++attempt) {
                agreed = setsAgree(misses);
            }
            EXPECT_TRUE(agreed) << misses;

            std::optional<bool> referenceRunning;
            pipeline.isClaudeRunning([&](bool isRunning) { referenceRunning = isRunning; });
            EXPECT_EQ(referenceRunning, running);
            EXPECT_EQ(table.isClaudeRunning(), running);
            reapAll();
        }
    }

    bool setsAgree(std::string& misses) {
        std::set<pid_t> before = tableMatched();
        std::set<pid_t> reference = psMatched();
        std::set<pid_t> after = tableMatched();
        bool agreed = true;
        for (pid_t pid : before) {
            if (after.count(pid) && !reference.count(pid)) {
                misses += " not in ps: " + std::to_string(pid);
                agreed = false;
            }
        }
        for (pid_t pid : reference) {
            if (!before.count(pid) && !after.count(pid) && ::kill(pid, 0) == 0 && isListed(pid)) {
                misses += " only in ps: " + std::to_string(pid);
                agreed = false;
            }
        }
        return agreed;
    }

    static bool isListed(pid_t pid) { return fs::exists("/proc/" + std::to_string(pid) + "/stat"); }

    // The CPU time the kernel counts for the processes, in seconds, read from their CPU clocks.
    static double kernelSeconds(const std::set<pid_t>& pids) {
        double total = 0.0;
        for (pid_t pid : pids) {
            clockid_t clock{};
            timespec spent{};
            if (::clock_getcpuclockid(pid, &clock) == 0 && ::clock_gettime(clock, &spent) == 0) {
                total += static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
            }
        }
        return total;
    }

    // The figure over one stretch against the kernel's count over the same stretch. The table's times
    // come in whole clock ticks, so each process that ran may be off by a tick at each end.
    void expectTheKernelsUse(const char* when, double atLeast) {
        SCOPED_TRACE(when);
        std::set<pid_t> matched = psMatched();
        CPUWindow window(::sysconf(_SC_CLK_TCK));
        auto start = std::chrono::steady_clock::now();
        double kernelBefore = kernelSeconds(matched);
        window.add(start, *table.claudeTimes(start));
        std::this_thread::sleep_for(1500ms);
        auto end = std::chrono::steady_clock::now();
        double kernelAfter = kernelSeconds(matched);
        window.add(end, *table.claudeTimes(end));
        double kernel =
            (kernelAfter - kernelBefore) / std::chrono::duration<double>(end - start).count() * 100.0;
        double tick = 100.0 / static_cast<double>(::sysconf(_SC_CLK_TCK)) / 1.5;
        EXPECT_NEAR(window.percent(), kernel, 2 * tick * static_cast<double>(busyMembers) + 3.0);
        EXPECT_GE(kernel, atLeast);
    }

    // Finds a member by an argument of its command line and sends it a signal.
    void signalMember(const std::string& argument, int signal) {
        for (pid_t pid : started) {
            std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
            std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
            if (text.find(argument) != std::string::npos) {
                ::kill(pid, signal);
            }
        }
    }

    fs::path directory;
    fs::path overlay;
    std::vector<pid_t> started;
    SpawnedChildProcess children{std::chrono::seconds(10)};
    PipelineScout pipeline{children};
    ProcessCPUClock runClock;
    ProcessTable table{runClock};
    std::size_t busyMembers = 0;  // those that use CPU while the figure is compared
};

std::string loaded(int perMille) {
    return "MEMBER_LOAD=" + std::to_string(perMille);
}

TEST_F(ProcessTableDifferentialTest, AnswersAsPsGrepAwkAndPgrepDo) {
    bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        addUsers({"claudebot9", "xyzclaude1"});
    }
    const std::string far(100000, 'x');
    const std::string near(90000, 'x');
    std::vector<Member> members{
        {"claude", {}, {loaded(1000)}, {}, 2},
        {"Claude", {"--serve"}, {loaded(1000)}},
        {"claude-code", {}, {loaded(500)}},
        // Busy all its life until stopped, and idle all its life until woken: the figure is what they
        // use now, not their lifetime's share.
        {"claude", {"--stopped"}, {loaded(1000)}},
        {"claude-code", {"--wakes"}, {loaded(0)}},
        // A name that looks like the fields that follow it in /proc/<pid>/stat.
        {"claude-parens", {}, {loaded(300), "MEMBER_RENAME=a) S 1 2 (b"}},
        {"node", {"/usr/lib/node_modules/@anthropic-ai/claude-code/cli.js"}, {loaded(200)}},
        {"python3", {"-c", "print('anthropic')"}, {}, {}, 5},
        // Named claude, but not on its ps line.
        {"worker", {}, {loaded(300), "MEMBER_RENAME=claude"}},
        {"claude", {}, {loaded(1000), "MEMBER_NOARGS=1"}},
        // The words split across arguments, and beyond what ps prints of a line.
        {"worker", {"clau", "de"}, {loaded(1000)}},
        {"worker", {far, far, "claude"}, {loaded(1000)}},
        {"worker", {near, "anthropic"}, {loaded(400)}},
        // A zombie shows as [claude] <defunct>.
        {"claude", {"--parent"}, {"MEMBER_ZOMBIE=1"}},
        // Children that come and go all the time, each with the parent's command line.
        {"anthropic-churn", {}, {"MEMBER_CHURN=1"}},
        {"claude-helper", {}, {}, {}, 20},
        {"worker", {"--idle"}, {}, {}, 250},
    };
    if (asRoot) {
        // ps prints claudeb+ and xyzclau+: only the first names claude.
        members.push_back({"worker", {"--as-user"}, {loaded(500)}, "claudebot9"});
        members.push_back({"worker", {"--as-user"}, {loaded(500)}, "xyzclaude1"});
    }
    for (const Member& member : members) {
        start(member);
    }
    std::this_thread::sleep_for(3s);  // so that the lifetime shares of the stopped and woken ones differ
    EXPECT_GT(started.size(), 280u);
    for (pid_t pid : started) {
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "a member did not start";
    }
    tableMatched();  // the first read finds every line
    expectSameProcesses("all members", true);

    signalMember("--stopped", SIGSTOP);
    signalMember("--wakes", SIGUSR1);
    // Matching and busy: two claude, Claude's line, claude-code twice, claude-parens, node, the one
    // without arguments, the churn, and one user's; stopped, the other one.
    busyMembers = asRoot ? 10 : 9;
    // Enough load that the comparison means something, on as many cores as the test may use (2, say).
    expectTheKernelsUse("all members", std::min(300.0, 40.0 * static_cast<double>(usableCores())));
    signalMember("--stopped", SIGCONT);

    stopProgram("claude");
    stopProgram("worker");
    expectSameProcesses("nothing named claude", false);
    if (!asRoot) {
        GTEST_SKIP() << "a user whose name contains claude needs root to create";
    }
}

}  // namespace
