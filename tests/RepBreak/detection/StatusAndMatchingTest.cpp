/*
 * Checks the text shown for a detector state, the equality of states, and how application names
 * are matched and read from settings. Stored text is parsed into lists of names, a malformed list
 * falls back to its default, and the resulting sets are handed to a detector. Matching ignores
 * case but otherwise wants the whole name, apart from a version number after an IDE's name.
 */
#include <gtest/gtest.h>

#include "RepBreak/detection/AppNameSet.h"
#include "RepBreak/detection/VibeDetector.h"
#include "RepBreak/detection/VibeState.h"
#include "platform/testing/FakeSettings.h"
#include "tests/support/DetectorHarness.h"

struct StatusCase {
    VibeState state;
    std::string text;
};

class StatusTextCases : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTextCases, DescribesTheState) {
    EXPECT_EQ(VibeDetector::statusText(GetParam().state), GetParam().text);
}

// Seconds are cut, not rounded: 12.9 gives 12s and 0.4 gives 0s.
INSTANTIATE_TEST_SUITE_P(
    States, StatusTextCases,
    ::testing::Values(StatusCase{VibeState::inAIApp("Terminal"), "In Terminal - type or wait..."},
                      StatusCase{VibeState::waitingForGeneration("Cursor", 12.9), "Waiting in Cursor... 12s"},
                      StatusCase{VibeState::waitingForGeneration("Cursor", 0.4), "Waiting in Cursor... 0s"},
                      StatusCase{VibeState::idle(), "Scanning for vibe..."},
                      StatusCase{VibeState::workout(), "Time to move!"}));

// The kind counts as well as the values, so the same app in two kinds of state is unequal.
TEST(VibeState, EqualityTakesTheAssociatedValuesIntoAccount) {
    EXPECT_EQ(VibeState::waitingForGeneration("Zed", 1.5), VibeState::waitingForGeneration("Zed", 1.5));
    EXPECT_NE(VibeState::waitingForGeneration("Zed", 1.5), VibeState::waitingForGeneration("Zed", 2.0));
    EXPECT_NE(VibeState::inAIApp("Zed"), VibeState::inAIApp("Rio"));
    EXPECT_NE(VibeState::inAIApp("Zed"), VibeState::waitingForGeneration("Zed", 0));
    EXPECT_EQ(VibeState(), VibeState::idle());
}

enum class Which { target, ide, terminal, none };

// A name belongs to at most one set; none means that the three lookups must each fail.
struct MatchCase {
    const char* name;
    Which set;
};

class AppMatchCases : public ::testing::TestWithParam<MatchCase> {};

TEST_P(AppMatchCases, MatchesWholeNamesRegardlessOfCase) {
    DetectorHarness harness;
    auto& detector = *harness.detector;
    const MatchCase& c = GetParam();
    EXPECT_EQ(VibeDetector::containsApp(c.name, detector.targetApps), c.set == Which::target) << c.name;
    EXPECT_EQ(VibeDetector::containsApp(c.name, detector.ideApps), c.set == Which::ide) << c.name;
    EXPECT_EQ(VibeDetector::containsApp(c.name, detector.terminalApps), c.set == Which::terminal) << c.name;
}

// Outer spaces and extra words prevent a match: "Claude " and "Claude Helper" are in no set. An
// IDE name may be followed by a dotted version, so "PyCharm 2024.3.1" matches, while "WebStorm
// 2024.1 EAP" and "GoLand v2024" do not. Terminals and targets get no such allowance, as "Konsole
// 23.08" and "Claude 2" show.
INSTANTIATE_TEST_SUITE_P(
    Names, AppMatchCases,
    ::testing::Values(MatchCase{"claude", Which::target}, MatchCase{"CHATGPT", Which::target},
                      MatchCase{"Claude Helper", Which::none}, MatchCase{"Xcode", Which::none},
                      MatchCase{" Claude", Which::none}, MatchCase{"Claude ", Which::none},
                      MatchCase{"Visual Studio Code", Which::ide}, MatchCase{"Code", Which::ide},
                      MatchCase{"visual studio", Which::none}, MatchCase{"INTELLIJ idea", Which::ide},
                      MatchCase{"kitty", Which::terminal}, MatchCase{"KITTY", Which::terminal},
                      MatchCase{"", Which::none}, MatchCase{"xterm", Which::terminal},
                      MatchCase{"Xfce Terminal", Which::terminal}, MatchCase{"Foot", Which::terminal},
                      MatchCase{"Konsole 23.08", Which::none}, MatchCase{"Claude 2", Which::none},
                      MatchCase{"PyCharm 2024.3.1", Which::ide},
                      MatchCase{"IntelliJ IDEA Ultimate 2024.3", Which::ide},
                      MatchCase{"WebStorm 2024.1 EAP", Which::none}, MatchCase{"GoLand v2024", Which::none},
                      MatchCase{"GoLand ", Which::none}, MatchCase{"Emacs", Which::ide}));

