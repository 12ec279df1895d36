/*
 * Checks what PipelineScout launches and what it replies, with a fake in place of real child
 * processes. A test first sets the result the fake hands back, then makes a request, then looks at
 * the recorded launches or the collected replies. The parameterized suites at the end run one
 * request per table row, covering odd output, failing statuses and a child that does not start.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "LoadScout/PipelineScout.h"
#include "platform/testing/FakeChildProcess.h"

namespace {

using Exit = ChildProcess::Exit;

// Runs one CPU request and hands back every reply it made.
std::vector<double> cpuReplies(FakeChildProcess& children) {
    PipelineScout scout(children);
    std::vector<double> replies;
    // The vector is returned right after this call, so the reply has to come before the call
    // returns. Collecting into a vector lets a missing or a second reply show up in the
    // comparison.
    scout.getClaudeCPUUsage([&](double cpu) { replies.push_back(cpu); });
    return replies;
}

std::vector<bool> runningReplies(FakeChildProcess& children) {
    PipelineScout scout(children);
    std::vector<bool> replies;
    scout.isClaudeRunning([&](bool running) { replies.push_back(running); });
    return replies;
}

TEST(PipelineScoutTest, CPURequestRunsThePipelineInBashWithOnlyTheCLocale) {
    FakeChildProcess children;
    children.result = Exit{0, "0\n"};
    cpuReplies(children);
    // An assertion that ends the test, since front() on an empty list is undefined.
    ASSERT_EQ(children.launches.size(), 1u);
    const auto& launch = children.launches.front();
    EXPECT_EQ(launch.executable, "/bin/bash");
    // The bracketed first letter keeps grep from finding itself: [c]laude matches "claude", but
    // not the text "[c]laude" in grep's own command line. Adding 0 makes awk print 0 instead of an
    // empty line when nothing matched.
    EXPECT_EQ(launch.arguments,
              (std::vector<std::string>{
                  "-c", "ps aux | grep -E '[c]laude|[a]nthropic' | awk '{sum += $3} END {print sum+0}'"}));
    EXPECT_EQ(launch.environment, (std::vector<std::string>{"LC_ALL=C", "LANG=C"}));
}

TEST(PipelineScoutTest, RunningRequestRunsPgrepForTheExactNameWithTheInheritedEnvironment) {
    FakeChildProcess children;
    // pgrep exits with 1 when no process matches.
    children.result = Exit{1, ""};
    runningReplies(children);
    ASSERT_EQ(children.launches.size(), 1u);
    const auto& launch = children.launches.front();
    EXPECT_EQ(launch.executable, "/usr/bin/pgrep");
    EXPECT_EQ(launch.arguments, (std::vector<std::string>{"-x", "claude"}));
    EXPECT_EQ(launch.environment, std::nullopt);
}

// The patterns reach awk as data in its environment: no pipeline is built from them, and a list that is
// not one of plain patterns runs nothing.
TEST(PipelineScoutTest, AgentPatternsGoToAwkInItsEnvironment) {
    FakeChildProcess children;
    children.result = Exit{0, "12.5\n"};
    PipelineScout scout(children);
    std::vector<double> replies;
    scout.getAgentsCPUUsage({"aider", "open-code"}, [&](double cpu) { replies.push_back(cpu); });
    // The quote, spaces and semicolon make this list unacceptable. Its reply is 0.0 although the
    // fake would have handed back 12.5, and the launch count stays at one.
    scout.getAgentsCPUUsage({"aider'; rm -rf ~; '"}, [&](double cpu) { replies.push_back(cpu); });
    EXPECT_EQ(replies, (std::vector<double>{12.5, 0.0}));
    ASSERT_EQ(children.launches.size(), 1u);
    const auto& launch = children.launches.front();
    EXPECT_EQ(launch.executable, "/bin/bash");
    ASSERT_EQ(launch.arguments.size(), 2u);
    EXPECT_EQ(launch.arguments[1].find("aider"), std::string::npos);
    // Both patterns travel in one entry, separated by a space.
    EXPECT_EQ(launch.environment,
              (std::vector<std::string>{"LC_ALL=C", "LANG=C", "REPBREAK_PATTERNS=aider open-code"}));
}

struct CPUCase {
    std::optional<Exit> child;
    double reply;
};

class CPURequestTest : public testing::TestWithParam<CPUCase> {};

TEST_P(CPURequestTest, RepliesOnceWithTheParsedOutputOrZero) {
    FakeChildProcess children;
    children.result = GetParam().child;
    // Comparing with a one-element vector checks the value and that there was exactly one reply.
    EXPECT_EQ(cpuReplies(children), std::vector<double>{GetParam().reply});
}

// A comma counts as a decimal point, so "12,5" gives 12.5, and leading blanks are skipped. Empty
// or unreadable output gives 0, as does 1e999, which is too large for a double.
INSTANTIATE_TEST_SUITE_P(Children, CPURequestTest,
                         testing::Values(CPUCase{Exit{0, "7.3\n"}, 7.3}, CPUCase{Exit{0, "12,5"}, 12.5},
                                         CPUCase{Exit{0, "  0\n"}, 0.0}, CPUCase{Exit{0, ""}, 0.0},
                                         CPUCase{Exit{0, "abc"}, 0.0}, CPUCase{Exit{0, "1e999"}, 0.0},
                                         CPUCase{Exit{0, "\xFF\xFE"}, 0.0},
                                         // The status is not looked at: the output alone is the answer.
                                         CPUCase{Exit{2, "3.5\n"}, 3.5}, CPUCase{Exit{-1, "3.5\n"}, 3.5},
                                         // The shell cannot be started.
                                         CPUCase{std::nullopt, 0.0}));

struct RunningCase {
    std::optional<Exit> child;
    bool reply;
};

class RunningRequestTest : public testing::TestWithParam<RunningCase> {};

TEST_P(RunningRequestTest, RepliesOnceTrueOnlyForStatusZero) {
    FakeChildProcess children;
    children.result = GetParam().child;
    EXPECT_EQ(runningReplies(children), std::vector<bool>{GetParam().reply});
}

// Here the status decides, unlike for the CPU request: 1 (no match), 2 (a pgrep error), -1 and a
// child that never started all give false.
INSTANTIATE_TEST_SUITE_P(Children, RunningRequestTest,
                         testing::Values(RunningCase{Exit{0, "4242\n"}, true},
                                         RunningCase{Exit{1, ""}, false}, RunningCase{Exit{2, ""}, false},
                                         RunningCase{Exit{-1, ""}, false}, RunningCase{std::nullopt, false}));

}  // namespace
