/*
 * Checks what LoadScout launches for its two requests, how it turns a child's result into a reply,
 * and which children may overlap. The first tests use FakeChildProcess, which hands back a
 * prepared result and records the launches. The overlap tests use HeldChildProcess, which keeps
 * the first child running while a second thread makes its own request. In those tests both
 * LoadScout objects share one mutex, since that is what coordinates them.
 */
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoadScout/LoadScout.h"
#include "platform/testing/FakeChildProcess.h"

namespace {

using Exit = ChildProcess::Exit;

// Runs one CPU request and hands back every reply it made.
std::vector<double> cpuReplies(FakeChildProcess& children) {
    // The mutex is local because a single scout has nobody to coordinate with. The replies are
    // collected by reference and returned at once, so a reply must arrive before the request
    // returns.
    std::shared_mutex pgrepAlone;
    LoadScout scout(children, pgrepAlone);
    std::vector<double> replies;
    scout.getClaudeCPUUsage([&](double cpu) { replies.push_back(cpu); });
    return replies;
}

std::vector<bool> runningReplies(FakeChildProcess& children) {
    std::shared_mutex pgrepAlone;
    LoadScout scout(children, pgrepAlone);
    std::vector<bool> replies;
    scout.isClaudeRunning([&](bool running) { replies.push_back(running); });
    return replies;
}

TEST(LoadScoutTest, CPURequestRunsThePipelineInBashWithOnlyTheCLocale) {
    FakeChildProcess children;
    children.result = Exit{0, "0\n"};
    cpuReplies(children);
    ASSERT_EQ(children.launches.size(), 1u);
    const auto& launch = children.launches.front();
    EXPECT_EQ(launch.executable, "/bin/bash");
    // The brackets keep grep from counting itself: its own command line holds "[c]laude", which
    // the pattern does not match. awk adds up the third column of ps aux, %CPU, and "sum+0" prints
    // 0 when no line matched.
    EXPECT_EQ(launch.arguments,
              (std::vector<std::string>{
                  "-c", "ps aux | grep -E '[c]laude|[a]nthropic' | awk '{sum += $3} END {print sum+0}'"}));
    // The C locale makes the tools print a decimal point. The list is compared whole, so any
    // further variable fails the test.
    EXPECT_EQ(launch.environment, (std::vector<std::string>{"LC_ALL=C", "LANG=C"}));
}

TEST(LoadScoutTest, RunningRequestRunsPgrepForTheExactNameWithTheInheritedEnvironment) {
    FakeChildProcess children;
    children.result = Exit{1, ""};
    runningReplies(children);
    ASSERT_EQ(children.launches.size(), 1u);
    const auto& launch = children.launches.front();
    EXPECT_EQ(launch.executable, "/usr/bin/pgrep");
    // With -x pgrep matches the whole process name, so a longer name that merely contains "claude"
    // does not count.
    EXPECT_EQ(launch.arguments, (std::vector<std::string>{"-x", "claude"}));
    // No list at all means that the child inherits the environment, unlike an empty list.
    EXPECT_EQ(launch.environment, std::nullopt);
}

struct CPUCase {
    // nullopt stands for a child that could not be launched.
    std::optional<Exit> child;
    double reply;
};

class CPURequestTest : public testing::TestWithParam<CPUCase> {};

TEST_P(CPURequestTest, RepliesOnceWithTheParsedOutputOrZero) {
    FakeChildProcess children;
    children.result = GetParam().child;
    // Comparing with a one-element vector checks the count as well as the value: no reply or a
    // second one fails.
    EXPECT_EQ(cpuReplies(children), std::vector<double>{GetParam().reply});
}

// A decimal comma is accepted, so "12,5" gives 12.5. Empty, non-numeric and invalid UTF-8 output
// gives 0, and so does "1e999", which is beyond the range of a double.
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

// pgrep exits with 0 when it found a match and 1 when it found none. Higher statuses, -1 and a
// failed launch also count as not running.
INSTANTIATE_TEST_SUITE_P(Children, RunningRequestTest,
                         testing::Values(RunningCase{Exit{0, "4242\n"}, true},
                                         RunningCase{Exit{1, ""}, false}, RunningCase{Exit{2, ""}, false},
                                         RunningCase{Exit{-1, ""}, false}, RunningCase{std::nullopt, false}));

// Holds the first child it runs until released, and notes when each child starts and ends.
class HeldChildProcess final : public ChildProcess {
  public:
    std::optional<Exit> run(const Launch& launch) override {
        std::unique_lock lock(mutex);
        events.push_back(launch.executable + " starts");
        changed.notify_all();
        // Only the first child finds exactly one event and waits. A second child has at least two
        // events before it and runs straight through.
        if (events.size() == 1) {
            // Waiting gives up the mutex, so another thread can enter run() and record its start
            // while this child is held.
            changed.wait(lock, [this] { return released; });
        }
        events.push_back(launch.executable + " ends");
        // One result serves both requests: status 1 is pgrep's "no match", and "0\n" is valid
        // pipeline output.
        return Exit{1, "0\n"};
    }

