/*
 * Assembles the complete menu from its two arguments and keeps nothing between calls, so a change
 * of state shows only in a newly built menu. Small helpers make the plain rows and the rows that
 * open a submenu.
 */
#include "RepBreak/shell/StatusMenu.h"

#include <cmath>
#include <utility>
#include <vector>

#include "RepBreak/shell/MenuAction.h"

namespace StatusMenu {
namespace {

// The defaults make a row with a title only, without action, shortcut or tag.
MenuItem item(std::string title, MenuAction action = MenuAction::none, std::string key = {}, int tag = 0) {
    MenuItem made;
    made.title = std::move(title);
    made.action = MenuActions::code(action);
    made.keyEquivalent = std::move(key);
    made.tag = tag;
    return made;
}

MenuItem holder(std::string title, std::vector<MenuItem> submenu) {
    MenuItem made = item(std::move(title));
    made.submenu = std::move(submenu);
    return made;
}

}  // namespace

Menu build(const std::optional<std::string>& snoozedUntil, std::optional<double> workoutTriggerDuration) {
    Menu menu;
    auto& items = menu.items;
    items.push_back(item("Rep-Break"));
    items.push_back(MenuItem::separator());
    items.push_back(item("Show Trainer", MenuAction::showPanel, "t"));
    items.push_back(item("Hide Trainer", MenuAction::hidePanel, "h"));
    items.push_back(MenuItem::separator());
    // The tag, 100, differs from the seconds used as tags by the duration rows, so it identifies
    // this row alone.
    items.push_back(item("Status: Idle", MenuAction::none, {}, statusLineTag));
    items.push_back(MenuItem::separator());
    items.push_back(
        holder("Snooze", {item("15 minutes", MenuAction::snooze15), item("30 minutes", MenuAction::snooze30),
                          item("1 hour", MenuAction::snooze60), item("2 hours", MenuAction::snooze120),
                          MenuItem::separator(), item("Until tomorrow", MenuAction::snoozeUntilTomorrow)}));
    // These two rows exist only during a snooze, so the positions of the rows after them shift; do
    // not address rows by index.
    if (snoozedUntil) {
        items.push_back(item("Resume Now", MenuAction::resumeFromSnooze));
        MenuItem until = item("Snoozed until " + *snoozedUntil);
        until.isExplicitlyDisabled = true;
        items.push_back(until);
    }
    items.push_back(MenuItem::separator());

    // Whole seconds with the fraction dropped, for the holder and the check mark alike.
    std::optional<long long> whole;
    // Converting NaN or an infinity to an integer is undefined, so such a duration leaves whole
    // empty and no row is checked.
    if (workoutTriggerDuration && std::isfinite(*workoutTriggerDuration)) {
        whole = static_cast<long long>(std::trunc(*workoutTriggerDuration));
    }
    std::vector<MenuItem> durations;
    for (int seconds : triggerDurations) {
        // The duration rows share one action; the tag carries the seconds that tell them apart.
        MenuItem choice =
            item(std::to_string(seconds) + " seconds", MenuAction::setWorkoutDuration, {}, seconds);
        // 45.9 checks the 45 row. A duration missing from the list, such as 75, checks none but
        // still appears in the holder's title.
        choice.isChecked = whole && *whole == seconds;
        durations.push_back(choice);
    }
    // Without a duration the title says 30; with one that is not finite it says 0.
    std::string shown = workoutTriggerDuration ? (whole ? std::to_string(*whole) : "0") : "30";
    items.push_back(holder("Auto-Respond After (" + shown + "s)", std::move(durations)));
    items.push_back(MenuItem::separator());
    items.push_back(item("Quit Rep-Break", MenuAction::quitApp, "q"));
    return menu;
}

}  // namespace StatusMenu
