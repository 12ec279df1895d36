#include "LoadScout/ServiceDelegate.h"

#include <algorithm>
#include <malloc.h>
#include <sys/epoll.h>
#include <time.h>

#include "interface/AgentProcessPatterns.h"
#include "interface/ProcessMonitorNames.h"

struct ServiceDelegate::Client {
    Client(ServiceDelegate& delegate, const std::string& sender) : watch(delegate.bus, sender, delegate) {}
    ~Client() {
        for (Pending& each : queue) {
            sd_bus_message_unref(each.call);
        }
    }

    ClientWatch watch;
    std::deque<Pending> queue;
};

namespace {

std::uint64_t microseconds(Seconds duration) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
}

std::uint64_t monotonicNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

// A burst leaves more waiting calls than this behind before the heap is handed back: as soon as none is
// waiting, and again once a second has passed with fewer than this many calls coming in (a flood's last
// calls, replies and read buffers are gone by then).
constexpr std::size_t burst = 64;
constexpr std::uint64_t burstOverMicroseconds = 1000000;

// Enough for every client of a flood to be remembered while its queued calls come in.
constexpr std::size_t departedRemembered = 1024;

}  // namespace

ServiceDelegate::ServiceDelegate(sd_bus* bus, sd_event* event, ProcessMonitorProtocol& scout,
                                 Seconds idleTimeout)
    : bus(bus),
      event(event),
      scout(scout),
      idleTimeout(idleTimeout),
      vtable{{
          SD_BUS_VTABLE_START(0),
          SD_BUS_METHOD(ProcessMonitorNames::getClaudeCPUUsage, "", "d",
                        &ServiceDelegate::onGetClaudeCPUUsage, SD_BUS_VTABLE_UNPRIVILEGED),
          SD_BUS_METHOD(ProcessMonitorNames::isClaudeRunning, "", "b", &ServiceDelegate::onIsClaudeRunning,
                        SD_BUS_VTABLE_UNPRIVILEGED),
          SD_BUS_METHOD(ProcessMonitorNames::getAgentsCPUUsage, "as", "d",
                        &ServiceDelegate::onGetAgentsCPUUsage, SD_BUS_VTABLE_UNPRIVILEGED),
          SD_BUS_VTABLE_END,
      }},
      departed(departedRemembered),
      measuring(std::make_unique<SerialQueue>()) {}

ServiceDelegate::~ServiceDelegate() {
    measuring.reset();
    clients.clear();
    for (auto& [sender, each] : measured) {
        sd_bus_message_unref(each.call);
    }
    sd_event_source_unref(trimSource);
    sd_event_source_unref(deadlineSource);
    sd_event_source_unref(idleSource);
    sd_event_source_unref(replySource);
    sd_bus_slot_unref(objectSlot);
}

bool ServiceDelegate::listen(const std::string& serviceName) {
    name = serviceName;
    if (replies.fd() < 0 ||
        sd_event_add_io(event, &replySource, replies.fd(), EPOLLIN, &ServiceDelegate::onReplies, this) < 0 ||
        sd_event_add_time_relative(event, &idleSource, CLOCK_MONOTONIC, microseconds(idleTimeout), 0,
                                   &ServiceDelegate::onIdle, this) < 0 ||
        sd_event_add_time(event, &deadlineSource, CLOCK_MONOTONIC, 0, 0, &ServiceDelegate::onDeadline, this) <
            0 ||
        sd_event_source_set_enabled(deadlineSource, SD_EVENT_OFF) < 0 ||
        sd_event_add_time(event, &trimSource, CLOCK_MONOTONIC, 0, 0, &ServiceDelegate::onTrim, this) < 0 ||
        sd_event_source_set_enabled(trimSource, SD_EVENT_OFF) < 0) {
        return false;
    }
    // Calls waiting in the socket are taken in before answers go out, so that a call that came in behind
    // a long queue of another client's joins the next measurement rather than the end of that queue.
    sd_event_source_set_priority(replySource, SD_EVENT_PRIORITY_NORMAL + 1);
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

int ServiceDelegate::onGetAgentsCPUUsage(sd_bus_message* call, void* self, sd_bus_error* error) {
    char** list = nullptr;
    if (sd_bus_message_read_strv(call, &list) < 0) {
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS,
                                "GetAgentsCPUUsage takes a list of strings");
    }
    std::vector<std::string> patterns;
    for (char** each = list; each && *each; ++each) {
        patterns.emplace_back(*each);
        free(*each);  // NOLINT(cppcoreguidelines-no-malloc): sd-bus hands over malloc'd strings
    }
    free(list);  // NOLINT(cppcoreguidelines-no-malloc)
    if (auto reason = AgentProcessPatterns::problem(patterns)) {
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, reason->c_str());
    }
    static_cast<ServiceDelegate*>(self)->accept(call, Request::cpuUsage, std::move(patterns));
    return 1;
}

