#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs tasks one at a time, in the order posted, on a thread of its own.
class SerialQueue {
  public:
    using Task = std::function<void()>;

    SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    //! Drops the tasks that have not started and waits for the one that runs.
    ~SerialQueue();

    void post(Task task);

  private:
    void runTasks();

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
    std::thread worker;  // last, so it starts after the fields it reads
};
