/*
 * Records the method calls that reach a bus name, on a thread that runs its own sd-bus connection.
 * The constructor starts that thread and returns once the name is taken or the attempt has failed.
 * From then on the filter callback turns each method call into a Call and hands it to record,
 * while the test's thread polls copies of the list under the same mutex.
 */
#include "tests/support/AgentEventWitness.h"

#include <systemd/sd-bus.h>

namespace {

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

int keep(sd_bus_message* message, void* self, sd_bus_error* /*error*/);

}  // namespace

AgentEventWitness::AgentEventWitness(std::string busName)
    : busName(std::move(busName)), thread([this] { run(); }) {
    while (!ready && !failed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

AgentEventWitness::~AgentEventWitness() {
    stopping = true;
    thread.join();
}

std::vector<AgentEventWitness::Call> AgentEventWitness::calls() {
    std::lock_guard lock(mutex);
    return received;
}

bool AgentEventWitness::waitForCalls(std::size_t count, std::chrono::milliseconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (calls().size() < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return calls().size() >= count;
}

void AgentEventWitness::record(Call call) {
    std::lock_guard lock(mutex);
    received.push_back(std::move(call));
}

namespace {

int keep(sd_bus_message* message, void* self, sd_bus_error* /*error*/) {
    // Signals and replies pass the filter too; returning 0 leaves a message to the rest of
    // sd-bus's handling.
    if (sd_bus_message_is_method_call(message, nullptr, nullptr) <= 0) {
        return 0;
    }
    AgentEventWitness::Call call{text(sd_bus_message_get_path(message)),
                                 text(sd_bus_message_get_interface(message)),
                                 text(sd_bus_message_get_member(message)),
                                 text(sd_bus_message_get_signature(message, 1)),
                                 {},
                                 sd_bus_message_get_expect_reply(message) > 0,
                                 sd_bus_message_get_auto_start(message) > 0};
    const char* word = nullptr;
    // Keeps the leading string arguments, stopping at the end or at the first of another type. The
    // word points into the message, hence the copy.
    while (sd_bus_message_read_basic(message, 's', &word) > 0) {
        call.strings.emplace_back(word);
    }
    static_cast<AgentEventWitness*>(self)->record(std::move(call));
    return 0;
}

}  // namespace

void AgentEventWitness::run() {
    sd_bus* bus = nullptr;
    // The filter goes in before the name is requested, so no call to the name can slip by
    // unrecorded.
    if (sd_bus_open_user(&bus) < 0 || sd_bus_add_filter(bus, nullptr, keep, this) < 0 ||
        sd_bus_request_name(bus, busName.c_str(), 0) < 0) {
        failed = true;
        sd_bus_unref(bus);
        return;
    }
    ready = true;
    while (!stopping) {
        if (sd_bus_process(bus, nullptr) > 0) {
            continue;
        }
        // At most 20 ms, so the destructor's join soon sees its stop flag noticed.
        sd_bus_wait(bus, 20000);
    }
    sd_bus_flush_close_unref(bus);
}
