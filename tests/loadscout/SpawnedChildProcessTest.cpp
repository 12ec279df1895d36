/*
 * Runs real programs through SpawnedChildProcess and checks the captured output, the exit status
 * and the environment they get. An empty result means that the program could not be launched; a
 * program that ran and failed still yields a result with its status. The tests rely on /bin/sh and
 * /usr/bin/env being present.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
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
    // Three million bytes are far more than a pipe holds, so the child can finish only if its
    // output is read while it runs. Waiting for its exit first would deadlock.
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
    // env prints its whole environment, so equality shows that nothing inherited was added and
    // that the order was kept.
    EXPECT_EQ(given->output, "LC_ALL=C\nLANG=C\n");

    auto inherited = children.run({"/usr/bin/env", {}, std::nullopt});
    ASSERT_TRUE(inherited);
    EXPECT_NE(inherited->output.find("REPBREAK_TEST_INHERITED=yes\n"), std::string::npos);
}

TEST(SpawnedChildProcessTest, ASignalledChildHasNoExitStatusAndIsReaped) {
    SpawnedChildProcess children;
    // The shell kills itself, so there is no exit code, and -1 is reported instead.
    auto exit = children.run({"/bin/sh", {"-c", "kill -KILL $$"}, std::nullopt});
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->status, -1);
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);  // no child left to reap
}

}  // namespace
