#pragma once

#include <cstdint>
#include <vector>

#include "platform/linux/common/wayland/WaylandClient.h"

struct wl_output;

// The integer scale of each output the compositor announced when this was made (wl_output version 2's
// scale event; 1 until it is told), so that a surface of our own can draw at the scale of the outputs it
// is on.
class WaylandOutputScales {
  public:
    explicit WaylandOutputScales(WaylandClient& client);
    ~WaylandOutputScales();
    WaylandOutputScales(const WaylandOutputScales&) = delete;
    WaylandOutputScales& operator=(const WaylandOutputScales&) = delete;

    //! 1 for an output that is not one of ours.
    int scaleOf(const wl_output* output) const;
    //! The largest of all outputs, for a surface not yet on any.
    int largest() const;

    static void scaled(void* data, wl_output* output, std::int32_t factor);

  private:
    struct Output {
        wl_output* proxy;
        int scale = 1;
    };
    std::vector<Output> outputs;
};
