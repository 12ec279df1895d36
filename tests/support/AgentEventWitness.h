#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A stand-in for the running application on the session bus: it owns the name and keeps every method call
// that reaches it, on a thread of its own, so that a test sees exactly what repbreak-hook sent.
class AgentEventWitness {
  public:
    struct Call {
        std::string path, interface, member, signature;
        std::vector<std::string> strings;
        bool expectsReply = true;
        bool autoStarts = true;
    };

    explicit AgentEventWitness(std::string busName);
    ~AgentEventWitness();
    AgentEventWitness(const AgentEventWitness&) = delete;
    AgentEventWitness& operator=(const AgentEventWitness&) = delete;

    //! Whether it took the name on the bus of DBUS_SESSION_BUS_ADDRESS.
    bool owns() const { return ready; }
    std::vector<Call> calls();
    bool waitForCalls(std::size_t count, std::chrono::milliseconds limit);
    //! Keeps a call: for the bus's callback.
    void record(Call call);

  private:
    void run();

    std::string busName;
    std::mutex mutex;
    std::vector<Call> received;
    std::atomic<bool> ready{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> stopping{false};
    std::thread thread;
};
