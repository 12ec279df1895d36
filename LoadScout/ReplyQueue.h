#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// Answers computed on worker threads, handed to the bus thread, which waits on fd() in its event loop.
class ReplyQueue {
  public:
    //! The answers one measurement gave; each is there when a request of its kind asked for it.
    struct Reply {
        std::uint64_t batch;
        std::optional<double> cpuUsage;
        std::optional<bool> running;
    };

    ReplyQueue();
    ReplyQueue(const ReplyQueue&) = delete;
    ReplyQueue& operator=(const ReplyQueue&) = delete;
    ~ReplyQueue();

    //! Readable while replies wait. Valid for the queue's life; -1 if the system refused an eventfd.
    int fd() const { return eventFd; }
    //! Callable from any thread.
    void push(Reply reply);
    //! Takes every waiting reply, oldest first, and clears fd()'s readiness.
    std::deque<Reply> takeAll();

  private:
    int eventFd;
    std::mutex mutex;
    std::deque<Reply> replies;
};
