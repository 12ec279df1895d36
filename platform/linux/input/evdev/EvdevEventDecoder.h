#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct input_event;

// What one kernel input event means to the detector: a key going down (a press or the auto-repeat of a
// held key) or up, or a turn of a scroll wheel. Mouse buttons, pointer motion, high-resolution wheel
// steps (each also comes as a plain one), scan codes and sync markers mean nothing.
namespace EvdevEventDecoder {

//! The EventMask kind of the event, or none.
std::optional<std::uint64_t> kindOf(const input_event& event);

//! The kinds of the whole events in bytes as read from a device, in order; a trailing part is ignored.
std::vector<std::uint64_t> decode(std::string_view bytes);

}  // namespace EvdevEventDecoder
