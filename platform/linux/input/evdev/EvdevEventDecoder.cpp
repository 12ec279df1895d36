/*
 * Cuts a raw read into kernel event records and maps each to an EventMask kind, dropping those
 * without one. It keeps no state between calls.
 */
#include "platform/linux/input/evdev/EvdevEventDecoder.h"

#include <cstring>
#include <linux/input.h>

#include "platform/InputMonitors.h"

namespace EvdevEventDecoder {

std::optional<std::uint64_t> kindOf(const input_event& event) {
    // Codes from BTN_MISC up, where mouse buttons lie, are left out.
    if (event.type == EV_KEY && event.code < BTN_MISC) {
        // 1 is a press, 2 the auto-repeat of a held key, 0 the release.
        return event.value == 0 ? EventMask::keyUp : EventMask::keyDown;
    }
    if (event.type == EV_REL && (event.code == REL_WHEEL || event.code == REL_HWHEEL) && event.value != 0) {
        return EventMask::scrollWheel;
    }
    return std::nullopt;
}

std::vector<std::uint64_t> decode(std::string_view bytes) {
    std::vector<std::uint64_t> kinds;
    for (std::size_t at = 0; at + sizeof(input_event) <= bytes.size(); at += sizeof(input_event)) {
        input_event event{};
        // Copied out because the bytes need not be aligned for an input_event.
        std::memcpy(&event, bytes.data() + at, sizeof event);
        if (auto kind = kindOf(event)) {
            kinds.push_back(*kind);
        }
    }
    return kinds;
}

}  // namespace EvdevEventDecoder
