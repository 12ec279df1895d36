#pragma once

#include "platform/MainLoop.h"

// MainLoop on the running QCoreApplication, enough for the client under test: tasks and one-shot delays
// as queued calls and single-shot QTimers on the main thread.
class QtTestMainLoop final : public MainLoop {
  public:
    void post(Task task) override;
    void postAfter(Seconds delay, Task task) override;
    std::unique_ptr<Timer> scheduleRepeating(Seconds interval, Task action) override;
    std::unique_ptr<Timer> scheduleOnce(Seconds delay, Task action) override;
    std::unique_ptr<Timer> scheduleAt(Instant deadline, Task action) override;
    Instant now() const override { return std::chrono::system_clock::now(); }
};
