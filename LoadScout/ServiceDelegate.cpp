#include "LoadScout/ServiceDelegate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sys/epoll.h>
#include <system_error>
#include <vector>

#include "interface/ProcessMonitorNames.h"

// What a client's queued requests hold: they may still wait on a shared worker after the client left.
struct ServiceDelegate::Session {
    Session(ChildProcess& childProcess, std::shared_mutex& pgrepAlone) : scout(childProcess, pgrepAlone) {}
    LoadScout scout;
    std::atomic<bool> gone{false};
};

struct ServiceDelegate::Client {
    Client(ServiceDelegate& delegate, std::string sender, ChildProcess& childProcess)
        : delegate(delegate),
          sender(std::move(sender)),
          session(std::make_shared<Session>(childProcess, delegate.pgrepAlone)) {}
    ~Client() {
        session->gone = true;
        sd_bus_track_unref(track);
    }

    ServiceDelegate& delegate;
    std::string sender;
    sd_bus_track* track = nullptr;
    std::shared_ptr<Session> session;
    Worker* worker = nullptr;
};

struct ServiceDelegate::Worker {
    SerialQueue queue;
    std::size_t clients = 0;
};

namespace {

std::uint64_t microseconds(Seconds duration) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
}

}  // namespace

ServiceDelegate::ServiceDelegate(sd_bus* bus, sd_event* event, ChildProcess& childProcess,
                                 Seconds idleTimeout)
    : bus(bus),
      event(event),
      childProcess(childProcess),
      idleTimeout(idleTimeout),
      vtable{{
          SD_BUS_VTABLE_START(0),
          SD_BUS_METHOD(ProcessMonitorNames::getClaudeCPUUsage, "", "d",
                        &ServiceDelegate::onGetClaudeCPUUsage, SD_BUS_VTABLE_UNPRIVILEGED),
          SD_BUS_METHOD(ProcessMonitorNames::isClaudeRunning, "", "b", &ServiceDelegate::onIsClaudeRunning,
                        SD_BUS_VTABLE_UNPRIVILEGED),
          SD_BUS_VTABLE_END,
      }} {}

ServiceDelegate::~ServiceDelegate() {
    clients.clear();
    workers.clear();
    for (auto& [request, call] : pending) {
        sd_bus_message_unref(call.call);
    }
    sd_event_source_unref(idleSource);
    sd_event_source_unref(replySource);
    sd_bus_slot_unref(objectSlot);
}

bool ServiceDelegate::listen(const std::string& serviceName) {
    name = serviceName;
    if (replies.fd() < 0 ||
        sd_event_add_io(event, &replySource, replies.fd(), EPOLLIN, &ServiceDelegate::onReplies, this) < 0 ||
        sd_event_add_time_relative(event, &idleSource, CLOCK_MONOTONIC, microseconds(idleTimeout), 0,
                                   &ServiceDelegate::onIdle, this) < 0) {
        return false;
    }
    if (sd_bus_add_object_vtable(bus, &objectSlot, ProcessMonitorNames::objectPath,
                                 ProcessMonitorNames::interfaceName, vtable.data(), this) < 0) {
        return false;
    }
    // The object is in place before the name is taken, so the bus's queued first call finds it.
    return sd_bus_request_name(bus, name.c_str(), 0) >= 0;
}

int ServiceDelegate::onGetClaudeCPUUsage(sd_bus_message* call, void* self, sd_bus_error*) {
    static_cast<ServiceDelegate*>(self)->accept(call, Request::cpuUsage);
    return 1;
}

int ServiceDelegate::onIsClaudeRunning(sd_bus_message* call, void* self, sd_bus_error*) {
    static_cast<ServiceDelegate*>(self)->accept(call, Request::running);
    return 1;
}

void ServiceDelegate::accept(sd_bus_message* call, Request request) {
    const char* sender = sd_bus_message_get_sender(call);
    Client* client = clientFor(sender ? sender : "");
    if (!client) {
        // Out of resources: the one case that gets an error reply rather than no reply at all.
        sd_bus_reply_method_errorf(call, SD_BUS_ERROR_NO_MEMORY, "No worker for this client");
        return;
    }
    restartIdleTimer();
    std::uint64_t id = nextRequest++;
    pending.emplace(id, Pending{sd_bus_message_ref(call), client->sender});
    ReplyQueue& queue = replies;
    client->worker->queue.post([id, request, session = client->session, &queue] {
        if (session->gone) {
            return;  // nobody is left to read the answer
        }
        if (request == Request::cpuUsage) {
            session->scout.getClaudeCPUUsage([&](double cpu) { queue.push({id, cpu}); });
        } else {
            session->scout.isClaudeRunning([&](bool running) { queue.push({id, running}); });
        }
    });
}

