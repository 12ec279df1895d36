/*
 * Sends one method call over the user's bus and reports whether it left this process in time.
 * send() opens a connection, builds and queues the call, then lets written() drive the connection
 * by hand until its write queue is empty or the deadline passes. The connection lives only for
 * that one call.
 */
#include "RepBreakHook/AgentEventSender.h"

#include <algorithm>
#include <cstdint>
#include <systemd/sd-bus.h>

#include "interface/AgentEventNames.h"

namespace {

std::string pathOf(const std::string& name) {
    std::string path = "/" + name;
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}

//! Runs the connection until nothing waits to be written: the greeting, the authentication and our call.
bool written(sd_bus* bus, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) {
            return false;
        }
        // Progress was made and more may be ready, so nothing is waited for yet.
        if (processed > 0) {
            continue;
        }
        uint64_t queued = 0;
        if (sd_bus_get_n_queued_write(bus, &queued) < 0) {
            return false;
        }
        if (queued == 0) {
            return true;
        }
        // Measured afresh against one fixed deadline, so repeated wake-ups cannot stretch the time
        // allowed.
        auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0 || sd_bus_wait(bus, static_cast<uint64_t>(left.count())) < 0) {
            return false;
        }
    }
}

}  // namespace

// The path is built from the member, since the parameter has been moved from; this needs busName
// declared before objectPath.
AgentEventSender::AgentEventSender(std::string busName)
    : busName(std::move(busName)), objectPath(pathOf(this->busName)) {}

bool AgentEventSender::send(const AgentEvent& event, std::chrono::milliseconds allowed) const {
    auto deadline = std::chrono::steady_clock::now() + allowed;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) {
        return false;
    }
    sd_bus_message* call = nullptr;
    // The chain stops at the first failure; call may then still be null, which
    // sd_bus_message_unref() accepts, so the clean-up below serves both outcomes.
    bool sent =
        sd_bus_message_new_method_call(bus, &call, busName.c_str(), objectPath.c_str(),
                                       AgentEventNames::interfaceName, AgentEventNames::event) >= 0 &&
        sd_bus_message_set_expect_reply(call, 0) >= 0 && sd_bus_message_set_auto_start(call, 0) >= 0 &&
        sd_bus_message_append(call, AgentEventNames::eventSignature, event.agent.c_str(), event.event.c_str(),
                              event.kind.c_str(), event.session.c_str(), event.folder.c_str()) >= 0 &&
        sd_bus_send(bus, call, nullptr) >= 0 && written(bus, deadline);
    sd_bus_message_unref(call);
    // Closed without a flush, which would wait for the greeting's answer as long as the bus likes.
    sd_bus_close(bus);
    sd_bus_unref(bus);
    return sent;
}
