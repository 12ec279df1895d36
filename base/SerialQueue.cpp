#include "base/SerialQueue.h"

SerialQueue::SerialQueue(AtEnd atEnd) : atEnd(atEnd), worker([this] { runTasks(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        if (atEnd == AtEnd::dropWaiting) {
            tasks.clear();
        }
    }
    wake.notify_one();
    worker.join();
}

void SerialQueue::post(Task task) {
    {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
    }
    wake.notify_one();
}

void SerialQueue::runTasks() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !tasks.empty(); });
            if (tasks.empty()) {
                return;
            }
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        task();
    }
}
