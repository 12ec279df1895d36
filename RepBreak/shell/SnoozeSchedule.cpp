/*
 * Keeps one snooze deadline in three places that change together: endsAt, the stored end and a
 * main-loop timer. Restoring, a length in minutes and tomorrow's 09:00 all lead to until(), which
 * sets the three and reports the start; end() clears them and reports the end.
 */
#include "RepBreak/shell/SnoozeSchedule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "RepBreak/shell/CommandLine.h"
#include "RepBreak/shell/SnoozeCalendar.h"
#include "RepBreak/shell/SnoozeStore.h"

SnoozeSchedule::SnoozeSchedule(Ports ports, Changed started, Changed ended)
    : ports(ports), started(std::move(started)), ended(std::move(ended)) {}

void SnoozeSchedule::restore() {
    if (auto pending = SnoozeStore(ports.settings).pending(ports.mainLoop.now())) {
        until(*pending);
    }
}

void SnoozeSchedule::forMinutes(int minutes) {
    // In whole minutes, bounded, so that no length anyone asks for can overflow the clock's arithmetic.
    std::chrono::minutes length(std::clamp(minutes, 1, CommandLine::maximumMinutes));
    until(ports.mainLoop.now() + length);
}

void SnoozeSchedule::untilTomorrow() {
    auto nine = SnoozeCalendar::nineOClockTomorrow(ports.mainLoop.now());
    if (!nine) {
        return;
    }
    double minutes = secondsBetween(ports.mainLoop.now(), *nine) / 60.0;
    // The fraction is cut, not rounded up: 629.5 minutes become 629.
    forMinutes(static_cast<int>(std::trunc(minutes)));
}

void SnoozeSchedule::until(Instant end) {
    if (timer) {
        // Without this the replaced deadline could still fire and end the new snooze early.
        timer->invalidate();
    }
    endsAt = end;
    SnoozeStore(ports.settings).save(end);
    timer = ports.mainLoop.scheduleAt(end, [this] { this->end(); });
    started();
}

void SnoozeSchedule::end() {
    if (timer) {
        timer->invalidate();
        timer.reset();
    }
    endsAt.reset();
    SnoozeStore(ports.settings).clear();
    // Reported last, so that a listener reading endTime() or hasTimer() finds no snooze.
    ended();
}

void SnoozeSchedule::stopTimer() {
    if (timer) {
        timer->invalidate();
    }
}
