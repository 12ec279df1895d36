/*
 * Turns the program's arguments into a Command and produces the texts printed about them. One
 * option table drives it all: parse looks words up in it, usage and help list its rows, and
 * doneText fills in a row's closing message. parse gathers flags and at most one command, has
 * takeValue check the command's value, and tests the flags against the command at the end.
 * Problems come back in the Command's error field; nothing here prints or carries out an action.
 */
#include "RepBreak/shell/CommandLine.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

using Option = CommandLine::Option;
using Kind = CommandLine::Kind;
using Argument = CommandLine::Argument;

// The row order is the order shown by usage and help. A flag or start row's action must be its
// name without the dashes, since flagsMismatch finds the row again that way. In the last column,
// {} and {end} are places doneText fills.
constexpr std::array optionTable{
    Option{"--help", Kind::local, "help", Argument::none, "print this help and exit", ""},
    Option{"--version", Kind::local, "version", Argument::none, "print the version and exit", ""},
    Option{"--stats", Kind::local, "stats", Argument::none, "print the last 14 days of workouts and exit",
           ""},
    Option{"--json", Kind::flag, "json", Argument::none, "with --stats: print them as JSON", ""},
    Option{"--status", Kind::local, "status", Argument::none,
           "print the coding agents' sessions the running instance knows", ""},
    Option{"--show", Kind::remote, "show-trainer", Argument::none, "show the trainer panel",
           "Rep-Break: showing the trainer"},
    Option{"--hide", Kind::remote, "hide-trainer", Argument::none, "hide the trainer panel",
           "Rep-Break: trainer hidden"},
    Option{"--snooze", Kind::remote, "snooze", Argument::minutes, "snooze for MINUTES minutes",
           "Rep-Break: snoozed for {} minutes"},
    Option{"--snooze-until-tomorrow", Kind::remote, "snooze-until-tomorrow", Argument::none,
           "snooze until 09:00 tomorrow", "Rep-Break: snoozed until {end} tomorrow"},
    Option{"--resume", Kind::remote, "resume", Argument::none, "end the snooze", "Rep-Break: resumed"},
    Option{"--quit", Kind::remote, "quit", Argument::none, "quit the running instance",
           "Rep-Break: quitting"},
    Option{"--autostart", Kind::local, "autostart", Argument::onOff,
           "start Rep-Break at login, or no longer (the settings' switch)", ""},
    Option{"--install-hooks", Kind::local, "install-hooks", Argument::agent,
           "add RepBreak's hooks to the agent's settings", ""},
    Option{"--remove-hooks", Kind::local, "remove-hooks", Argument::agent, "take them out again", ""},
    Option{"--condensed-log", Kind::start, "condensed-log", Argument::none,
           "condense the log, as the autostart entry does: new CPU verdicts, repeats once a minute", ""},
};

// Names match exactly, with no abbreviations; null when no row has the name. The pointer refers to
// the static table, so it stays valid.
const Option* find(std::string_view name) {
    auto found = std::find_if(optionTable.begin(), optionTable.end(),
                              [name](const Option& option) { return option.name == name; });
    return found == optionTable.end() ? nullptr : &*found;
}

// The whole text must be a number from 1 to 10080, which is seven days. "15" gives 15, while "15m"
// stops before the end of the text and "0" is below the range, so both give nothing.
std::optional<int> minutesFrom(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > CommandLine::maximumMinutes) {
        return std::nullopt;
    }
    return value;
}

// Starts from a fresh Command, so whatever was parsed before the error is dropped and starts() is
// false.
CommandLine::Command failed(std::string error) {
    CommandLine::Command command;
    command.error = std::move(error);
    return command;
}

std::optional<bool> onOffFrom(std::string_view text) {
    if (text == "on" || text == "off") {
        return text == "on";
    }
    return std::nullopt;
}

std::string_view argumentName(Argument argument) {
    switch (argument) {
        case Argument::minutes:
            return " MINUTES";
        case Argument::onOff:
            return " on|off";
        case Argument::agent:
            return " claude|codex|gemini|all";
        case Argument::none:
            break;
    }
    return "";
}

//! Why the flags do not go with the command; none when they do.
std::optional<std::string> flagsMismatch(const CommandLine::Command& command) {
    for (const std::string& flag : command.flags) {
        // The lookup is dereferenced unchecked: parse stores only actions of table rows, and those
        // of flag and start rows equal the name without "--".
        bool startsOnly = find("--" + flag)->kind == Kind::start;
        if (startsOnly && command.option) {
            return "--" + flag + " goes only with starting Rep-Break";
        }
        if (!startsOnly && !command.option) {
            return "--" + flag + " needs a command to go with";
        }
    }
    return std::nullopt;
}