ServiceDelegate::Worker* ServiceDelegate::workerForNewClient() {
    auto leastBusy = std::min_element(workers.begin(), workers.end(),
                                      [](auto& a, auto& b) { return a->clients < b->clients; });
    if (leastBusy != workers.end() && ((*leastBusy)->clients == 0 || workers.size() >= maxWorkers)) {
        return leastBusy->get();
    }
    try {
        workers.push_back(std::make_unique<Worker>());
        return workers.back().get();
    } catch (const std::system_error&) {
        // No thread to be had: share one that exists, if any.
        return leastBusy != workers.end() ? leastBusy->get() : nullptr;
    }
}

ServiceDelegate::Client* ServiceDelegate::clientFor(const std::string& sender) {
    if (auto found = clients.find(sender); found != clients.end()) {
        return found->second.get();
    }
    Worker* worker = workerForNewClient();
    if (!worker) {
        return nullptr;
    }
    auto client = std::make_unique<Client>(*this, sender, childProcess);
    // A peer on a direct connection has no name to watch; it lives as long as this process.
    if (!sender.empty()) {
        if (sd_bus_track_new(bus, &client->track, &ServiceDelegate::onClientGone, client.get()) < 0 ||
            sd_bus_track_add_name(client->track, sender.c_str()) < 0) {
            return nullptr;
        }
    }
    client->worker = worker;
    ++worker->clients;
    Client* raw = client.get();
    clients.emplace(sender, std::move(client));
    return raw;
}

int ServiceDelegate::onClientGone(sd_bus_track*, void* client) {
    auto* gone = static_cast<Client*>(client);
    gone->delegate.dropClient(gone->sender);
    return 0;
}

void ServiceDelegate::dropClient(std::string sender) {
    // A copy: the name handed in belongs to the client erased below. Its queued requests are dropped
    // unanswered: nobody is left to read the answers.
    auto found = clients.find(sender);
    if (found == clients.end()) {
        return;
    }
    Worker* worker = found->second->worker;
    clients.erase(found);
    if (--worker->clients == 0) {
        // Waits for the request it runs, if any: a child process of tens of milliseconds.
        std::erase_if(workers, [worker](auto& each) { return each.get() == worker; });
    }
    std::erase_if(pending, [&](auto& entry) {
        if (entry.second.sender != sender) {
            return false;
        }
        sd_bus_message_unref(entry.second.call);
        return true;
    });
    exitWhenDone();
}

int ServiceDelegate::onReplies(sd_event_source*, int, std::uint32_t, void* self) {
    static_cast<ServiceDelegate*>(self)->sendReplies();
    return 0;
}

void ServiceDelegate::sendReplies() {
    for (const ReplyQueue::Reply& reply : replies.takeAll()) {
        auto found = pending.find(reply.request);
        if (found == pending.end()) {
            continue;  // its client left meanwhile
        }
        sd_bus_message* call = found->second.call;
        if (const double* cpu = std::get_if<double>(&reply.answer)) {
            sd_bus_reply_method_return(call, "d", *cpu);
        } else {
            sd_bus_reply_method_return(call, "b", static_cast<int>(std::get<bool>(reply.answer)));
        }
        sd_bus_message_unref(call);
        pending.erase(found);
    }
    exitWhenDone();
}

void ServiceDelegate::restartIdleTimer() {
    if (draining) {
        return;
    }
    sd_event_source_set_time_relative(idleSource, microseconds(idleTimeout));
    sd_event_source_set_enabled(idleSource, SD_EVENT_ONESHOT);
}

int ServiceDelegate::onIdle(sd_event_source*, std::uint64_t, void* self) {
    auto* delegate = static_cast<ServiceDelegate*>(self);
    if (!delegate->pending.empty()) {
        delegate->restartIdleTimer();
        return 0;
    }
    // Give the name back first: from then on the bus starts a new instance for new calls, and every call
    // that reached this one before the release is still answered here.
    delegate->draining = true;
    sd_bus_release_name(delegate->bus, delegate->name.c_str());
    while (sd_bus_process(delegate->bus, nullptr) > 0) {
    }
    delegate->exitWhenDone();
    return 0;
}

void ServiceDelegate::exitWhenDone() {
    if (draining && pending.empty()) {
        sd_bus_flush(bus);
        sd_event_exit(event, 0);
    }
}
