/*
 * Runs posted tasks and timers on a simulated clock that moves only when a test calls advance().
 * Timers sit in a map ordered by due time, with a second map from id to key so a handle can cancel
 * its own. The wall clock is the start time plus monotonic time plus an offset; suspend() and
 * stepWallClock() change just the offset. The posted queue has a lock, so other threads may post,
 * while scheduling, cancelling and advancing have none and belong on one thread.
 */
#include "platform/testing/VirtualMainLoop.h"

#include <stdexcept>

struct VirtualMainLoop::Entry {
    std::uint64_t id;
    Seconds interval;
    bool repeats;
    bool wallClock;
    Instant wallDeadline;
    Task action;
};

class VirtualMainLoop::Handle final : public Timer {
  public:
    Handle(VirtualMainLoop& loop, std::uint64_t id) : loop(loop), id(id), loopAlive(loop.alive) {}
    // Dropping the handle cancels the timer, so a caller must keep it as long as the timer should
    // run.
    ~Handle() override { invalidate(); }
    void invalidate() override {
        if (!loopAlive.expired()) {
            loop.cancel(id);
        }
    }
    bool isValid() const override { return !loopAlive.expired() && loop.keysById.contains(id); }

  private:
    VirtualMainLoop& loop;
    std::uint64_t id;
    // Expires with the loop, so a handle that outlives it never uses the dangling reference.
    std::weak_ptr<bool> loopAlive;
};

Instant VirtualMainLoop::defaultStart() {
    // 2026-12-18 14:05:09 UTC
    return Instant(std::chrono::seconds(1797602709));
}

VirtualMainLoop::VirtualMainLoop(Instant start) : wallStart(start), alive(std::make_shared<bool>(true)) {}

VirtualMainLoop::~VirtualMainLoop() = default;

void VirtualMainLoop::post(Task task) {
    std::lock_guard lock(postedMutex);
    posted.push_back(std::move(task));
}

void VirtualMainLoop::postAfter(Seconds delay, Task task) {
    // Nobody holds a handle to it: it stays scheduled until it runs.
    addEntry(delay, Seconds(0), false, false, std::move(task));
}

std::unique_ptr<Timer> VirtualMainLoop::scheduleRepeating(Seconds interval, Task action) {
    if (interval <= Seconds(0)) {
        throw std::invalid_argument("a repeating timer needs a positive interval");
    }
    return std::make_unique<Handle>(*this, addEntry(interval, interval, true, false, std::move(action)));
}

std::unique_ptr<Timer> VirtualMainLoop::scheduleOnce(Seconds delay, Task action) {
    return std::make_unique<Handle>(*this, addEntry(delay, Seconds(0), false, false, std::move(action)));
}

std::unique_ptr<Timer> VirtualMainLoop::scheduleAt(Instant deadline, Task action) {
    return std::make_unique<Handle>(
        *this, addEntry(Seconds(deadline - now()), Seconds(0), false, true, std::move(action)));
}

Instant VirtualMainLoop::now() const {
    return wallStart + std::chrono::duration_cast<Instant::duration>(monotonic + wallOffset);
}

std::uint64_t VirtualMainLoop::addEntry(Seconds delay, Seconds interval, bool repeats, bool wallClock,
                                        Task action) {
    if (delay < Seconds(0)) {
        delay = Seconds(0);
    }
    std::uint64_t id = nextId++;
    Instant deadline = now() + std::chrono::duration_cast<Instant::duration>(delay);
    auto entry =
        std::make_shared<Entry>(Entry{id, interval, repeats, wallClock, deadline, std::move(action)});
    // The id breaks ties: two timers due at the same time run in the order they were scheduled.
    Key key{monotonic + delay, id};
    timers.emplace(key, entry);
    keysById.emplace(id, key);
    return id;
}

void VirtualMainLoop::cancel(std::uint64_t id) {
    auto found = keysById.find(id);
    if (found == keysById.end()) {
        return;
    }
    timers.erase(found->second);
    keysById.erase(found);
}

bool VirtualMainLoop::popPosted(Task& task) {
    std::lock_guard lock(postedMutex);
    if (posted.empty()) {
        return false;
    }
    task = std::move(posted.front());
    posted.pop_front();
    return true;
}

void VirtualMainLoop::runPosted() {
    Task task;
    // The lock is released before each task runs, so a task may post more, and those run in this
    // loop too.
    while (popPosted(task)) {
        ++executed;
        task();
    }
}

void VirtualMainLoop::advance(Seconds duration) {
    Seconds target = monotonic + duration;
    runPosted();
    // A timer due exactly at the target still runs: advance(3) from 0 fires a one-second repeating
    // timer at 1, 2 and 3.
    while (!timers.empty() && timers.begin()->first.first <= target) {
        auto [key, entry] = *timers.begin();
        timers.erase(timers.begin());
        if (key.first > monotonic) {
            monotonic = key.first;
        }
        if (entry->repeats) {
            // The next turn is counted from the due time and queued before the action runs, so the
            // action can cancel it through its handle.
            Key next{key.first + entry->interval, key.second};
            timers.emplace(next, entry);
            keysById[entry->id] = next;
        } else {
            keysById.erase(entry->id);
        }
        ++executed;
        entry->action();
        runPosted();
    }
    monotonic = target;
    runPosted();
}

MonotonicInstant VirtualMainLoop::monotonicNow() const {
    return MonotonicInstant(std::chrono::duration_cast<MonotonicInstant::duration>(monotonic));
}

void VirtualMainLoop::suspend(Seconds duration) {
    moveWallClock(duration);
}

void VirtualMainLoop::stepWallClock(Seconds step) {
    moveWallClock(step);
}

void VirtualMainLoop::moveWallClock(Seconds by) {
    wallOffset += by;
    // Wall-clock deadlines the move carried us past fire at once; the others keep their wall-clock time.
    std::map<Key, std::shared_ptr<Entry>> moved;
    // Re-keyed entries wait in a separate map so the loop does not meet them again.
    for (auto it = timers.begin(); it != timers.end();) {
        const auto& entry = it->second;
        if (entry->wallClock) {
            // With 60 s left, a 90 s jump gives 0, so the next advance() runs it even with zero
            // duration; a step of -30 s gives 90.
            Seconds remaining = std::max(Seconds(0), Seconds(entry->wallDeadline - now()));
            Key key{monotonic + remaining, entry->id};
            moved.emplace(key, entry);
            keysById[entry->id] = key;
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
    timers.merge(moved);
}

// Entries from postAfter() count too, though they have no handle.
std::size_t VirtualMainLoop::liveTimerCount() const {
    return timers.size();
}

std::size_t VirtualMainLoop::postedCount() const {
    std::lock_guard lock(postedMutex);
    return posted.size();
}
