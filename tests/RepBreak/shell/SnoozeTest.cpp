/*
 * Follows a snooze through the launched application, from the menu entry or the delegate's method
 * to the end time, the console lines, the status line, the menu and the panel. The clock is
 * virtual, so an end hours or days away is reached by advancing the loop. The calendar test stands
 * apart: it calls SnoozeCalendar directly and changes the process's time zone for each case.
 */
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

#include "RepBreak/shell/SnoozeCalendar.h"
#include "base/LocalTime.h"
#include "tests/support/ShellHarness.h"

namespace {

using Lines = std::vector<std::string>;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Builds an instant from calendar fields taken as UTC. A tm counts years from 1900 and months from
// 0, so December 2026 becomes 126 and 11. timegm does not look at TZ, so the expected values hold
// whatever zone a test sets.
Instant utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    return std::chrono::system_clock::from_time_t(timegm(&parts));
}

// Runs with the process's time zone set to `zone`, then restores UTC.
class ZoneGuard {
  public:
    explicit ZoneGuard(const char* zone) { set(zone); }
    // Also runs when a failed ASSERT leaves the test early, so the zone does not leak into later
    // tests of the same process.
    ~ZoneGuard() { set("UTC"); }

  private:
    static void set(const char* zone) {
        setenv("TZ", zone, 1);
        // The C library takes over a changed TZ for sure only after tzset.
        tzset();
    }
};

TEST(Snooze, UntilTomorrowAtHalfPastTwoIs1109Minutes) {
    ShellHarness h(utc(2026, 12, 18, 14, 30, 30));
    auto delegate = h.launch();
    ASSERT_TRUE(h.statusItem().choose("Until tomorrow"));
    // From 14:30:30 to 09:00:00 are 18 h 29 min 30 s, or 1109.5 minutes. The snooze counts whole
    // minutes, so 1109 of them end it at 08:59:30, half a minute before nine.
    EXPECT_EQ(delegate->snoozeEndTime(), utc(2026, 12, 19, 8, 59, 30));
    EXPECT_EQ(h.console.take(), Lines{"😴 [Rep-Break] Snoozed until 08:59"});
    h.loop.runPosted();
    EXPECT_EQ(h.statusLine(), "Snoozed until 08:59");
    const Menu& menu = *h.statusItem().menu();
    // While snoozed the menu has 14 entries, against 12 after the end. The size is asserted first
    // because the next lines index into it.
    ASSERT_EQ(menu.items.size(), 14u);
    EXPECT_EQ(menu.items[8].title, "Resume Now");
    EXPECT_EQ(menu.items[9].title, "Snoozed until 08:59");
    EXPECT_FALSE(menu.items[9].isEnabled());

    h.loop.advance(minutes(1109) - seconds(1));
    EXPECT_EQ(h.console.take(), Lines{});
    h.loop.advance(seconds(1));
    EXPECT_EQ(h.console.take(), Lines{"\u2600\uFE0F [Rep-Break] Resumed from snooze"});
    EXPECT_FALSE(delegate->snoozeEndTime());
    EXPECT_EQ(h.statusLine(), "Status: Active");
    EXPECT_EQ(h.statusItem().menu()->items.size(), 12u);
}

TEST(Snooze, UntilTomorrowJustAfterMidnightSkipsToTheNextCalendarDay) {
    ShellHarness h(utc(2026, 12, 18, 0, 30, 0));
    auto delegate = h.launch();
    delegate->snoozeUntilTomorrow();
    // At 00:30 nine o'clock of the same day is still ahead, but tomorrow means the next calendar
    // date, so the snooze lasts 32.5 hours.
    EXPECT_EQ(delegate->snoozeEndTime(), utc(2026, 12, 19, 9, 0, 0));
}

TEST(SnoozeCalendar, ClockChangesAtNine) {
    // Made-up zones whose clock changes fall on 09:00, so that the policies show.
    struct Case {
        const char* zone;
        Instant now;
        Instant expected;
    };
    const Case cases[] = {
        // Month ends roll over to the next day.
        {"UTC", utc(2026, 2, 28, 22, 0, 0), utc(2026, 3, 1, 9, 0, 0)},
        // Summer time starts at 09:00 (UTC+1 to UTC+2): 09:00 is skipped, the clock reads 10:00 at 08:00 UTC.
        {"AAA-1BBB,M3.5.0/9,M10.5.0/10", utc(2026, 3, 28, 12, 0, 0), utc(2026, 3, 29, 8, 0, 0)},
        // Summer time ends at 10:00 back to 09:00: 09:00 comes twice, the first is 07:00 UTC.
        {"AAA-1BBB,M3.5.0/9,M10.5.0/10", utc(2026, 10, 24, 12, 0, 0), utc(2026, 10, 25, 7, 0, 0)},
        // A day before an ordinary 02:00 change: 09:00 exists once.
        {"Europe/Berlin", utc(2026, 3, 28, 12, 0, 0), utc(2026, 3, 29, 7, 0, 0)},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so the calculation and the text of a failure both use
        // the zone of the case.
        ZoneGuard zone(c.zone);
        auto nine = SnoozeCalendar::nineOClockTomorrow(c.now);
        ASSERT_TRUE(nine) << c.zone;
        EXPECT_EQ(*nine, c.expected) << c.zone << " got " << LocalTime::format(*nine, "%F %T %Z");
    }
}

