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

    //! What the end of the queue does with the tasks that have not started: a request nobody waits for any
    //! more is dropped, a write is finished.
    enum class AtEnd { dropWaiting, finishWaiting };

    explicit SerialQueue(AtEnd atEnd = AtEnd::dropWaiting);
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;
    //! Waits for the task that runs, and for the others with finishWaiting.
    ~SerialQueue();

    void post(Task task);

  private:
    void runTasks();

    AtEnd atEnd;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
    std::thread worker;  // last, so it starts after the fields it reads
};
