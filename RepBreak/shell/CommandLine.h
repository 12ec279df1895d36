#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The program's options. Each option is one row of the table in options(); a new option is a new row.
class CommandLine {
  public:
    enum class Kind {
        local,   // answered by this process without starting the application
        remote,  // an action for the running instance
        flag,    // modifies the command it accompanies
        start,   // modifies how the application starts, and goes with no command
    };
    enum class Argument { none, minutes, onOff, agent };
    struct Option {
        std::string_view name;
        Kind kind;
        //! The action's name, as the running instance's ActivateAction knows it, or the local command's.
        std::string_view action;
        Argument argument;
        std::string_view help;
        //! What the command line prints once the running instance took the action.
        std::string_view done;
    };
    //! What the arguments ask for: none of the options means starting the application.
    struct Command {
        std::optional<Option> option;
        std::optional<int> minutes;
        //! The value of an on|off option.
        std::optional<bool> on;
        //! The agent an option about agents' hooks names: claude, codex, gemini or all.
        std::optional<std::string> agent;
        std::set<std::string> flags;
        //! Set when the arguments cannot be used; the usage line follows it on standard error.
        std::optional<std::string> error;

        bool starts() const { return !option && !error; }
        bool has(std::string_view flag) const { return flags.contains(std::string(flag)); }
    };

    static constexpr int maximumMinutes = 7 * 24 * 60;
    //! What --resume prints, with exit status 0, when nothing was snoozed: the state asked for holds.
    static constexpr std::string_view notSnoozed = "Rep-Break: not snoozed";

    static std::span<const Option> options();
    //! The arguments after the program's name.
    static Command parse(const std::vector<std::string>& arguments);
    static std::string usage(std::string_view program);
    static std::string help(std::string_view program);
    //! The text printed once the running instance took the command's action; `snoozeEnd` (HH:MM) is the
    //! end of the snooze it set, where the text tells it.
    static std::string doneText(const Command& command, const std::string& snoozeEnd = {});
};