TEST(Snooze, AShorterSnoozeReplacesTheLongerOne) {
    ShellHarness h;
    auto delegate = h.launch();
    Instant start = h.loop.now();
    delegate->snooze120();
    std::size_t timers = h.loop.liveTimerCount();
    delegate->snooze60();
    // The second snooze must take over the first one's timer or replace it; one more live timer
    // would mean that both deadlines are pending.
    EXPECT_EQ(h.loop.liveTimerCount(), timers);
    EXPECT_EQ(delegate->snoozeEndTime(), start + hours(1));
    EXPECT_EQ(h.console.take(),
              (Lines{"😴 [Rep-Break] Snoozed until 16:05", "😴 [Rep-Break] Snoozed until 15:05"}));
    h.loop.advance(hours(1));
    EXPECT_EQ(h.console.take(), Lines{"\u2600\uFE0F [Rep-Break] Resumed from snooze"});
    // Reaches the end of the first snooze, two hours after the start, which must pass without a
    // second resume line.
    h.loop.advance(hours(1));
    EXPECT_EQ(h.console.take(), Lines{});
}

TEST(Snooze, ALengthBeyondAWeekIsAWeek) {
    // 10081 is one minute more than the 7 * 24 * 60 = 10080 of a week. The largest int must give
    // the same week, so the length has to be bounded before arithmetic on it can overflow.
    for (int length : {10081, 1000000000, std::numeric_limits<int>::max()}) {
        ShellHarness h;
        auto delegate = h.launch();
        Instant start = h.loop.now();
        delegate->snooze(length);
        EXPECT_EQ(delegate->snoozeEndTime(), start + hours(7 * 24)) << length;
        EXPECT_EQ(h.console.take(), Lines{"😴 [Rep-Break] Snoozed until 14:05"}) << length;
    }
}

TEST(Snooze, EndsAtItsWallClockTimeAcrossASuspend) {
    ShellHarness h;
    auto delegate = h.launch();
    delegate->snooze15();
    h.loop.advance(minutes(5));
    h.console.take();
    h.loop.suspend(minutes(30));  // the machine sleeps past the end
    // Adds no time: after 5 minutes awake and 30 asleep the end at 15 has already passed, and the
    // loop only needs a turn to notice it.
    h.loop.advance(seconds(0));
    EXPECT_EQ(h.console.take().front(), "\u2600\uFE0F [Rep-Break] Resumed from snooze");
    EXPECT_FALSE(delegate->snoozeEndTime());
}

TEST(Snooze, HidesAPinnedOrWorkoutPanelAndClearsBothLocks) {
    ShellHarness h;
    auto delegate = h.launch();
    delegate->showPanel();
    // The panel is now both pinned and locked by the workout mode. The snooze has to hide it all
    // the same and clear both flags, and the hiding is printed before the snooze line.
    delegate->panelController()->enterWorkoutMode();
    h.console.take();
    delegate->snooze30();
    EXPECT_EQ(h.console.take(), (Lines{"window.orderOut", "💤 [Rep-Break] Trainer panel deactivated",
                                       "😴 [Rep-Break] Snoozed until 14:35"}));
    EXPECT_FALSE(h.panel().wasManuallyOpened.get());
    EXPECT_FALSE(h.panel().isInWorkoutMode.get());
    EXPECT_FALSE(h.panel().isVisible.get());
}

TEST(Snooze, ResumeNowEndsItAndDoesNotShowThePanel) {
    ShellHarness h;
    auto delegate = h.launch();
    delegate->snooze15();
    h.loop.runPosted();
    h.console.take();
    ASSERT_TRUE(h.statusItem().choose("Resume Now"));
    h.loop.runPosted();
    EXPECT_EQ(h.console.take(), Lines{"\u2600\uFE0F [Rep-Break] Resumed from snooze"});
    EXPECT_FALSE(delegate->hasSnoozeTimer());
    EXPECT_EQ(h.statusLine(), "Status: Active");
    EXPECT_FALSE(h.panel().isVisible.get());
    // Passes the original end; a timer left over from the snooze would print the resume line a
    // second time.
    h.loop.advance(minutes(15));
    EXPECT_EQ(h.console.take(), Lines{});
}

}  // namespace
