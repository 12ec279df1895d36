#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "LoadScout/PsColumns.h"

namespace {

using namespace std::string_literals;

struct UserCase {
    std::optional<std::string> name;
    std::uint32_t uid;
    const char* printed;
};

class PsUserTest : public testing::TestWithParam<UserCase> {};

TEST_P(PsUserTest, PrintsTheNameAsPsDoes) {
    EXPECT_EQ(PsColumns::user(GetParam().name, GetParam().uid), GetParam().printed);
}

// The column holds eight characters: abcdefgh fits, while a longer name keeps seven and a plus
// sign. So xyzclaude1 becomes xyzclau+ and no longer contains claude. A control character shows as
// "?", and a uid without a name as its number.
INSTANTIATE_TEST_SUITE_P(
    Names, PsUserTest,
    testing::Values(UserCase{"claude", 1001, "claude"}, UserCase{"abcdefgh", 1, "abcdefgh"},
                    UserCase{"claudebot9", 1, "claudeb+"}, UserCase{"xyzclaude1", 1, "xyzclau+"},
                    UserCase{"cl\x01ude", 1, "cl?ude"}, UserCase{std::nullopt, 4242, "4242"}));

struct CommandCase {
    // Arguments end in a NUL each, so the cases below need the s suffix: without it the string
    // would stop at the first NUL.
    std::string cmdline;
    std::string comm;
    bool names;
};

class PsCommandTest : public testing::TestWithParam<CommandCase> {};

TEST_P(PsCommandTest, MatchesTheCommandColumn) {
    EXPECT_EQ(PsColumns::commandNamesClaude(GetParam().cmdline, GetParam().comm), GetParam().names);
}

// Leaves room for exactly the six letters of "claude"; one more x in front pushes the final e past
// the limit.
const std::string filler(PsColumns::commandLimit - 6, 'x');

INSTANTIATE_TEST_SUITE_P(
    Commands, PsCommandTest,
    testing::Values(CommandCase{"node\0/usr/lib/@anthropic-ai/cli.js\0"s, "node", true},
                    CommandCase{"/opt/claude-code/bin\0"s, "bin", true},
                    // Arguments are separated in the column, and the match is case-sensitive.
                    CommandCase{"clau\0de\0"s, "claude-x", false}, CommandCase{"Claude\0"s, "Claude", false},
                    // No command line: the name in brackets, as for kernel threads and zombies.
                    CommandCase{"", "claude", true}, CommandCase{"", "kworker/0:1", false},
                    // An empty first argument shows as "?", not as the name.
                    CommandCase{"\0"s, "claude", false},
                    // Only what fits in ps's line counts.
                    CommandCase{filler + "claude", "x", true}, CommandCase{filler + "xclaude", "x", false}));

}  // namespace
