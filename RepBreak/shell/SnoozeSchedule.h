#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "base/Time.h"
#include "platform/MainLoop.h"
#include "platform/Settings.h"
#include "platform/Timer.h"

// Until when the user snoozed: a wall-clock deadline, so that a suspend does not stretch it, kept in the
// settings, so that a restart within it keeps it. Main thread.
class SnoozeSchedule {
  public:
    struct Ports {
        MainLoop& mainLoop;
        Settings& settings;
    };
    //! A snooze began (also one restored at start) or ended (at its deadline or asked for).
    using Changed = std::function<void()>;

    SnoozeSchedule(Ports ports, Changed started, Changed ended);

    //! The snooze saved before the last end, when it still runs.
    void restore();
    //! In whole minutes, from 1 to the command line's maximum.
    void forMinutes(int minutes);
    //! Until 09:00 tomorrow; nothing when the calendar cannot say when that is.
    void untilTomorrow();
    void until(Instant end);
    //! Ends it now; also when none runs, so that a resume always says so.
    void end();
    //! At the application's end: the deadline stops, the saved end stays for the next start.
    void stopTimer();

    const std::optional<Instant>& endTime() const { return endsAt; }
    bool hasTimer() const { return timer != nullptr; }

  private:
    Ports ports;
    Changed started;
    Changed ended;
    std::optional<Instant> endsAt;
    std::unique_ptr<Timer> timer;  // its end invalidates it: the deadline never outlives this schedule
};
