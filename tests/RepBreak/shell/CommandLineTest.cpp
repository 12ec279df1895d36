/*
 * Runs argument lists through CommandLine::parse and checks the Command that comes back: the
 * option it found, the option's value, the error text, and whether the list means starting the
 * application. One table puts many lists through the same four checks. The tests after it look at
 * what the table leaves out, such as the on/off value, the agent and the kind of an option, and at
 * the texts built from a parsed command or from the list of options.
 */
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "RepBreak/shell/CommandLine.h"

namespace {

TEST(CommandLine, EachArgumentListMeansOneThing) {
    struct Case {
        std::vector<std::string> arguments;
        std::string action;  // empty: starts the application
        std::optional<int> minutes;
        std::optional<std::string> error;
    };
    // Rows with an error leave action empty as well, so an empty action means starting only where
    // error is unset. The length of a snooze is tried just outside its range: 0 and 10081 fail
    // around 1 to 10080, which is seven days of 1440 minutes. 15m must fail although it begins
    // with digits.
    const Case cases[] = {
        {{}, "", std::nullopt, std::nullopt},
        {{"--help"}, "help", std::nullopt, std::nullopt},
        {{"--version"}, "version", std::nullopt, std::nullopt},
        {{"--show"}, "show-trainer", std::nullopt, std::nullopt},
        {{"--hide"}, "hide-trainer", std::nullopt, std::nullopt},
        {{"--snooze", "30"}, "snooze", 30, std::nullopt},
        {{"--snooze=45"}, "snooze", 45, std::nullopt},
        {{"--snooze-until-tomorrow"}, "snooze-until-tomorrow", std::nullopt, std::nullopt},
        {{"--resume"}, "resume", std::nullopt, std::nullopt},
        {{"--quit"}, "quit", std::nullopt, std::nullopt},
        {{"--bogus"}, "", std::nullopt, "unknown option '--bogus'"},
        {{"show"}, "", std::nullopt, "unknown option 'show'"},
        {{"--snooze"}, "", std::nullopt, "--snooze needs a number of minutes from 1 to 10080"},
        {{"--snooze", "0"}, "", std::nullopt, "--snooze needs a number of minutes from 1 to 10080"},
        {{"--snooze", "10081"}, "", std::nullopt, "--snooze needs a number of minutes from 1 to 10080"},
        {{"--snooze", "15m"}, "", std::nullopt, "--snooze needs a number of minutes from 1 to 10080"},
        {{"--snooze", "-5"}, "", std::nullopt, "--snooze needs a number of minutes from 1 to 10080"},
        {{"--show", "--hide"}, "", std::nullopt, "--hide cannot be combined with --show"},
        {{"--quit=now"}, "", std::nullopt, "--quit takes no value"},
        {{"--autostart", "on"}, "autostart", std::nullopt, std::nullopt},
        {{"--autostart=off"}, "autostart", std::nullopt, std::nullopt},
        {{"--autostart"}, "", std::nullopt, "--autostart needs on or off"},
        {{"--autostart", "yes"}, "", std::nullopt, "--autostart needs on or off"},
        {{"--condensed-log"}, "", std::nullopt, std::nullopt},
        {{"--condensed-log", "--show"},
         "",
         std::nullopt,
         "--condensed-log goes only with starting Rep-Break"},
        {{"--condensed-log=1"}, "", std::nullopt, "--condensed-log takes no value"},
    };
    for (const auto& c : cases) {
        // The joined arguments label a failed check, since the rows have no names; the empty list
        // gives an empty label.
        std::string shown;
        for (const auto& argument : c.arguments) {
            shown += argument + " ";
        }
        CommandLine::Command command = CommandLine::parse(c.arguments);
        EXPECT_EQ(command.error, c.error) << shown;
        // A list that starts the application may carry no option, so option is tested before its
        // action is read. For an error row the expected action is empty: --snooze 0 must not come
        // back as a snooze that a caller could carry out.
        EXPECT_EQ(command.option ? std::string(command.option->action) : "", c.error ? "" : c.action)
            << shown;
        EXPECT_EQ(command.minutes, c.error ? std::nullopt : c.minutes) << shown;
        // --condensed-log alone has neither action nor error and must start the application.
        // --bogus has no action either, but its error must keep starts() false.
        EXPECT_EQ(command.starts(), c.action.empty() && !c.error) << shown;
    }
}

TEST(CommandLine, AutostartSaysOnOrOffAndTheCondensedLogStartsTheApplication) {
    // The table compares only the action, which is autostart for both values, so the difference
    // between on and off is checked here.
    EXPECT_EQ(CommandLine::parse({"--autostart", "on"}).on, true);
    EXPECT_EQ(CommandLine::parse({"--autostart=off"}).on, false);
    EXPECT_EQ(CommandLine::parse({"--autostart", "on"}).option->kind, CommandLine::Kind::local);
    CommandLine::Command condensed = CommandLine::parse({"--condensed-log"});
    EXPECT_TRUE(condensed.starts());
    // The option has no action to compare, so has() is the way to see it, and it takes the name
    // without the dashes.
    EXPECT_TRUE(condensed.has("condensed-log"));
    EXPECT_FALSE(CommandLine::parse({}).has("condensed-log"));
}

TEST(CommandLine, HooksNameOneAgentOrAll) {
    for (const char* agent : {"claude", "codex", "gemini", "all"}) {
        CommandLine::Command install = CommandLine::parse({"--install-hooks", agent});
        // Ends the test when no option was found, because the next lines dereference it.
        ASSERT_TRUE(install.option) << agent;
        EXPECT_EQ(install.option->kind, CommandLine::Kind::local);
        EXPECT_EQ(install.agent, agent);
    }
    EXPECT_EQ(CommandLine::parse({"--remove-hooks=codex"}).agent, "codex");
    EXPECT_EQ(CommandLine::parse({"--remove-hooks", "aider"}).error,
              "--remove-hooks needs claude, codex, gemini or all");
    // These two check only that there is an error, not its words: one list lacks the agent, the
    // other adds a second command.
    EXPECT_TRUE(CommandLine::parse({"--install-hooks"}).error);
    EXPECT_TRUE(CommandLine::parse({"--install-hooks", "all", "--show"}).error);
}

TEST(CommandLine, LocalOptionsAnswerHereAndRemoteOnesSayWhatWasDone) {
    EXPECT_EQ(CommandLine::parse({"--help"}).option->kind, CommandLine::Kind::local);
    EXPECT_EQ(CommandLine::parse({"--version"}).option->kind, CommandLine::Kind::local);
    // doneText takes the whole command, not just the option, so the 20 minutes can appear in the
    // sentence.
    EXPECT_EQ(CommandLine::doneText(CommandLine::parse({"--snooze", "20"})),
              "Rep-Break: snoozed for 20 minutes");
    EXPECT_EQ(CommandLine::doneText(CommandLine::parse({"--show"})), "Rep-Break: showing the trainer");
    EXPECT_EQ(CommandLine::doneText(CommandLine::parse({"--quit"})), "Rep-Break: quitting");
}

TEST(CommandLine, UsageAndHelpNameEveryOption) {
    // The text is compared whole, so a new option, a changed placeholder or another order has to
    // be entered here too.
    EXPECT_EQ(CommandLine::usage("repbreak"),
              "usage: repbreak [--help] [--version] [--stats] [--json] [--status] [--show] [--hide] "
              "[--snooze MINUTES] [--snooze-until-tomorrow] [--resume] [--quit] [--autostart on|off] "
              "[--install-hooks claude|codex|gemini|all] [--remove-hooks claude|codex|gemini|all] "
              "[--condensed-log]");
    // --json goes along with --stats: the action stays stats, and json shows only through has().
    CommandLine::Command stats = CommandLine::parse({"--stats", "--json"});
    ASSERT_TRUE(stats.option);
    EXPECT_EQ(stats.option->action, "stats");
    EXPECT_TRUE(stats.has("json"));
    EXPECT_TRUE(CommandLine::parse({"--json"}).error);  // only beside --stats
    std::string help = CommandLine::help("repbreak");
    // Walks the parser's own list of options, so an option added there is checked without a change
    // to this loop.
    for (const auto& option : CommandLine::options()) {
        EXPECT_NE(help.find(std::string(option.name)), std::string::npos) << option.name;
        EXPECT_NE(help.find(std::string(option.help)), std::string::npos) << option.name;
    }
}

}  // namespace