void ServiceDelegate::accept(sd_bus_message* call, Request request, std::vector<std::string> patterns) {
    const char* name = sd_bus_message_get_sender(call);
    std::string sender = name ? name : "";
    if (departed.contains(sender)) {
        dropCall();
        return;
    }
    Client* client = clientFor(sender);
    if (!client) {
        // Out of resources: the one case that gets an error reply rather than no reply at all.
        sd_bus_reply_method_errorf(call, SD_BUS_ERROR_NO_MEMORY, "Cannot follow this client");
        return;
    }
    restartIdleTimer();
    client->queue.push_back(Pending{sd_bus_message_ref(call), request,
                                    monotonicNow() + microseconds(requestTimeLimit), std::move(patterns)});
    ++waiting;
    peak = std::max(peak, outstanding());
    noteBurst();
    armDeadline();
    measureNext();
}

ServiceDelegate::Client* ServiceDelegate::clientFor(const std::string& sender) {
    if (auto found = clients.find(sender); found != clients.end()) {
        return found->second.get();
    }
    auto client = std::make_unique<Client>(*this, sender);
    // A peer on a direct connection has no name to watch; it lives as long as this process.
    if (!sender.empty() && !client->watch.start()) {
        return nullptr;
    }
    return clients.emplace(sender, std::move(client)).first->second.get();
}

void ServiceDelegate::dropCall() {
    // Nobody is left to read an answer.
    ++dropped;
    noteBurst();
}

void ServiceDelegate::noteBurst() {
    ++lately;
    int enabled = SD_EVENT_OFF;
    if ((peak > burst || dropped > burst) && sd_event_source_get_enabled(trimSource, &enabled) >= 0 &&
        enabled == SD_EVENT_OFF) {
        lately = 0;
        sd_event_source_set_time(trimSource, monotonicNow() + burstOverMicroseconds);
        sd_event_source_set_enabled(trimSource, SD_EVENT_ONESHOT);
    }
}

void ServiceDelegate::clientLeft(std::string sender) {  // NOLINT(performance-unnecessary-value-param)
    // Nobody is left to read its answers.
    departed.add(sender);
    auto found = clients.find(sender);
    if (found == clients.end()) {
        return;
    }
    waiting -= found->second->queue.size();
    clients.erase(found);
    auto [first, last] = measured.equal_range(sender);
    for (auto each = first; each != last; ++each) {
        sd_bus_message_unref(each->second.call);
    }
    measured.erase(first, last);
    settle();
}

void ServiceDelegate::clientRefused(std::string sender) {  // NOLINT(performance-unnecessary-value-param)
    // Its calls in the running measurement are still answered.
    auto found = clients.find(sender);
    if (found == clients.end()) {
        return;
    }
    for (Pending& each : found->second->queue) {
        sd_bus_reply_method_errorf(each.call, SD_BUS_ERROR_NO_MEMORY, "Cannot follow this client");
    }
    waiting -= found->second->queue.size();
    clients.erase(found);
    settle();
}

void ServiceDelegate::measureNext() {
    if (batch != 0 || waiting == 0) {
        return;
    }
    bool cpuUsage = false;
    bool running = false;
    // One measurement counts under one list of patterns: a CPU request with another list waits for the
    // next one.
    std::optional<std::vector<std::string>> patterns;
    for (auto& [sender, client] : clients) {
        if (client->queue.empty()) {
            continue;
        }
        const Pending& front = client->queue.front();
        if (front.request == Request::cpuUsage) {
            if (patterns && *patterns != front.patterns) {
                continue;
            }
            patterns = front.patterns;
        }
        Pending next = client->queue.front();
        client->queue.pop_front();
        --waiting;
        (next.request == Request::cpuUsage ? cpuUsage : running) = true;
        measured.emplace(sender, next);
    }
    batch = ++batches;
    measuring->post(
        [this, id = batch, cpuUsage, running, patterns = patterns.value_or(std::vector<std::string>())] {
            ReplyQueue::Reply reply{id, std::nullopt, std::nullopt};
            if (cpuUsage && patterns.empty()) {
                scout.getClaudeCPUUsage([&](double cpu) { reply.cpuUsage = cpu; });
            } else if (cpuUsage) {
                scout.getAgentsCPUUsage(patterns, [&](double cpu) { reply.cpuUsage = cpu; });
            }
            if (running) {
                scout.isClaudeRunning([&](bool isRunning) { reply.running = isRunning; });
            }
            replies.push(reply);
        });
}

