/*
 * Other threads hand work to the main thread through a mutex-guarded deque, with one queued Qt
 * invocation per task. Timers instead go straight to Qt or to the timer classes here, all on one
 * context object, so destroying it ends whatever is still pending there. Repeating timers first
 * look for a running tick to join.
 */
#include "platform/linux/mainloop/QtMainLoop.h"

#include <QMetaObject>
#include <QTimer>
#include <chrono>

#include "platform/linux/mainloop/QtTimer.h"
#include "platform/linux/mainloop/SharedTick.h"
#include "platform/linux/mainloop/WallClockTimer.h"

QtMainLoop::QtMainLoop() : context(std::make_unique<QObject>()) {}

QtMainLoop::~QtMainLoop() = default;

void QtMainLoop::post(Task task) {
    {
        std::lock_guard lock(postedMutex);
        posted.push_back(std::move(task));
    }
    // One invocation per task, each running the oldest: the deque, not Qt, fixes the order.
    QMetaObject::invokeMethod(
        context.get(), [this] { runOnePosted(); }, Qt::QueuedConnection);
}

void QtMainLoop::runOnePosted() {
    // The task leaves the deque under the lock but runs after its release, so it may itself call
    // post() without deadlocking on the non-recursive mutex.
    Task task;
    {
        std::lock_guard lock(postedMutex);
        if (posted.empty()) {
            return;
        }
        task = std::move(posted.front());
        posted.pop_front();
    }
    task();
}

void QtMainLoop::postAfter(Seconds delay, Task task) {
    // Nobody holds a handle: the timer stays scheduled until it runs.
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay);
    // Rounding up keeps the delay from ending early: 0.0004 s becomes 1 ms. A negative delay
    // becomes 0.
    QTimer::singleShot(std::max(ms, std::chrono::milliseconds(0)), Qt::PreciseTimer, context.get(),
                       std::move(task));
}

std::unique_ptr<Timer> QtMainLoop::scheduleRepeating(Seconds interval, Task action) {
    std::erase_if(ticks, [](const auto& tick) { return tick.expired(); });
    for (const auto& weak : ticks) {
        if (auto tick = weak.lock(); tick && tick->accepts(interval)) {
            return tick->join(std::move(action));
        }
    }
    // Only a weak reference is kept here, so the handles returned by join() own the tick, and
    // dropping the last one ends it.
    auto tick = SharedTick::create(*context, interval);
    ticks.push_back(tick);
    return tick->join(std::move(action));
}

std::unique_ptr<Timer> QtMainLoop::scheduleOnce(Seconds delay, Task action) {
    return std::make_unique<QtTimer>(*context, delay, false, std::move(action));
}

std::unique_ptr<Timer> QtMainLoop::scheduleAt(Instant deadline, Task action) {
    return std::make_unique<WallClockTimer>(*context, deadline, std::move(action));
}

Instant QtMainLoop::now() const {
    return std::chrono::system_clock::now();
}

MonotonicInstant QtMainLoop::monotonicNow() const {
    // steady_clock is CLOCK_MONOTONIC on Linux, the clock Qt's timers run on.
    return std::chrono::steady_clock::now();
}
