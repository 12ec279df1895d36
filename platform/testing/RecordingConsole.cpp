/*
 * Appends prints and markers to one list under a mutex, so entries from several threads stay whole
 * and in one order.
 */
#include "platform/testing/RecordingConsole.h"

void RecordingConsole::print(std::string_view text) {
    std::lock_guard lock(mutex);
    recorded.emplace_back(text);
}

void RecordingConsole::mark(std::string_view marker) {
    std::lock_guard lock(mutex);
    recorded.emplace_back(marker);
}

std::vector<std::string> RecordingConsole::entries() const {
    std::lock_guard lock(mutex);
    return recorded;
}

std::vector<std::string> RecordingConsole::take() {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    // Swapping under the same lock leaves an entry added meanwhile for the next take().
    out.swap(recorded);
    return out;
}

void RecordingConsole::clear() {
    std::lock_guard lock(mutex);
    recorded.clear();
}
