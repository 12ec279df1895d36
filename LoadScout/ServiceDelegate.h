#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>
#include <vector>

#include "LoadScout/LoadScout.h"
#include "LoadScout/ReplyQueue.h"
#include "LoadScout/SerialQueue.h"
#include "platform/ChildProcess.h"
#include "platform/Time.h"

// Serves ProcessMonitorProtocol on the bus. Each client (each unique bus name) gets its own LoadScout and
// a serial queue of its own, so a slow request of one client never holds up another, and its requests
// are answered in order. Past maxWorkers clients at once, new clients share the least busy queue rather
// than start more threads. After a quiet spell of idleTimeout it gives up its name and ends the loop.
class ServiceDelegate {
  public:
    //! Threads that run requests: a few are plenty for the one application and a command-line caller.
    static constexpr std::size_t maxWorkers = 8;

    ServiceDelegate(sd_bus* bus, sd_event* event, ChildProcess& childProcess, Seconds idleTimeout);
    ServiceDelegate(const ServiceDelegate&) = delete;
    ServiceDelegate& operator=(const ServiceDelegate&) = delete;
    ~ServiceDelegate();

    //! Exports the object and takes the service name; false when either fails (another instance owns it).
    bool listen(const std::string& serviceName);

  private:
    enum class Request { cpuUsage, running };
    struct Session;
    struct Client;
    struct Worker;
    struct Pending {
        sd_bus_message* call;
        std::string sender;
    };

    static int onGetClaudeCPUUsage(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onIsClaudeRunning(sd_bus_message* call, void* self, sd_bus_error* error);
    static int onReplies(sd_event_source* source, int fd, std::uint32_t events, void* self);
    static int onIdle(sd_event_source* source, std::uint64_t usec, void* self);
    static int onClientGone(sd_bus_track* track, void* client);

    void accept(sd_bus_message* call, Request request);
    Client* clientFor(const std::string& sender);
    Worker* workerForNewClient();
    void dropClient(std::string sender);
    void sendReplies();
    void restartIdleTimer();
    void exitWhenDone();

    sd_bus* bus;
    sd_event* event;
    ChildProcess& childProcess;
    std::shared_mutex pgrepAlone;  // see LoadScout
    Seconds idleTimeout;
    std::array<sd_bus_vtable, 4> vtable;  // the bus reads it for as long as the object is exported
    std::string name;
    ReplyQueue replies;
    sd_bus_slot* objectSlot = nullptr;
    sd_event_source* replySource = nullptr;
    sd_event_source* idleSource = nullptr;
    bool draining = false;
    std::uint64_t nextRequest = 1;
    std::map<std::uint64_t, Pending> pending;
    std::map<std::string, std::unique_ptr<Client>> clients;
    std::vector<std::unique_ptr<Worker>> workers;  // last: their threads push into replies
};
