/*
 * Feeds single lines in the format of /proc/<pid>/stat to ProcStat::parse and checks the times and
 * the kernel thread flag it reads, or that it refuses the line.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "LoadScout/ProcStat.h"

namespace {

struct StatCase {
    std::string line;
    // With std::nullopt the line must be refused, and the two fields below are not compared.
    std::optional<std::uint64_t> ticks;
    std::uint64_t start;
    bool kernelThread = false;
};

class ProcStatTest : public testing::TestWithParam<StatCase> {};

TEST_P(ProcStatTest, ReadsTheTimesAfterTheLastParenthesis) {
    auto parsed = ProcStat::parse(GetParam().line);
    ASSERT_EQ(parsed.has_value(), GetParam().ticks.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->ticks, *GetParam().ticks);
        EXPECT_EQ(parsed->startTicks, GetParam().start);
        EXPECT_EQ(parsed->kernelThread, GetParam().kernelThread);
    }
}

// User and system time are 17 and 25, which makes 42 ticks; the start time is 279636.
const std::string tail = " S 1 2 3 0 -1 4194304 110 0 0 0 17 25 0 0 20 0 1 0 279636 6049792 413";
// A kernel thread's flags (kthreadd's, as /proc/2/stat shows them) hold PF_KTHREAD.
const std::string kernelThread = "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 3 9 0 0 20 0 1 0 12 0 0";

// The second name contains ") S 1 2 (", so stopping at the first parenthesis would read fields
// from inside the name. Cutting the tail to 40 characters keeps 17 and 25 but loses the start
// time, and half a line is refused as a whole.
INSTANTIATE_TEST_SUITE_P(Lines, ProcStatTest,
                         testing::Values(StatCase{"3449 (head)" + tail, 42, 279636},
                                         StatCase{"7 (a) S 1 2 (b)" + tail, 42, 279636},
                                         StatCase{kernelThread, 12, 12, true},
                                         StatCase{"7 (x)" + tail.substr(0, 40), std::nullopt, 0},
                                         StatCase{"7 no name" + tail, std::nullopt, 0},
                                         StatCase{"", std::nullopt, 0}));

}  // namespace
