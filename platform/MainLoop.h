#pragma once

#include <functional>
#include <memory>

#include "base/Time.h"
#include "platform/Timer.h"

// The application's main queue and run-loop timers. Everything the application does runs on the thread
// that runs this loop; other threads may only call post().
class MainLoop {
  public:
    using Task = std::function<void()>;

    virtual ~MainLoop() = default;

    //! Runs the task on the main thread after the tasks already posted. Callable from any thread.
    virtual void post(Task task) = 0;
    //! Runs the task on the main thread once the delay has passed.
    virtual void postAfter(Seconds delay, Task task) = 0;
    //! Runs the action every interval until the timer is invalidated.
    virtual std::unique_ptr<Timer> scheduleRepeating(Seconds interval, Task action) = 0;
    //! Runs the action once after the delay, unless invalidated first.
    virtual std::unique_ptr<Timer> scheduleOnce(Seconds delay, Task action) = 0;
    //! Runs the action once when the wall clock reaches the deadline, also when the machine was suspended
    //! in between (monotonic timers stop during a suspend; this one does not).
    virtual std::unique_ptr<Timer> scheduleAt(Instant deadline, Task action) = 0;
    //! The current wall-clock instant.
    virtual Instant now() const = 0;
    //! The current monotonic instant: stands still while the machine sleeps, never steps.
    virtual MonotonicInstant monotonicNow() const = 0;
};