    //! Whether a second child started within the time given: long enough for an unheld one to start.
    bool secondStartsWithin(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        // Returns true as soon as a second event appears, and false only once the limit has
        // passed. While the first child is held, that event can only be another start.
        return changed.wait_for(lock, limit, [this] { return events.size() > 1; });
    }
    void waitForFirst() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !events.empty(); });
    }
    void release() {
        std::lock_guard lock(mutex);
        // Set under the lock and never reset, so a release that comes before the wait is not lost.
        released = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    bool released = false;
};

class PgrepAloneTest : public testing::TestWithParam<bool> {};

// The pipeline would count pgrep's "claude" argument as Claude's load, so the two never overlap.
TEST_P(PgrepAloneTest, APipelineAndPgrepOfTwoClientsNeverRunAtOnce) {
    bool pgrepFirst = GetParam();
    HeldChildProcess children;
    // One mutex for both scouts; with one each, nothing would keep their children apart.
    std::shared_mutex pgrepAlone;
    LoadScout first(children, pgrepAlone);
    LoadScout second(children, pgrepAlone);
    auto ask = [pgrepFirst](LoadScout& scout, bool isFirst) {
        // The first caller runs pgrep when pgrepFirst is true, the second when it is false, so the
        // two callers always make different requests.
        if (isFirst == pgrepFirst) {
            scout.isClaudeRunning([](bool) {});
        } else {
            scout.getClaudeCPUUsage([](double) {});
        }
    };
    std::thread one([&] { ask(first, true); });
    // Without this the second thread might launch first and the expected order would not hold.
    children.waitForFirst();
    std::thread two([&] { ask(second, false); });
    // An EXPECT, not an ASSERT: returning here would skip release() and destroy threads that are
    // still joinable, which terminates the program.
    EXPECT_FALSE(children.secondStartsWithin(std::chrono::milliseconds(200)));
    children.release();
    one.join();
    two.join();
    std::string held = pgrepFirst ? "/usr/bin/pgrep" : "/bin/bash";
    std::string waiting = pgrepFirst ? "/bin/bash" : "/usr/bin/pgrep";
    // The events can be read without the lock because both threads have been joined. Strict
    // start/end pairs prove that the second child began only after the first had ended.
    EXPECT_EQ(children.events, (std::vector<std::string>{held + " starts", held + " ends",
                                                         waiting + " starts", waiting + " ends"}));
}

INSTANTIATE_TEST_SUITE_P(EitherFirst, PgrepAloneTest, testing::Bool());

// The counterpart to the exclusion above: two pipelines must not block each other, or the second
// start would never show while the first child is held.
TEST(PgrepAloneTest, TwoPipelinesRunAtOnce) {
    HeldChildProcess children;
    std::shared_mutex pgrepAlone;
    LoadScout first(children, pgrepAlone);
    LoadScout second(children, pgrepAlone);
    std::thread one([&] { first.getClaudeCPUUsage([](double) {}); });
    children.waitForFirst();
    std::thread two([&] { second.getClaudeCPUUsage([](double) {}); });
    // Ten seconds is only the upper limit for a slow machine; the wait ends when the second child
    // starts.
    EXPECT_TRUE(children.secondStartsWithin(std::chrono::seconds(10)));
    children.release();
    one.join();
    two.join();
}

}  // namespace
