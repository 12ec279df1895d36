#pragma once

#include <QObject>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/MainLoop.h"

class SharedTick;

// The main loop on Qt's event loop. Make it on the thread that runs the QCoreApplication; it must
// outlive every thread that posts to it. Repeating timers of one interval started together share one
// beat, in the order they were scheduled.
class QtMainLoop final : public MainLoop {
  public:
    QtMainLoop();
    ~QtMainLoop() override;
    QtMainLoop(const QtMainLoop&) = delete;
    QtMainLoop& operator=(const QtMainLoop&) = delete;

    void post(Task task) override;
    void postAfter(Seconds delay, Task task) override;
    std::unique_ptr<Timer> scheduleRepeating(Seconds interval, Task action) override;
    std::unique_ptr<Timer> scheduleOnce(Seconds delay, Task action) override;
    std::unique_ptr<Timer> scheduleAt(Instant deadline, Task action) override;
    Instant now() const override;
    MonotonicInstant monotonicNow() const override;

  private:
    void runOnePosted();

    // Lives on the main thread: queued invocations and timers are delivered through it.
    std::unique_ptr<QObject> context;
    std::mutex postedMutex;
    std::deque<Task> posted;
    std::vector<std::weak_ptr<SharedTick>> ticks;
};
