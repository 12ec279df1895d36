#include <gtest/gtest.h>
#include <string>

#include "LoadScout/CPUUsageOutput.h"

namespace {

struct Case {
    std::string output;
    double cpu;
};

class CPUUsageOutputTest : public testing::TestWithParam<Case> {};

TEST_P(CPUUsageOutputTest, ReadsOneWholeNumberOrNothing) {
    EXPECT_EQ(cpuUsageFromOutput(GetParam().output), GetParam().cpu)
        << "output: \"" << GetParam().output << "\"";
}

INSTANTIATE_TEST_SUITE_P(Outputs, CPUUsageOutputTest,
                         testing::Values(
                             // What the pipeline prints.
                             Case{"0\n", 0.0}, Case{"7.3\n", 7.3}, Case{"12,5", 12.5}, Case{"  0\n", 0.0},
                             Case{"250.4\n", 250.4}, Case{"\t\r\n 42 \n\n", 42.0},
                             // strtod's C-locale grammar, read whole.
                             Case{"1e2", 100.0}, Case{"+3.5", 3.5}, Case{"-1", -1.0}, Case{"0x10", 16.0},
                             Case{".5", 0.5}, Case{"5.", 5.0},
                             // No single number: nothing measured.
                             Case{"", 0.0}, Case{" \n\t", 0.0}, Case{"abc", 0.0}, Case{"7.3 %", 0.0},
                             Case{"1,234.5", 0.0}, Case{"1 2", 0.0}, Case{"7.3\n8.1\n", 0.0},
                             Case{std::string("7\0", 2), 0.0}, Case{"١٢", 0.0},
                             // Out of range, and the non-finite values strtod would otherwise accept.
                             Case{"1e999", 0.0}, Case{"-1e999", 0.0}, Case{"1e-400", 0.0}, Case{"inf", 0.0},
                             Case{"-infinity", 0.0}, Case{"nan", 0.0}, Case{"NAN(123)", 0.0},
                             // Unicode white space trims like ASCII white space; invalid UTF-8 is never read.
                             Case{"\u00A07.3\u2028", 7.3}, Case{"\u30007.3\u0085", 7.3}, Case{"7.3\xFF", 0.0},
                             Case{"\xC0\xB7"
                                  "7",
                                  0.0},
                             Case{"7.3 \xE2\x82", 0.0}, Case{"\xED\xA0\x80 1", 0.0},
                             Case{"1\xF4\x90\x80\x80", 0.0}));

}  // namespace
