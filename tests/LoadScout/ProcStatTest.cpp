#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "LoadScout/ProcStat.h"

namespace {

struct StatCase {
    std::string line;
    std::optional<std::uint64_t> ticks;
    std::uint64_t start;
};

class ProcStatTest : public testing::TestWithParam<StatCase> {};

TEST_P(ProcStatTest, ReadsTheTimesAfterTheLastParenthesis) {
    auto parsed = ProcStat::parse(GetParam().line);
    ASSERT_EQ(parsed.has_value(), GetParam().ticks.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->ticks, *GetParam().ticks);
        EXPECT_EQ(parsed->startTicks, GetParam().start);
    }
}

const std::string tail = " S 1 2 3 0 -1 4194304 110 0 0 0 17 25 0 0 20 0 1 0 279636 6049792 413";

INSTANTIATE_TEST_SUITE_P(Lines, ProcStatTest,
                         testing::Values(StatCase{"3449 (head)" + tail, 42, 279636},
                                         StatCase{"7 (a) S 1 2 (b)" + tail, 42, 279636},
                                         StatCase{"7 (x)" + tail.substr(0, 40), std::nullopt, 0},
                                         StatCase{"7 no name" + tail, std::nullopt, 0},
                                         StatCase{"", std::nullopt, 0}));

}  // namespace
