/*
 * Checks the order and the thread in which SerialQueue runs its tasks, and what its destructor
 * waits for. Promises and futures fix the moments that matter, so the plain variables the tasks
 * write are read only once the tasks are done.
 */
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "base/SerialQueue.h"

namespace {

TEST(SerialQueueTest, RunsTasksOneAtATimeInOrderOffTheCallingThread) {
    std::vector<int> order;
    std::promise<std::thread::id> ranOn;
    std::promise<void> done;
    {
        SerialQueue queue;
        queue.post([&] { ranOn.set_value(std::this_thread::get_id()); });
        for (int i = 0; i < 50; ++i) {
            queue.post([&order, i] { order.push_back(i); });
        }
        queue.post([&] { done.set_value(); });
        // Waits for the last task before the queue goes out of scope, so the result does not hang
        // on what destruction does with waiting tasks.
        done.get_future().wait();
    }
    EXPECT_NE(ranOn.get_future().get(), std::this_thread::get_id());
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
}

TEST(SerialQueueTest, DestroyingWaitsForTheRunningTask) {
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool firstFinished = false;
    auto queue = std::make_unique<SerialQueue>();
    queue->post([&] {
        started.set_value();
        released.wait();
        firstFinished = true;
    });
    // The task must be running before the destruction starts, or this would test a waiting task
    // instead.
    started.get_future().wait();
    // On a thread of its own, since reset() blocks until the task ends, and the task ends only
    // after the release below.
    std::thread destroyer([&] { queue.reset(); });
    release.set_value();
    destroyer.join();
    EXPECT_TRUE(firstFinished);
}

TEST(SerialQueueTest, AQueueThatFinishesRunsEveryTaskPostedBeforeItsEnd) {
    int finished = 0;  // the worker's alone until the queue is gone
    {
        SerialQueue queue(SerialQueue::AtEnd::finishWaiting);
        for (int i = 0; i < 100; ++i) {
            queue.post([&finished] {
                // Slows the worker so that tasks are likely still waiting when the scope ends.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                ++finished;
            });
        }
    }
    EXPECT_EQ(finished, 100);
}

}  // namespace
