/*
 * Chooses the entries of the tray menu one after another by title and compares what each prints.
 * While doing so it gathers the titles the menu offers and the action codes it ran, so an entry or
 * action added without a step here fails the test. The remaining tests look at the table of
 * actions itself: an unknown code is a fault, and names and codes must be unique enough to map
 * back.
 */
#include <ctime>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "RepBreak/shell/MenuAction.h"
#include "tests/support/ShellHarness.h"

namespace {

using Lines = std::vector<std::string>;

// Builds the instant with timegm, which reads the parts as UTC, so the machine's time zone has no
// influence. The tm structure counts years from 1900 and months from 0, which makes 11 the last
// month.
Instant utc(int hour, int minute, int second) {
    std::tm parts{};
    parts.tm_year = 2026 - 1900;
    parts.tm_mon = 11;
    parts.tm_mday = 18;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return std::chrono::system_clock::from_time_t(timegm(&parts));
}

//! The titles of the enabled items that run an action, submenus included.
void chooseable(const std::vector<MenuItem>& items, std::set<std::string>& into) {
    for (const MenuItem& item : items) {
        if (item.hasAction() && item.isEnabled()) {
            into.insert(item.title);
        }
        chooseable(item.submenu, into);
    }
}

TEST(MenuActions, EveryItemOfTheMenuRunsItsOperation) {
    // The 30 seconds past the minute show that texts drop seconds: a 15-minute snooze ends at
    // 14:45:30 and prints 14:45.
    ShellHarness h(utc(14, 30, 30));
    h.launch();
    const std::string resumed = "\u2600\uFE0F [Rep-Break] Resumed from snooze";
    struct Step {
        std::string title;
        Lines expected;
    };
    // Order matters: each snooze is followed by "Resume Now", which is on the menu just while
    // snoozed, and quitting comes last.
    const Step steps[] = {
        {"Show Trainer",
         {"window.orderFront", "window.setAlpha(1.0)",
          "\u26A1\uFE0F [Rep-Break] Trainer panel activated (manually)"}},
        {"Hide Trainer", {"window.orderOut", "💤 [Rep-Break] Trainer panel deactivated"}},
        {"15 minutes", {"😴 [Rep-Break] Snoozed until 14:45"}},
        {"Resume Now", {resumed}},
        {"30 minutes", {"😴 [Rep-Break] Snoozed until 15:00"}},
        {"Resume Now", {resumed}},
        {"1 hour", {"😴 [Rep-Break] Snoozed until 15:30"}},
        {"Resume Now", {resumed}},
        {"2 hours", {"😴 [Rep-Break] Snoozed until 16:30"}},
        {"Resume Now", {resumed}},
        {"Until tomorrow", {"😴 [Rep-Break] Snoozed until 08:59"}},
        {"Resume Now", {resumed}},
        {"15 seconds", {"\u23F1 [Rep-Break] Workout trigger set to 15 seconds"}},
        {"30 seconds", {"\u23F1 [Rep-Break] Workout trigger set to 30 seconds"}},
        {"45 seconds", {"\u23F1 [Rep-Break] Workout trigger set to 45 seconds"}},
        {"60 seconds", {"\u23F1 [Rep-Break] Workout trigger set to 60 seconds"}},
        {"90 seconds", {"\u23F1 [Rep-Break] Workout trigger set to 90 seconds"}},
        {"120 seconds", {"\u23F1 [Rep-Break] Workout trigger set to 120 seconds"}},
        {"Quit Rep-Break", {"terminate"}},
    };
    std::set<std::string> offered;
    std::set<int> performed;
    for (const Step& step : steps) {
        // Collected anew before each step because the menu changes as steps run; a single look at
        // the start would miss "Resume Now".
        chooseable(h.statusItem().menu()->items, offered);
        const MenuItem* item = h.statusItem().find(h.statusItem().menu()->items, step.title);
        ASSERT_NE(item, nullptr) << step.title;
        // Read before choosing, since the chosen action may rebuild the menu and leave this
        // pointer without its item.
        performed.insert(item->action);
        ASSERT_TRUE(h.statusItem().choose(step.title));
        h.loop.runPosted();
        EXPECT_EQ(h.console.take(), step.expected) << step.title;
    }
    std::set<std::string> chosen;
    for (const Step& step : steps) {
        chosen.insert(step.title);
    }
    EXPECT_EQ(offered, chosen);
    // The 19 steps use 15 titles but 10 actions, because the six durations share one action and
    // differ by tag.
    EXPECT_EQ(performed.size(), MenuActions::all.size());
}

TEST(MenuActions, AnItemWithoutAKnownActionIsAFault) {
    ShellHarness h;
    auto delegate = h.launch();
    MenuItem bogus;
    bogus.title = "Bogus";
    bogus.action = 999;
#ifdef NDEBUG
    // With NDEBUG set, the unknown code is logged and the program goes on; otherwise the same call
    // ends the process, which the death test below expects.
    delegate->perform(bogus);
    EXPECT_EQ(h.console.take(),
              Lines{"\u26A0\uFE0F [Rep-Break] Menu item \"Bogus\" has no known action (999)"});
#else
    EXPECT_DEATH(delegate->perform(bogus), "no handler");
#endif
}

TEST(MenuActions, NamesAndCodesRoundTrip) {
    std::set<std::string_view> names;
    for (const auto& entry : MenuActions::all) {
        EXPECT_EQ(MenuActions::fromCode(MenuActions::code(entry.action)), entry.action);
        names.insert(entry.name);
    }
    // A duplicate name would collapse in the set and make it smaller than the table.
    EXPECT_EQ(names.size(), MenuActions::all.size());
    // The value for "no action" has a code but no entry to find, so it cannot be performed by
    // mistake.
    EXPECT_FALSE(MenuActions::fromCode(MenuActions::code(MenuAction::none)));
}

}  // namespace
