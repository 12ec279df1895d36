/*
 * Prints doubles through shortest, fixed and truncated and compares the texts, first over a table
 * of values and then under a German locale. The locale belongs to the whole process, so the second
 * test notes the current one first and sets it again last.
 */
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "base/NumberText.h"

struct NumberCase {
    double value;
    const char* shortest;
    // One decimal, padded with spaces on the left to at least five characters: 12.7 gives " 12.7",
    // while 1234.56 is wider and stays whole as "1234.6".
    const char* fixed51;
    // Cut toward zero with no sign left over, so -0.4 gives "0"; NaN gives "0" too.
    const char* truncated;
};

class NumberTextCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextCases, PrintLikeTheDefaultDoubleTextAndPrintf) {
    const NumberCase& c = GetParam();
    EXPECT_EQ(NumberText::shortest(c.value), c.shortest);
    EXPECT_EQ(NumberText::fixed(c.value, 1, 5), c.fixed51);
    EXPECT_EQ(NumberText::truncated(c.value), c.truncated);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NumberTextCases,
    ::testing::Values(NumberCase{3.0, "3.0", "  3.0", "3"}, NumberCase{1.5, "1.5", "  1.5", "1"},
                      NumberCase{7.3, "7.3", "  7.3", "7"}, NumberCase{0.0, "0.0", "  0.0", "0"},
                      NumberCase{12.7, "12.7", " 12.7", "12"},
                      NumberCase{0.1 + 0.2, "0.30000000000000004", "  0.3", "0"},
                      NumberCase{-0.4, "-0.4", " -0.4", "0"}, NumberCase{123.45, "123.45", "123.5", "123"},
                      NumberCase{1234.56, "1234.56", "1234.6", "1234"},
                      NumberCase{1e16, "1e+16", "10000000000000000.0", "10000000000000000"},
                      NumberCase{std::numeric_limits<double>::quiet_NaN(), "nan", "  nan", "0"}));

TEST(NumberText, IgnoresACommaLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // A copy, because a later setlocale call may overwrite the text that previous points to.
    std::string saved = previous ? previous : "C";
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "de_DE.UTF-8 is missing from LOCPATH; the build makes it in locale/";
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.1f", 7.3);
    // Without a comma locale really in force, the checks below would prove nothing.
    ASSERT_STREQ(printed, "7,3") << "the locale is not a comma locale";
    EXPECT_EQ(NumberText::fixed(7.3, 1, 5), "  7.3");
    EXPECT_EQ(NumberText::shortest(3.0), "3.0");
    std::setlocale(LC_ALL, saved.c_str());
}
