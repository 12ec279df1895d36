/*
 * Pairs a mutex-guarded queue with an eventfd whose counter wakes the reader.
 */
#include "LoadScout/ReplyQueue.h"

#include <sys/eventfd.h>
#include <unistd.h>

ReplyQueue::ReplyQueue() : eventFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ReplyQueue::~ReplyQueue() {
    if (eventFd >= 0) {
        ::close(eventFd);
    }
}

void ReplyQueue::push(Reply reply) {
    {
        std::lock_guard lock(mutex);
        replies.push_back(reply);
    }
    eventfd_write(eventFd, 1);
}

std::deque<ReplyQueue::Reply> ReplyQueue::takeAll() {
    eventfd_t ignored = 0;
    // Cleared before the replies are taken: a push in between then costs at most an empty wake-up,
    // not a reply left unannounced.
    eventfd_read(eventFd, &ignored);
    std::lock_guard lock(mutex);
    return std::exchange(replies, {});
}