//! Puts the option's value into the command; why it cannot be used, when it cannot.
std::optional<std::string> takeValue(const Option& option, std::optional<std::string_view> text,
                                     CommandLine::Command& command) {
    std::string name(option.name);
    switch (option.argument) {
        case Argument::onOff:
            // A missing value and an unknown word both leave `on` empty, so they share one
            // message. The same goes for the minutes below.
            command.on = text ? onOffFrom(*text) : std::nullopt;
            return command.on ? std::nullopt : std::optional<std::string>(name + " needs on or off");
        case Argument::agent:
            if (!text || (*text != "claude" && *text != "codex" && *text != "gemini" && *text != "all")) {
                return name + " needs claude, codex, gemini or all";
            }
            command.agent = std::string(*text);
            return std::nullopt;
        case Argument::minutes:
            command.minutes = text ? minutesFrom(*text) : std::nullopt;
            if (!command.minutes) {
                return name + " needs a number of minutes from 1 to " +
                       std::to_string(CommandLine::maximumMinutes);
            }
            return std::nullopt;
        case Argument::none:
            break;
    }
    return std::nullopt;
}

}  // namespace

std::span<const CommandLine::Option> CommandLine::options() {
    return optionTable;
}

CommandLine::Command CommandLine::parse(const std::vector<std::string>& arguments) {
    Command command;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view word = arguments[i];
        std::optional<std::string_view> attached;
        // Splits at the first equals sign, so --snooze=15 gives the word --snooze and the value
        // 15. A word without leading dashes stays whole and is then reported as unknown.
        if (auto equals = word.find('='); word.starts_with("--") && equals != std::string_view::npos) {
            attached = word.substr(equals + 1);
            word = word.substr(0, equals);
        }
        const Option* option = find(word);
        if (!option) {
            return failed("unknown option '" + std::string(word) + "'");
        }
        if (option->argument == Argument::none && attached) {
            return failed(std::string(word) + " takes no value");
        }
        // Flags are collected without taking the command's place, so they may stand before or
        // after it; the set makes a repeated flag harmless.
        if (option->kind == Kind::flag || option->kind == Kind::start) {
            command.flags.insert(std::string(option->action));
            continue;
        }
        // One command per run: even the same one given twice is refused.
        if (command.option) {
            return failed(std::string(word) + " cannot be combined with " +
                          std::string(command.option->name));
        }
        // Copies the row, whose string views point at literals and so outlive the parse.
        command.option = *option;
        if (option->argument != Argument::none) {
            std::optional<std::string_view> text = attached;
            if (!text && i + 1 < arguments.size()) {
                // Without an attached value the next word is consumed, whatever it looks like: in
                // "--snooze --hide" the value is "--hide", which fails as minutes. An attached but
                // empty value, as in "--snooze=", does not fall through to the next word.
                text = arguments[++i];
            }
            if (std::optional<std::string> problem = takeValue(*option, text, command)) {
                return failed(*problem);
            }
        }
    }
    // Checked only after the loop, because "--json --stats" names the flag before its command is
    // known.
    if (std::optional<std::string> mismatch = flagsMismatch(command)) {
        return failed(*mismatch);
    }
    return command;
}

std::string CommandLine::usage(std::string_view program) {
    std::string line = "usage: " + std::string(program);
    for (const Option& option : optionTable) {
        line += " [" + std::string(option.name) + std::string(argumentName(option.argument)) + "]";
    }
    return line;
}

std::string CommandLine::help(std::string_view program) {
    std::string text = usage(program) +
                       "\n\nWithout options, starts Rep-Break, or shows the trainer of the one "
                       "already running.\n\n";
    for (const Option& option : optionTable) {
        std::string name = std::string(option.name) + std::string(argumentName(option.argument));
        // Pads the name to 28 columns, or by two spaces when it is too long for that: "--snooze
        // MINUTES" has 16 characters and grows to 28, the 39 of --install-hooks with its choices
        // become 41.
        name.resize(std::max<std::size_t>(name.size() + 2, 28), ' ');
        text += "  " + name + std::string(option.help) + "\n";
    }
    return text;
}

// Empty for a command without an option, and for rows whose done text is empty.
std::string CommandLine::doneText(const Command& command, const std::string& snoozeEnd) {
    if (!command.option) {
        return {};
    }
    std::string text(command.option->done);
    if (auto mark = text.find("{}"); mark != std::string::npos) {
        text.replace(mark, 2, std::to_string(command.minutes.value_or(0)));
    }
    // The snooze ends at the minute before 09:00 plus the seconds of the moment it began.
    if (auto mark = text.find("{end}"); mark != std::string::npos) {
        // With no end time, six characters go instead of five, taking the following space too:
        // "snoozed until {end} tomorrow" becomes "snoozed until tomorrow", not a text with two
        // spaces.
        text.replace(mark, snoozeEnd.empty() ? 6 : 5, snoozeEnd);
    }
    return text;
}
