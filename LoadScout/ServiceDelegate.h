#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>
#include <vector>

#include "LoadScout/ClientWatch.h"
#include "LoadScout/DepartedSenders.h"
#include "LoadScout/ReplyQueue.h"
#include "base/SerialQueue.h"
#include "base/Time.h"
#include "interface/ProcessMonitorProtocol.h"

// Serves ProcessMonitorProtocol on the bus. Measurements run one at a time on a thread of their own, and
// each takes the oldest waiting request of every client at once: a client with a long queue gets one
// answer per measurement like everyone else, and each client's answers come in the order it asked. Every
// call is answered within requestTimeLimit, with 0.0 or false when no measurement came in time; the calls
// of a client that leaves are dropped, and so are those it left queued behind it, without asking the bus
// about each. After a quiet spell of idleTimeout it gives up its name and ends the loop.
class ServiceDelegate final : private ClientWatch::Listener {
  public:
    static constexpr std::chrono::seconds requestTimeLimit{3};

    //! The scout runs on the measuring thread only.
    ServiceDelegate(sd_bus* bus, sd_event* event, ProcessMonitorProtocol& scout, Seconds idleTimeout);
    ServiceDelegate(const ServiceDelegate&) = delete;
    ServiceDelegate& operator=(const ServiceDelegate&) = delete;
    ~ServiceDelegate() override;

    //! Exports the object and takes the service name; false when either fails (another instance owns it).
    bool listen(const std::string& serviceName);

  private:
    enum class Request { cpuUsage, running };
    struct Pending {
        sd_bus_message* call;
        Request request;
        std::uint64_t deadline;             // CLOCK_MONOTONIC, µs
        std::vector<std::string> patterns;  // a CPU request's extra patterns; none for Claude's alone
    };
    struct Client;

    static int onGetClaudeCPUUsage(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onIsClaudeRunning(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onGetAgentsCPUUsage(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onReplies(sd_event_source* source, int fd, std::uint32_t events, void* self);
    static int onDeadline(sd_event_source* source, std::uint64_t usec, void* self);
    static int onIdle(sd_event_source* source, std::uint64_t usec, void* self);
    static int onTrim(sd_event_source* source, std::uint64_t usec, void* self);

    void accept(sd_bus_message* call, Request request, std::vector<std::string> patterns = {});
    Client* clientFor(const std::string& sender);
    void dropCall();
    void noteBurst();
    void clientLeft(std::string sender) override;
    void clientRefused(std::string sender) override;
    void measureNext();
    void answer(const ReplyQueue::Reply& reply);
    void expire(std::uint64_t now);
    void armDeadline();
    std::size_t outstanding() const { return waiting + measured.size(); }
    void settle();
    void restartIdleTimer();
    void exitWhenDone();

    sd_bus* bus;
    sd_event* event;
    ProcessMonitorProtocol& scout;
    Seconds idleTimeout;
    std::array<sd_bus_vtable, 5> vtable;  // the bus reads it for as long as the object is exported
    std::string name;
    ReplyQueue replies;
    sd_bus_slot* objectSlot = nullptr;
    sd_event_source* replySource = nullptr;
    sd_event_source* idleSource = nullptr;
    sd_event_source* deadlineSource = nullptr;
    sd_event_source* trimSource = nullptr;
    bool draining = false;
    std::map<std::string, std::unique_ptr<Client>> clients;
    std::size_t waiting = 0;  // requests queued at clients
    std::size_t peak = 0;     // outstanding requests since the heap was last trimmed
    std::size_t dropped = 0;  // calls of departed clients dropped since then
    std::size_t lately = 0;   // calls taken in since the trim was last put off
    DepartedSenders departed;
    std::uint64_t batch = 0;  // the measurement running, 0 for none
    std::uint64_t batches = 0;
    std::multimap<std::string, Pending> measured;  // the running measurement's requests, by sender
    std::unique_ptr<SerialQueue> measuring;        // last: its thread pushes into replies
};