TEST(ApplicationSets, StoredListsReplaceTheDefaultsAndMalformedOnesAreLoggedAndIgnored) {
    FakeSettings settings;
    RecordingConsole console;
    // Pieces are trimmed and empty ones dropped, which leaves three names; the space inside "My
    // Term" stays.
    settings.values["terminalApps"] = " Foot , My Term,,Konsole ";
    // One bidirectional control character (U+202E) is enough to refuse the whole list.
    settings.values["ideApps"] = "Editor\u202Ereversed";
    EXPECT_TRUE(ApplicationSets::fromSettings(settings, console).terminalApps ==
                (std::vector<std::string>{"Foot", "My Term", "Konsole"}));
    // A single line: targetApps has no stored value and takes its default without a message,
    // unlike the malformed ideApps.
    EXPECT_EQ(console.take(),
              (std::vector<std::string>{
                  "\u26A0\uFE0F [VibeDetector] The setting ideApps is not a list of application "
                  "names separated by commas; using the default ideApps"}));
    EXPECT_EQ(ApplicationSets::fromSettings(settings, console).ideApps, ApplicationSets::defaults().ideApps);
    EXPECT_EQ(ApplicationSets::fromSettings(settings, console).targetApps,
              ApplicationSets::defaults().targetApps);

    using Names = std::optional<std::vector<std::string>>;
    // An empty optional means the whole text is refused. A tab at the edge is trimmed, but a line
    // break inside a name, a directional mark, broken UTF-8 or a text with no names in it is not
    // accepted. A name of exactly longestName letters passes and one letter more fails.
    const std::pair<std::string, Names> values[] = {
        {"Claude", Names({"Claude"})},
        {"\t\u0422\u0435\u0440\u043C\u0438\u043D\u0430\u043B, Caf\u00E9",
         Names({"\u0422\u0435\u0440\u043C\u0438\u043D\u0430\u043B", "Caf\u00E9"})},
        {std::string(ApplicationSets::longestName, 'x'),
         Names({std::string(ApplicationSets::longestName, 'x')})},
        {"", std::nullopt},
        {" , ,", std::nullopt},
        {"Bad\xC3\x28UTF-8", std::nullopt},
        {"Line\nbreak", std::nullopt},
        {"Line\u2028separator", std::nullopt},
        {"Mark\u200F", std::nullopt},
        {std::string(ApplicationSets::longestName + 1, 'x'), std::nullopt},
    };
    for (const auto& [stored, names] : values) {
        EXPECT_EQ(ApplicationSets::parse(stored), names) << stored;
    }
    std::string many;
    // The <= produces mostNames + 1 names, one over the limit.
    for (std::size_t i = 0; i <= ApplicationSets::mostNames; ++i) {
        many += "App" + std::to_string(i) + ",";
    }
    EXPECT_EQ(ApplicationSets::parse(many), std::nullopt);
}

TEST(ApplicationSets, TheDetectorWatchesTheSetsItIsMadeWith) {
    DetectorHarness h;
    ApplicationSets sets = ApplicationSets::defaults();
    sets.terminalApps = {"My Term"};
    // Dropped first, because assigning straight over it would keep the old detector alive while
    // create() builds the new one.
    h.detector.reset();
    h.detector = VibeDetector::create({h.loop, h.console, h.workspace, h.input, h.processMonitor}, sets);
    EXPECT_TRUE(VibeDetector::containsApp("my term", h.detector->terminalApps));
    // A given list replaces the default one rather than adding to it.
    EXPECT_FALSE(VibeDetector::containsApp("Terminal", h.detector->terminalApps));
    EXPECT_EQ(h.detector->terminalApps.joined(), "My Term");
}

TEST(AppNameSet, CanonicallyEquivalentSpellingsMatchAndOthersDoNot) {
    AppNameSet set{"Caf\u00E9", "\u0130stanbul"};
    EXPECT_TRUE(set.contains("cafe\u0301"));      // decomposed e + combining acute
    EXPECT_TRUE(set.contains("CAF\u00C9"));       // precomposed capital
    EXPECT_TRUE(set.contains("CAFE\u0301"));      // decomposed capital
    EXPECT_FALSE(set.contains("Cafe"));           // the accent matters
    EXPECT_TRUE(set.contains("i\u0307stanbul"));  // default (not Turkish) lower case of the dotted capital I
    EXPECT_FALSE(set.contains("istanbul"));
    // Folding serves the lookup alone: joined() returns the names in the spelling and order they
    // were given.
    EXPECT_EQ(set.joined(), "Caf\u00E9, \u0130stanbul");
}
