/*
 * Binds every wl_output announced so far and remembers the last scale told for each. The
 * constructor only sends the requests; the answers reach scaled() when the client next dispatches
 * or makes a round trip, and until then the queries give 1. The listeners hold a pointer to this
 * object, so it has to stay alive and in place while events can arrive.
 */
#include "platform/linux/common/wayland/WaylandOutputScales.h"

#include <algorithm>
#include <wayland-client.h>

namespace {

// libwayland calls through the listener's slots, so each event that can come at version 3 or below
// needs a function, even an empty one.
void ignoreGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t) {}
void ignoreMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void ignoreDone(void*, wl_output*) {}

const wl_output_listener outputListener = {.geometry = &ignoreGeometry,
                                           .mode = &ignoreMode,
                                           .done = &ignoreDone,
                                           .scale = &WaylandOutputScales::scaled,
                                           .name = nullptr,
                                           .description = nullptr};

}  // namespace

WaylandOutputScales::WaylandOutputScales(WaylandClient& client) {
    // Version 2 brings the scale; the name and description of version 4 are not asked for.
    for (void* proxy : client.bindEach(wl_output_interface, 3)) {
        outputs.push_back({static_cast<wl_output*>(proxy)});
    }
    for (Output& output : outputs) {
        wl_output_add_listener(output.proxy, &outputListener, this);
    }
    client.flush();
}

WaylandOutputScales::~WaylandOutputScales() {
    for (const Output& output : outputs) {
        // The release request exists from version 3 on. An output bound at version 2 can only have
        // its proxy destroyed on our side.
        if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(output.proxy)) >=
            WL_OUTPUT_RELEASE_SINCE_VERSION) {
            wl_output_release(output.proxy);
        } else {
            wl_output_destroy(output.proxy);
        }
    }
}

int WaylandOutputScales::scaleOf(const wl_output* output) const {
    auto found = std::find_if(outputs.begin(), outputs.end(),
                              [output](const Output& known) { return known.proxy == output; });
    return found != outputs.end() ? found->scale : 1;
}

int WaylandOutputScales::largest() const {
    // Starting at 1 covers an empty list; scales of 1 and 2 give 2.
    int scale = 1;
    for (const Output& output : outputs) {
        scale = std::max(scale, output.scale);
    }
    return scale;
}

void WaylandOutputScales::scaled(void* data, wl_output* output, std::int32_t factor) {
    auto* self = static_cast<WaylandOutputScales*>(data);
    for (Output& known : self->outputs) {
        if (known.proxy == output) {
            // A factor of 0 or less is stored as 1, so callers can multiply or divide by the
            // scale.
            known.scale = std::max(1, factor);
        }
    }
}
