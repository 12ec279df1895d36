#pragma once

#include <array>
#include <optional>
#include <string_view>

// What a status-menu item does when chosen: the one list that the menu model and its handler share.
enum class MenuAction : int {
    none = 0,
    showPanel,
    hidePanel,
    snooze15,
    snooze30,
    snooze60,
    snooze120,
    snoozeUntilTomorrow,
    resumeFromSnooze,
    setWorkoutDuration,
    quitApp,
};

namespace MenuActions {

struct Entry {
    MenuAction action;
    std::string_view name;
};

//! Every action an item can carry, with the operation's name.
inline constexpr std::array<Entry, 10> all{{
    {MenuAction::showPanel, "showPanel"},
    {MenuAction::hidePanel, "hidePanel"},
    {MenuAction::snooze15, "snooze15"},
    {MenuAction::snooze30, "snooze30"},
    {MenuAction::snooze60, "snooze60"},
    {MenuAction::snooze120, "snooze120"},
    {MenuAction::snoozeUntilTomorrow, "snoozeUntilTomorrow"},
    {MenuAction::resumeFromSnooze, "resumeFromSnooze"},
    {MenuAction::setWorkoutDuration, "setWorkoutDuration:"},
    {MenuAction::quitApp, "quitApp"},
}};

//! The code a menu item carries for the action.
constexpr int code(MenuAction action) {
    return static_cast<int>(action);
}

//! The action behind an item's code; none when the code names no action of the list.
constexpr std::optional<MenuAction> fromCode(int code) {
    for (const Entry& entry : all) {
        if (static_cast<int>(entry.action) == code) {
            return entry.action;
        }
    }
    return std::nullopt;
}

//! The operation's name ("snooze15"); empty for none.
constexpr std::string_view name(MenuAction action) {
    for (const Entry& entry : all) {
        if (entry.action == action) {
            return entry.name;
        }
    }
    return {};
}

}  // namespace MenuActions
