/*
 * Checks the detector's pure parts: the status text for a state, equality between states, and the
 * matching of application names. The status and matching tests are tables, in which one row
 * becomes one test case. Name matching runs against the sets of a detector built by
 * DetectorHarness, while the Unicode rules are tried on a small AppNameSet of their own. No
 * monitoring is started here.
 */
#include <gtest/gtest.h>

#include "RepBreak/detection/AppNameSet.h"
#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/detection/VibeState.h"
#include "tests/support/DetectorHarness.h"

struct StatusCase {
    VibeState state;
    std::string text;
};

class StatusTextCases : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTextCases, DescribesTheState) {
    EXPECT_EQ(VibeDetector::statusText(GetParam().state), GetParam().text);
}

// Seconds are cut, not rounded: 12.9 gives "12s" and 0.4 gives "0s".
INSTANTIATE_TEST_SUITE_P(
    States, StatusTextCases,
    ::testing::Values(StatusCase{VibeState::inAIApp("Terminal"), "In Terminal - type or wait..."},
                      StatusCase{VibeState::waitingForGeneration("Cursor", 12.9), "Waiting in Cursor... 12s"},
                      StatusCase{VibeState::waitingForGeneration("Cursor", 0.4), "Waiting in Cursor... 0s"},
                      StatusCase{VibeState::idle(), "Scanning for vibe..."},
                      StatusCase{VibeState::workout(), "Time to move!"}));

TEST(VibeState, EqualityTakesTheAssociatedValuesIntoAccount) {
    EXPECT_EQ(VibeState::waitingForGeneration("Zed", 1.5), VibeState::waitingForGeneration("Zed", 1.5));
    EXPECT_NE(VibeState::waitingForGeneration("Zed", 1.5), VibeState::waitingForGeneration("Zed", 2.0));
    EXPECT_NE(VibeState::inAIApp("Zed"), VibeState::inAIApp("Rio"));
    // The kind of state counts too: the same name with zero seconds is still not equal to inAIApp.
    EXPECT_NE(VibeState::inAIApp("Zed"), VibeState::waitingForGeneration("Zed", 0));
    EXPECT_EQ(VibeState(), VibeState::idle());
}

// The one set a name is expected in; none means that all three lookups must fail.
enum class Which { target, ide, terminal, none };

struct MatchCase {
    const char* name;
    Which set;
};

class AppMatchCases : public ::testing::TestWithParam<MatchCase> {};

TEST_P(AppMatchCases, MatchesWholeNamesRegardlessOfCase) {
    DetectorHarness harness;
    auto& detector = *harness.detector;
    const MatchCase& c = GetParam();
    // Every name is looked up in all three sets, so a row with Which::ide also proves that the
    // name is absent from the target and terminal sets.
    EXPECT_EQ(VibeDetector::containsApp(c.name, detector.targetApps), c.set == Which::target) << c.name;
    EXPECT_EQ(VibeDetector::containsApp(c.name, detector.ideApps), c.set == Which::ide) << c.name;
    EXPECT_EQ(VibeDetector::containsApp(c.name, detector.terminalApps), c.set == Which::terminal) << c.name;
}

// The rows with none guard against looser matching: "Claude Helper" extends a listed name, "visual
// studio" is only a part of one, and the names with a leading or trailing space show that nothing
// is trimmed.
INSTANTIATE_TEST_SUITE_P(
    Names, AppMatchCases,
    ::testing::Values(MatchCase{"claude", Which::target}, MatchCase{"CHATGPT", Which::target},
                      MatchCase{"Claude Helper", Which::none}, MatchCase{"Xcode", Which::none},
                      MatchCase{" Claude", Which::none}, MatchCase{"Claude ", Which::none},
                      MatchCase{"Visual Studio Code", Which::ide}, MatchCase{"Code", Which::ide},
                      MatchCase{"visual studio", Which::none}, MatchCase{"INTELLIJ idea", Which::ide},
                      MatchCase{"kitty", Which::terminal}, MatchCase{"KITTY", Which::terminal},
                      MatchCase{"", Which::none}));

TEST(AppNameSet, CanonicallyEquivalentSpellingsMatchAndOthersDoNot) {
    // Both entries are given precomposed; the lookups below vary composition and case
    // independently.
    AppNameSet set{"Caf\u00E9", "\u0130stanbul"};
    EXPECT_TRUE(set.contains("cafe\u0301"));      // decomposed e + combining acute
    EXPECT_TRUE(set.contains("CAF\u00C9"));       // precomposed capital
    EXPECT_TRUE(set.contains("CAFE\u0301"));      // decomposed capital
    EXPECT_FALSE(set.contains("Cafe"));           // the accent matters
    EXPECT_TRUE(set.contains("i\u0307stanbul"));  // default (not Turkish) lower case of the dotted capital I
    // Lower-casing U+0130 gives "i" plus the combining dot U+0307, so a plain "i" is a different
    // name.
    EXPECT_FALSE(set.contains("istanbul"));
    // The joined text keeps the spelling and order given, not the folded form used for matching.
    EXPECT_EQ(set.joined(), "Caf\u00E9, \u0130stanbul");
}