int ServiceDelegate::onReplies(sd_event_source*, int, std::uint32_t, void* self) {
    auto* delegate = static_cast<ServiceDelegate*>(self);
    for (const ReplyQueue::Reply& reply : delegate->replies.takeAll()) {
        delegate->answer(reply);
    }
    delegate->measureNext();
    delegate->settle();
    return 0;
}

void ServiceDelegate::answer(const ReplyQueue::Reply& reply) {
    if (reply.batch != batch) {
        return;
    }
    batch = 0;
    for (auto& [sender, each] : measured) {
        if (each.request == Request::cpuUsage) {
            sd_bus_reply_method_return(each.call, "d", reply.cpuUsage.value_or(0.0));
        } else {
            sd_bus_reply_method_return(each.call, "b", static_cast<int>(reply.running.value_or(false)));
        }
        sd_bus_message_unref(each.call);
    }
    measured.clear();
}

namespace {

void replyFailed(sd_bus_message* call, bool cpuUsage) {
    // As when the measurement cannot be made at all.
    if (cpuUsage) {
        sd_bus_reply_method_return(call, "d", 0.0);
    } else {
        sd_bus_reply_method_return(call, "b", 0);
    }
    sd_bus_message_unref(call);
}

}  // namespace

int ServiceDelegate::onDeadline(sd_event_source*, std::uint64_t, void* self) {
    auto* delegate = static_cast<ServiceDelegate*>(self);
    delegate->expire(monotonicNow());
    delegate->settle();
    return 0;
}

void ServiceDelegate::expire(std::uint64_t now) {
    for (auto each = measured.begin(); each != measured.end();) {
        if (each->second.deadline > now) {
            ++each;
            continue;
        }
        replyFailed(each->second.call, each->second.request == Request::cpuUsage);
        each = measured.erase(each);
    }
    for (auto& [sender, client] : clients) {
        while (!client->queue.empty() && client->queue.front().deadline <= now) {
            replyFailed(client->queue.front().call, client->queue.front().request == Request::cpuUsage);
            client->queue.pop_front();
            --waiting;
        }
    }
}

void ServiceDelegate::armDeadline() {
    std::uint64_t earliest = UINT64_MAX;
    for (auto& [sender, each] : measured) {
        earliest = std::min(earliest, each.deadline);
    }
    for (auto& [sender, client] : clients) {
        if (!client->queue.empty()) {
            earliest = std::min(earliest, client->queue.front().deadline);
        }
    }
    if (earliest == UINT64_MAX) {
        sd_event_source_set_enabled(deadlineSource, SD_EVENT_OFF);
        return;
    }
    sd_event_source_set_time(deadlineSource, earliest);
    sd_event_source_set_enabled(deadlineSource, SD_EVENT_ONESHOT);
}

void ServiceDelegate::settle() {
    armDeadline();
    if (outstanding() != 0) {
        return;
    }
    if (peak > burst || dropped > burst) {
        ::malloc_trim(0);  // the trim timer, set by the burst, trims once more when it is over
    }
    peak = 0;
    dropped = 0;
    exitWhenDone();
}

int ServiceDelegate::onTrim(sd_event_source* source, std::uint64_t usec, void* self) {
    auto* delegate = static_cast<ServiceDelegate*>(self);
    if (delegate->lately > burst || delegate->outstanding() > burst) {
        delegate->lately = 0;  // still going
        sd_event_source_set_time(source, usec + burstOverMicroseconds);
        sd_event_source_set_enabled(source, SD_EVENT_ONESHOT);
        return 0;
    }
    // The calls of a burst are gone; give their memory back instead of keeping it for the next one.
    ::malloc_trim(0);
    delegate->peak = delegate->outstanding();
    delegate->dropped = 0;
    return 0;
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
    if (delegate->outstanding() != 0) {
        delegate->restartIdleTimer();  // each is answered or expired within the time limit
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
    if (draining && outstanding() == 0) {
        sd_bus_flush(bus);
        sd_event_exit(event, 0);
    }
}
