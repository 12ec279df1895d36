#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/MainLoop.h"

// A main loop whose clock moves only when a test advances it. Due timers and posted tasks run in the
// order the real main queue would run them: posted tasks first, then timers by due time and, at the
// same due time, by scheduling order.
class VirtualMainLoop final : public MainLoop {
  public:
    //! 2026-12-18 14:05:09 UTC, a fixed start so that logged times are known.
    static Instant defaultStart();

    explicit VirtualMainLoop(Instant start = defaultStart());
    ~VirtualMainLoop() override;

    void post(Task task) override;
    void postAfter(Seconds delay, Task task) override;
    std::unique_ptr<Timer> scheduleRepeating(Seconds interval, Task action) override;
    std::unique_ptr<Timer> scheduleOnce(Seconds delay, Task action) override;
    std::unique_ptr<Timer> scheduleAt(Instant deadline, Task action) override;
    Instant now() const override;
    MonotonicInstant monotonicNow() const override;

    //! Runs everything due within the duration, moving the clock to each due time, and ends with the
    //! clock advanced by exactly the duration and the posted queue empty.
    void advance(Seconds duration);
    //! Runs the posted tasks, including those they post, without moving the clock.
    void runPosted();
    //! The machine sleeps for the duration: the wall clock moves on, monotonic timers stand still and
    //! resume afterwards with their remaining time; wall-clock deadlines that passed become due.
    void suspend(Seconds duration);
    //! The wall clock is set forward or back by the step (an NTP correction, the user's change); the
    //! monotonic clock and its timers go on unchanged, wall-clock deadlines follow the new time.
    void stepWallClock(Seconds step);

    std::size_t liveTimerCount() const;
    std::size_t postedCount() const;
    //! How many timer actions and posted tasks have run so far.
    std::uint64_t executedCount() const { return executed; }

  private:
    struct Entry;
    class Handle;
    using Key = std::pair<Seconds, std::uint64_t>;  // monotonic due time, scheduling order

    std::uint64_t addEntry(Seconds delay, Seconds interval, bool repeats, bool wallClock, Task action);
    bool popPosted(Task& task);
    void cancel(std::uint64_t id);
    void moveWallClock(Seconds by);

    Instant wallStart;
    Seconds wallOffset{0};  // wall clock minus monotonic clock, grows while suspended
    Seconds monotonic{0};
    std::uint64_t nextId = 1;
    std::uint64_t executed = 0;
    std::map<Key, std::shared_ptr<Entry>> timers;
    std::map<std::uint64_t, Key> keysById;
    mutable std::mutex postedMutex;
    std::deque<Task> posted;
    std::shared_ptr<bool> alive;
};
