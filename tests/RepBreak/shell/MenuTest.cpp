/*
 * Checks the tray menu at two levels. The first tests build it directly from a snooze text and a
 * duration, and flatten it into text rows to compare structure, shortcuts, tags and check marks.
 * The others launch a delegate and choose entries or call it, then look at the installed menu, the
 * detector, the panel and the console. Rebuilding replaces the menu as a whole, which is why tests
 * fetch it again after an action and why the status line falls back to idle. Entries are addressed
 * by position, so inserting one shifts the indexes used here.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "RepBreak/shell/MenuAction.h"
#include "RepBreak/shell/StatusMenu.h"
#include "tests/support/ShellHarness.h"

namespace {

using Lines = std::vector<std::string>;

//! One row per entry: title|action|key|tag|enabled|checked, separators as "---".
Lines rows(const std::vector<MenuItem>& items) {
    Lines out;
    for (const auto& item : items) {
        if (item.isSeparator) {
            out.push_back("---");
            continue;
        }
        // An entry without an action yields an empty name, so the heading reads
        // "Rep-Break|||0|off". The check field is appended just for checked entries; the others
        // end after on or off.
        out.push_back(item.title + "|" +
                      std::string(MenuActions::name(static_cast<MenuAction>(item.action))) + "|" +
                      item.keyEquivalent + "|" + std::to_string(item.tag) + "|" +
                      (item.isEnabled() ? "on" : "off") + (item.isChecked ? "|✓" : ""));
    }
    return out;
}

const Lines snoozeSubmenu{"15 minutes|snooze15||0|on",
                          "30 minutes|snooze30||0|on",
                          "1 hour|snooze60||0|on",
                          "2 hours|snooze120||0|on",
                          "---",
                          "Until tomorrow|snoozeUntilTomorrow||0|on"};

TEST(StatusMenu, TwelveEntriesWhenActive) {
    Menu menu = StatusMenu::build(std::nullopt, 30.0);
    EXPECT_EQ(rows(menu.items),
              (Lines{"Rep-Break|||0|off", "---", "Show Trainer|showPanel|t|0|on",
                     "Hide Trainer|hidePanel|h|0|on", "---", "Status: Idle|||100|off", "---", "Snooze|||0|on",
                     "---", "Auto-Respond After (30s)|||0|on", "---", "Quit Rep-Break|quitApp|q|0|on"}));
    // Separators count as entries, which puts the snooze submenu at 7 and the durations at 9.
    EXPECT_EQ(rows(menu.items[7].submenu), snoozeSubmenu);
    // The tag carries the seconds of a choice, and one shared action reads them; the check mark
    // goes to the entry whose tag equals the 30 passed in.
    EXPECT_EQ(rows(menu.items[9].submenu),
              (Lines{"15 seconds|setWorkoutDuration:||15|on", "30 seconds|setWorkoutDuration:||30|on|✓",
                     "45 seconds|setWorkoutDuration:||45|on", "60 seconds|setWorkoutDuration:||60|on",
                     "90 seconds|setWorkoutDuration:||90|on", "120 seconds|setWorkoutDuration:||120|on"}));
}

TEST(StatusMenu, FourteenEntriesWhileSnoozed) {
    Menu menu = StatusMenu::build("08:59", 30.0);
    ASSERT_EQ(menu.items.size(), 14u);
    // Snoozing inserts these two entries straight after "Snooze", so 12 entries become 14 and the
    // duration holder moves from 9 to 11.
    EXPECT_EQ(rows({menu.items[8], menu.items[9]}),
              (Lines{"Resume Now|resumeFromSnooze||0|on", "Snoozed until 08:59|||0|off"}));
    EXPECT_EQ(menu.items[7].title, "Snooze");
    EXPECT_EQ(menu.items[11].title, "Auto-Respond After (30s)");
}

TEST(StatusMenu, HolderAndCheckMarkUseTheWholeSeconds) {
    struct Case {
        std::optional<double> duration;
        std::string holder;
        int checkedTag;  // 0: none
    };
    // Fractions are cut off, not rounded: 45.9 shows as 45 and checks 45. A duration outside the
    // choices, such as 75, appears in the title with nothing checked. Without a duration the title
    // falls back to 30s, but no choice is checked.
    for (const Case& c :
         {Case{45.9, "Auto-Respond After (45s)", 45}, Case{75.0, "Auto-Respond After (75s)", 0},
          Case{std::nullopt, "Auto-Respond After (30s)", 0}, Case{120.0, "Auto-Respond After (120s)", 120}}) {
        Menu menu = StatusMenu::build(std::nullopt, c.duration);
        EXPECT_EQ(menu.items[9].title, c.holder);
        // Zero can stand for "none" because the choices have tags from 15 upwards.
        int checked = 0;
        for (const auto& choice : menu.items[9].submenu) {
            if (choice.isChecked) {
                checked = choice.tag;
            }
        }
        EXPECT_EQ(checked, c.checkedTag) << c.holder;
    }
}

TEST(StatusLine, UpdateStatusIsAppliedLaterToTheMenuInstalledThen) {
    ShellHarness h;
    auto delegate = h.launch();
    // The change is posted to the loop and finds its menu when it runs. Had it kept the menu of
    // the time of the call, the rebuild below would leave the new text on a discarded menu.
    delegate->updateStatus("Waiting: Terminal...");
    EXPECT_EQ(h.statusLine(), "Status: Idle");  // deferred
    delegate->rebuildMenu();                    // in the same task, before the change runs
    h.loop.runPosted();
    EXPECT_EQ(h.statusLine(), "Waiting: Terminal...");

    delegate->rebuildMenu();  // a rebuild after the change resets the line
    EXPECT_EQ(h.statusLine(), "Status: Idle");
}

TEST(TriggerDuration, ChoosingNinetySecondsRetunesTheDetectorAndRebuilds) {
    ShellHarness h;
    auto delegate = h.launch();
    delegate->updateStatus("Waiting: Terminal...");
    h.loop.runPosted();
    ASSERT_TRUE(h.statusItem().choose("90 seconds"));
    EXPECT_EQ(h.console.take(), Lines{"\u23F1 [Rep-Break] Workout trigger set to 90 seconds"});
    EXPECT_EQ(delegate->vibeDetector()->workoutTriggerDuration, 90.0);
    // Fetched after the choice, because choosing rebuilt the menu; a reference taken earlier would
    // not show the new title.
    const Menu& menu = *h.statusItem().menu();
    EXPECT_EQ(menu.items[9].title, "Auto-Respond After (90s)");
    // Positions 4 and 1 are the 90 and 30 second choices, so the mark has moved and not been
    // added.
    EXPECT_TRUE(menu.items[9].submenu[4].isChecked);
    EXPECT_FALSE(menu.items[9].submenu[1].isChecked);
    EXPECT_EQ(h.statusLine(), "Status: Idle");
    EXPECT_EQ(h.settings.values.count("workoutDuration"), 0u);  // the menu's choice is not stored
}

TEST(TriggerDuration, WithoutADetectorOnlyTheLineIsPrinted) {
    ShellHarness h;
    // The delegate is created but not launched, so it has no detector yet, and setting the
    // duration must not depend on one.
    auto delegate = h.makeDelegate();
    delegate->setWorkoutDuration(45);
    EXPECT_EQ(h.console.take(), Lines{"\u23F1 [Rep-Break] Workout trigger set to 45 seconds"});
}

TEST(PanelItems, ShowPinsAndHideClearsWithoutExtraLines) {
    ShellHarness h;
    h.launch();
    ASSERT_TRUE(h.statusItem().choose("Show Trainer"));
    EXPECT_TRUE(h.panel().wasManuallyOpened.get());
    EXPECT_TRUE(h.panel().isVisible.get());
    // Drops the lines of the first showing, so the comparison below covers the repeated Show and
    // both Hides: one hide is logged, the two repeats are silent.
    h.console.take();
    ASSERT_TRUE(h.statusItem().choose("Show Trainer"));  // already visible: pinned, silent
    ASSERT_TRUE(h.statusItem().choose("Hide Trainer"));
    ASSERT_TRUE(h.statusItem().choose("Hide Trainer"));  // already hidden: silent
    EXPECT_EQ(h.console.take(), (Lines{"window.orderOut", "💤 [Rep-Break] Trainer panel deactivated"}));
    // Hiding also undoes the pin that "Show Trainer" set; a pin left behind would keep the panel
    // marked as manually opened while it is hidden.
    EXPECT_FALSE(h.panel().wasManuallyOpened.get());
    EXPECT_FALSE(h.panel().isInWorkoutMode.get());
}

TEST(NoTray, LogsOnceTheRestStillWorksAndALaterTrayGetsTheIcon) {
    ShellHarness h;
    // Must be set before launch, since the tray button is looked for during set-up.
    h.statusBar.withButton = false;
    auto delegate = h.makeDelegate();
    delegate->applicationDidFinishLaunching();
    Lines out = h.console.take();
    EXPECT_NE(std::find(out.begin(), out.end(),
                        "❌ FATAL: Menu Bar Button is nil. This usually means the App Sandbox is ON."),
              out.end());
    EXPECT_FALSE(h.statusItem().imageSymbol);
    EXPECT_EQ(h.statusItem().menu(), nullptr);

    // Calls the detector's callback directly to show that the panel works without a tray. This
    // opening is logged as automatic, where the menu entry logs a manual one.
    delegate->vibeDetector()->onWaitingStarted("Terminal");
    h.loop.runPosted();
    EXPECT_EQ(h.console.take(), (Lines{"window.orderFront", "window.setAlpha(1.0)",
                                       "\u26A1\uFE0F [Rep-Break] Trainer panel activated (automatically)"}));
    EXPECT_EQ(h.statusItem().menu(), nullptr);

    // The late tray gets icon and menu within this call; the loop is not run in between. Twelve
    // entries show that it is the ordinary menu without a snooze, and the choice below shows that
    // its actions are connected.
    h.statusItem().appear();
    EXPECT_EQ(h.console.take(), Lines{"✅ [Rep-Break] Menu bar button created after the tray appeared"});
    EXPECT_EQ(h.statusItem().imageSymbol, "dumbbell.fill");
    ASSERT_NE(h.statusItem().menu(), nullptr);
    EXPECT_EQ(h.statusItem().menu()->items.size(), 12u);
    ASSERT_TRUE(h.statusItem().choose("45 seconds"));
    EXPECT_EQ(h.console.take(), Lines{"\u23F1 [Rep-Break] Workout trigger set to 45 seconds"});
}

}  // namespace
