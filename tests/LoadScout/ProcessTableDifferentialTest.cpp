// LoadScout's process table against the real ps aux | grep | awk pipeline and pgrep, on a table of a few
// hundred processes of this test's own PID namespace (run it under unshare --pid --fork --mount-proc).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "LoadScout/PipelineScout.h"
#include "LoadScout/ProcessTable.h"
#include "platform/linux/process/SpawnedChildProcess.h"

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

    // The pipeline's answer must lie between two of the table's, taken just before and just after it,
    // give or take ps's rounding of each matching process. Once in a long while ps alone prints a
    // process at a whole core that neither of the table's reads around it sees, so a round may try
    // again; a wrong table misses on every try.
    void expectSameAnswers(const char* when, bool running) {
        SCOPED_TRACE(when);
        for (int round = 0; round < 3; ++round) {
            std::string misses;
            bool agreed = false;
            for (int attempt = 0; attempt < 3 && !agreed; ++attempt) {
                agreed = sumAgrees(misses);
            }
            EXPECT_TRUE(agreed) << "ps's sum, and the table's before / after:" << misses;

            std::optional<bool> referenceRunning;
            pipeline.isClaudeRunning([&](bool isRunning) { referenceRunning = isRunning; });
            EXPECT_EQ(referenceRunning, running);
            EXPECT_EQ(table.isClaudeRunning(), running);
            reapAll();
        }
    }

    bool sumAgrees(std::string& misses) {
        double before = table.claudeCPUUsage().value_or(-1.0);
        double reference = -1.0;
        pipeline.getClaudeCPUUsage([&](double cpu) { reference = cpu; });
        double after = table.claudeCPUUsage().value_or(-1.0);
        if (reference >= std::min(before, after) - tolerance &&
            reference <= std::max(before, after) + tolerance) {
            return true;
        }
        misses += " " + std::to_string(reference) + " (" + std::to_string(before) + " / " +
                  std::to_string(after) + ")";
        return false;
    }

    fs::path directory;
    fs::path overlay;
    std::vector<pid_t> started;
    SpawnedChildProcess children{std::chrono::seconds(10)};
    PipelineScout pipeline{children};
    ProcessTable table;
    // ps reads each process at its own moment, and on a loaded machine a busy member's lifetime share
    // moves by a point or more while ps runs, each member its own way, so the sums before and after do
    // not bound ps's sum exactly; every wrong case in the table is off by 20 or more.
    double tolerance = 6.0;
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
    std::this_thread::sleep_for(3s);  // so that every busy process has a lifetime share worth comparing
    EXPECT_GT(started.size(), 280u);
    for (pid_t pid : started) {
        EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "a member did not start";
    }
    // The busy members run: well above an idle table's 0, and not above 100 on two loaded cores.
    EXPECT_GT(table.claudeCPUUsage().value_or(0.0), 20.0);
    expectSameAnswers("all members", true);

    stopProgram("claude");
    stopProgram("worker");
    expectSameAnswers("nothing named claude", false);
    if (!asRoot) {
        GTEST_SKIP() << "a user whose name contains claude needs root to create";
    }
}

}  // namespace
