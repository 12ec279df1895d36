/*
 * Turns an action name received from another process into a call on the delegate. run() searches a
 * table for the name, checks the minutes against what that action needs, and only then logs and
 * runs it. The result is empty on success and a text for the caller on refusal.
 */
#include "RepBreak/shell/RemoteActions.h"

#include <string_view>
#include <utility>

#include "RepBreak/shell/AppDelegate.h"
#include "RepBreak/shell/CommandLine.h"

std::optional<std::string> RemoteActions::run(AppDelegate& delegate, Console& console,
                                              const std::string& name, std::optional<int> minutes) {
    using Action = void (*)(AppDelegate&, int);
    // Lambdas without captures convert to plain function pointers, which lets the table be
    // constexpr; the unused int gives them one signature.
    static constexpr std::pair<std::string_view, Action> actions[] = {
        {"show-trainer", [](AppDelegate& self, int) { self.showPanel(); }},
        {"hide-trainer", [](AppDelegate& self, int) { self.hidePanel(); }},
        {"snooze", [](AppDelegate& self, int length) { self.snooze(length); }},
        {"snooze-until-tomorrow", [](AppDelegate& self, int) { self.snoozeUntilTomorrow(); }},
        {"resume", [](AppDelegate& self, int) { self.resumeFromSnooze(); }},
        {"quit", [](AppDelegate& self, int) { self.quitApp(); }},
    };
    for (auto [known, action] : actions) {
        if (known != name) {
            continue;
        }
        bool needsMinutes = known == "snooze";
        // Presence is tested first, so the dereferences are valid; 0 is refused here rather than
        // raised to 1 by forMinutes().
        if (needsMinutes && (!minutes || *minutes < 1 || *minutes > CommandLine::maximumMinutes)) {
            return "snooze takes the minutes, from 1 to " + std::to_string(CommandLine::maximumMinutes);
        }
        if (!needsMinutes && minutes) {
            return name + " takes no parameter";
        }
        std::string shown = needsMinutes ? name + " " + std::to_string(*minutes) : name;
        console.print("\U0001F4E8 [Rep-Break] Action from another process: " + shown);
        // The 0 reaches only actions that ignore it, since snooze has its minutes by now.
        action(delegate, minutes.value_or(0));
        return std::nullopt;
    }
    return "no such action: " + name;
}
