#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/linux/process/SpawnedChildProcess.h"

namespace {

TEST(SpawnedChildProcessTest, RunsAProgramAndHandsBackItsOutputAndStatus) {
    SpawnedChildProcess children;
    auto exit = children.run({"/bin/sh", {"-c", "printf 'out\\n'; echo err >&2; exit 3"}, std::nullopt});
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 3);
    EXPECT_EQ(exit->output, "out\n");  // stderr went to /dev/null
}

TEST(SpawnedChildProcessTest, ReadsOutputFarLargerThanThePipeWithoutBlocking) {
    SpawnedChildProcess children;
    auto exit = children.run({"/bin/sh", {"-c", "head -c 3000000 /dev/zero"}, std::nullopt});
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, 0);
    EXPECT_EQ(exit->output.size(), 3000000u);
}

TEST(SpawnedChildProcessTest, AMissingExecutableIsALaunchFailure) {
    SpawnedChildProcess children;
    EXPECT_FALSE(children.run({"/nonexistent/bin/bash", {"-c", "true"}, std::nullopt}));
}

TEST(SpawnedChildProcessTest, TheEnvironmentIsExactlyTheOneGiven) {
    ::setenv("REPBREAK_TEST_INHERITED", "yes", 1);
    SpawnedChildProcess children;
    auto given = children.run({"/usr/bin/env", {}, std::vector<std::string>{"LC_ALL=C", "LANG=C"}});
    ASSERT_TRUE(given);
    EXPECT_EQ(given->output, "LC_ALL=C\nLANG=C\n");

    auto inherited = children.run({"/usr/bin/env", {}, std::nullopt});
    ASSERT_TRUE(inherited);
    EXPECT_NE(inherited->output.find("REPBREAK_TEST_INHERITED=yes\n"), std::string::npos);
}

TEST(SpawnedChildProcessTest, ASignalledChildHasNoExitStatusAndIsReaped) {
    SpawnedChildProcess children;
    auto exit = children.run({"/bin/sh", {"-c", "kill -KILL $$"}, std::nullopt});
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, -1);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // no child left to reap
}

struct StallCase {
    const char* name;
    const char* script;
};

class StalledChildTest : public testing::TestWithParam<StallCase> {};

// A stalled pipeline member, or a child that closed its output and goes on: ended at the limit with every
// process of its group, and no answer.
TEST_P(StalledChildTest, IsEndedAtTheTimeLimitWithItsWholeGroup) {
    SpawnedChildProcess children(std::chrono::milliseconds(300));
    // The marker names this test process too, so that another run of the suite is never counted.
    std::string marker = "stall-marker-" + std::to_string(::getpid()) + "-" + GetParam().name;
    std::string script = GetParam().script;
    script.replace(script.find("MARKER"), 6, marker);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(children.run({"/bin/bash", {"-c", script}, std::nullopt}), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // SIGKILL is delivered at once but a process takes a moment to die: allow it a second.
    SpawnedChildProcess pgrep;
    std::optional<ChildProcess::Exit> left;
    for (int i = 0; i < 20; ++i) {
        left = pgrep.run({"/usr/bin/pgrep", {"-f", marker}, std::nullopt});
        if (!left || left->status == 1) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(left);
    EXPECT_EQ(left->status, 1) << "still running: " << left->output;
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledChildTest,
                         testing::Values(StallCase{"pipeline", "(exec -a MARKER sleep 30) | cat; echo 1"},
                                         StallCase{"closedOutput", "exec >&-; exec -a MARKER sleep 30"}),
                         [](const auto& each) { return std::string(each.param.name); });

}  // namespace
